// OBJ meshes as a scene's mesh objects read them: any file is either refused with a
// SceneError or read into whole triangles over vertices the mesh has.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/json/scene_error.h"
#include "host/scene_file/obj_mesh.h"

using namespace horizel::host;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  horizel::fuzz::limitInputs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &file = horizel::fuzz::writeInputFile(data, size, ".obj");
  Mesh mesh;
  try {
    readObjMesh(file, "objects[0].file", mesh);
  } catch (const SceneError &) {
    return 0;
  }
  if (mesh.triangles.empty() || mesh.triangles.size() % 3 != 0)
    horizel::fuzz::fail(std::to_string(mesh.triangles.size()) + " indices are not whole triangles");
  for (uint32_t index : mesh.triangles)
    if (index >= mesh.vertices.size()) horizel::fuzz::fail("an index past the vertices");
  return 0;
}

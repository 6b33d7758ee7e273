#include "host/scene_file/obj_mesh.h"

#include <tiny_obj_loader.h>

#include <new>

#include "host/files/input_files.h"
#include "host/json/scene_error.h"

namespace horizel::host {

void readObjMesh(const std::string &file, const std::string &keyPath, Mesh &mesh) {
  // tinyobjloader reads until the end: a device or a huge file would never end or fill memory.
  if (std::string why = inputFileProblem(file); !why.empty())
    throw SceneError(keyPath, "cannot read the OBJ file " + file + ": " + why);
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  bool parsed = false;
  try {
    parsed = reader.ParseFromFile(file, config);
  } catch (const std::bad_alloc &) {
    throw SceneError(keyPath, "not enough memory to read the OBJ file " + file);
  }
  if (!parsed)
    throw SceneError(keyPath, "cannot read the OBJ file " + file + ": " + reader.Error());
  const auto &verts = reader.GetAttrib().vertices;
  for (size_t i = 0; i + 2 < verts.size(); i += 3)
    mesh.vertices.push_back({verts[i], verts[i + 1], verts[i + 2]});
  for (const auto &shape : reader.GetShapes())
    for (const auto &idx : shape.mesh.indices) {
      if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= mesh.vertices.size())
        throw SceneError(keyPath, "the OBJ file " + file + " refers to a missing vertex");
      mesh.triangles.push_back(uint32_t(idx.vertex_index));
    }
  if (mesh.triangles.empty()) throw SceneError(keyPath, "the OBJ file " + file + " has no faces");
}

}  // namespace horizel::host

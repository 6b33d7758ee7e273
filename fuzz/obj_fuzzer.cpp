// OBJ meshes as a scene's mesh objects read them: any file is either refused with a
// SceneError or read into whole triangles over vertices the mesh has.
//
// The mesh lies in a folder of its own beside material files it may name (`mtllib`): the
// part of the input after a line "#mtl" as input.mtl, a pipe no one writes (pipe.mtl) and a
// link to /dev/zero (zero.mtl). The host uses no materials and must open none of them: a
// reader that did would hang on the pipe or fill memory from the device, which libFuzzer
// reports (timeout, memory limit).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/json/scene_error.h"
#include "host/scene_file/obj_mesh.h"

using namespace horizel::host;

namespace {

namespace fs = std::filesystem;

// The folder of this process's mesh and material files, removed when the process ends.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("horizel_fuzz_obj_" + std::to_string(::getpid()));
  Folder() {
    fs::create_directories(path);
    ::mkfifo((path / "pipe.mtl").c_str(), 0600);
    std::error_code ec;
    fs::create_symlink("/dev/zero", path / "zero.mtl", ec);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const Folder &folder() {
  static Folder f;
  return f;
}

void write(const fs::path &path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) horizel::fuzz::fail("cannot write " + path.string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  horizel::fuzz::limitInputs();
  folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::string_view obj = input, mtl;
  if (size_t at = input.find("\n#mtl\n"); at != std::string_view::npos) {
    obj = input.substr(0, at + 1);
    mtl = input.substr(at + 6);
  }
  const fs::path file = folder().path / "input.obj";
  write(file, obj);
  write(folder().path / "input.mtl", mtl);
  Mesh mesh;
  try {
    readObjMesh(file.string(), "objects[0].file", mesh);
  } catch (const SceneError &) {
    return 0;
  }
  if (mesh.triangles.empty() || mesh.triangles.size() % 3 != 0)
    horizel::fuzz::fail(std::to_string(mesh.triangles.size()) + " indices are not whole triangles");
  for (uint32_t index : mesh.triangles)
    if (index >= mesh.vertices.size()) horizel::fuzz::fail("an index past the vertices");
  return 0;
}

#include "host/scene_file/obj_mesh.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "host/json/scene_error.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

class ObjMesh : public test::TemporaryFolderTest {};

const char kQuad[] = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n";

// The host uses no materials: the files `mtllib` names are never opened, so a pipe, a device
// or a huge file there neither hangs nor fills memory, and the mesh is what it is without them.
TEST_F(ObjMesh, MaterialFilesAreNotOpened) {
  const std::string pipe = at("pipe.mtl");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string withMaterials = writeFile(
      "materials.obj", std::string("mtllib pipe.mtl\n") + kQuad + "usemtl red\nf 1 2 3 4\n");
  std::string plain = writeFile("plain.obj", std::string(kQuad) + "f 1 2 3 4\n");

  // A reader that opened the pipe would wait for a writer: one that appears and closes at
  // once ends its wait (so that the test ends either way) and tells that it was opened.
  std::atomic<bool> done{false}, opened{false};
  std::thread watcher([&] {
    while (!done) {
      int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  Mesh mesh, reference;
  try {
    readObjMesh(withMaterials, "objects[0].file", mesh);
  } catch (const SceneError &e) {
    ADD_FAILURE() << e.what();
  }
  done = true;
  watcher.join();
  EXPECT_FALSE(opened) << "the material file was opened";
  readObjMesh(plain, "objects[0].file", reference);
  EXPECT_EQ(mesh.triangles, reference.triangles);
  EXPECT_EQ(mesh.vertices.size(), reference.vertices.size());
}

// kMaxObjFaceVertices vertices around a circle, and a face of `vertices` of them (going
// round again when there are more).
std::string circle() {
  std::string text;
  for (size_t i = 0; i < kMaxObjFaceVertices; ++i) {
    double a = 6.283185307179586 * double(i) / double(kMaxObjFaceVertices);
    text += "v " + std::to_string(std::cos(a)) + " 0 " + std::to_string(std::sin(a)) + "\n";
  }
  return text;
}
std::string faceOf(size_t vertices) {
  std::string line = "f";
  for (size_t i = 0; i < vertices; ++i) line += " " + std::to_string(i % kMaxObjFaceVertices + 1);
  return line;
}

// Splitting a face takes time that grows with the square of its vertices: a face of more
// than kMaxObjFaceVertices is refused before it is split, naming the file and the line as
// tinyobjloader counts lines ("\n", "\r\n" and "\r" each end one).
TEST_F(ObjMesh, RefusesFacesOfTooManyVertices) {
  const size_t most = kMaxObjFaceVertices;
  const std::string ring = circle();
  const size_t after = most + 1;  // the line after the vertices
  struct Case {
    std::string text;
    size_t line;  // 0: read
  };
  const Case cases[] = {
      {ring + faceOf(most + 1) + "\n", after},
      {ring + "f 1 2 3\n\t " + faceOf(most + 1) + "\n", after + 1},
      {"v 0 0 0\r\nv 1 0 0\rv 1 0 1\nv 0 0 1\r\n\r\n" + faceOf(most + 1), 6},
      {ring + "# " + faceOf(most + 1) + "\n" + faceOf(most) + "\n", 0},
      {ring + faceOf(most) + "\nf 1/1/1 2//2 3/3 4\n", 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string file = writeFile("face" + std::to_string(i) + ".obj", cases[i].text);
    Mesh mesh;
    try {
      readObjMesh(file, "objects[0].file", mesh);
      EXPECT_EQ(cases[i].line, 0u) << "case " << i << " was read";
      EXPECT_FALSE(mesh.triangles.empty()) << "case " << i;
    } catch (const SceneError &e) {
      EXPECT_EQ(e.key(), "objects[0].file");
      EXPECT_EQ(std::string(e.what()), "the OBJ file " + file + ":" +
                                           std::to_string(cases[i].line) + " has a face of " +
                                           std::to_string(most + 1) + " vertices, more than " +
                                           std::to_string(most) + " (split it into smaller faces)")
          << "case " << i;
    }
  }
}

}  // namespace
}  // namespace horizel::host

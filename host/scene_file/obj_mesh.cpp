#include "host/scene_file/obj_mesh.h"

#include <tiny_obj_loader.h>

#include <new>
#include <sstream>

#include "host/files/input_files.h"
#include "host/json/scene_error.h"

namespace horizel::host {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

struct LargeFace {
  size_t line = 0, vertices = 0;
};

// The first face of more than kMaxObjFaceVertices vertices, with its line from 1 (line 0:
// none). Lines end as tinyobjloader ends them (at "\n", "\r\n" or "\r"), a face line is one
// whose first word is "f", and its vertices are counted as the words after it up to a NUL
// (where tinyobjloader stops reading the line): tinyobjloader starts a vertex only at the
// start of a word, so it never sees more.
LargeFace firstLargeFace(const std::string &text) {
  const size_t n = text.size();
  size_t line = 1;
  for (size_t i = 0; i < n; ++line) {
    while (i < n && isBlank(text[i])) ++i;
    if (i + 1 < n && text[i] == 'f' && isBlank(text[i + 1])) {
      size_t words = 0;
      ++i;
      while (i < n && text[i] != '\n' && text[i] != '\r' && text[i] != '\0') {
        if (isBlank(text[i])) {
          ++i;
          continue;
        }
        ++words;
        while (i < n && !isBlank(text[i]) && text[i] != '\n' && text[i] != '\r' && text[i] != '\0')
          ++i;
      }
      if (words > kMaxObjFaceVertices) return {line, words};
    }
    while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    if (i < n && text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    ++i;
  }
  return {};
}

}  // namespace

void readObjMesh(const std::string &file, const std::string &keyPath, Mesh &mesh) {
  // tinyobjloader reads until the end: a device or a huge file would never end or fill memory.
  std::string text;
  if (std::string why = readInputFile(file, text); !why.empty())
    throw SceneError(keyPath, "cannot read the OBJ file " + file + ": " + why);
  if (LargeFace face = firstLargeFace(text); face.line != 0)
    throw SceneError(keyPath, "the OBJ file " + file + ":" + std::to_string(face.line) +
                                  " has a face of " + std::to_string(face.vertices) +
                                  " vertices, more than " + std::to_string(kMaxObjFaceVertices) +
                                  " (split it into smaller faces)");
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warnings, errors;
  bool parsed = false;
  try {
    std::istringstream stream(std::move(text));
    // No material reader: `mtllib` lines are passed over, their files never opened.
    parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warnings, &errors, &stream, nullptr,
                              /*triangulate=*/true);
  } catch (const std::bad_alloc &) {
    throw SceneError(keyPath, "not enough memory to read the OBJ file " + file, std::nullopt,
                     FaultKind::WhileRunning);
  }
  if (!parsed) throw SceneError(keyPath, "cannot read the OBJ file " + file + ": " + errors);
  const auto &verts = attrib.vertices;
  for (size_t i = 0; i + 2 < verts.size(); i += 3)
    mesh.vertices.push_back({verts[i], verts[i + 1], verts[i + 2]});
  for (const auto &shape : shapes)
    for (const auto &idx : shape.mesh.indices) {
      if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= mesh.vertices.size())
        throw SceneError(keyPath, "the OBJ file " + file + " refers to a missing vertex");
      mesh.triangles.push_back(uint32_t(idx.vertex_index));
    }
  if (mesh.triangles.empty()) throw SceneError(keyPath, "the OBJ file " + file + " has no faces");
}

}  // namespace horizel::host

// OBJ files read into a mesh: vertex positions and triangles (faces of more sides are split
// into triangles); normals, texture coordinates and materials are not used, so the material
// files an OBJ names (`mtllib`) are not read at all.
#pragma once

#include <string>

#include "host/scene/scene.h"

namespace horizel::host {

// Faces of more vertices are refused: splitting a face into triangles takes time that grows
// with the square of its vertices, so a file of a few large faces would take minutes.
inline constexpr size_t kMaxObjFaceVertices = 256;

// Reads `file` into `mesh`, which must be empty. Throws SceneError at `keyPath` for a
// file that cannot be read, is not a regular file within the input size limit, has a face
// of more than kMaxObjFaceVertices vertices (naming its line), refers to a vertex it does
// not have, or has no faces.
void readObjMesh(const std::string &file, const std::string &keyPath, Mesh &mesh);

}  // namespace horizel::host

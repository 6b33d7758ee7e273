// OBJ files read into a mesh: vertex positions and triangles (faces of more sides are split
// into triangles); normals, texture coordinates and materials are not used.
#pragma once

#include <string>

#include "host/scene/scene.h"

namespace horizel::host {

// Reads `file` into `mesh`, which must be empty. Throws SceneError at `keyPath` for a
// file that cannot be read, is not a regular file within the input size limit, refers to a
// vertex it does not have, or has no faces.
void readObjMesh(const std::string &file, const std::string &keyPath, Mesh &mesh);

}  // namespace horizel::host

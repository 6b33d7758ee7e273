// The files a scene file names, recorded by the scene loader as it resolves each name: what
// the file is, the key that names it and the name as written. Whoever needs the scene's inputs
// (the check that no output overwrites one, a saved copy of the scene that names them from
// another folder) reads this record rather than the scene's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horizel::host {

// What a named file is to the scene, in the order inputs are listed in messages.
enum class SceneFileKind {
  Image,     // "images": an image the scene's textures and lights use
  Mesh,      // an object's OBJ mesh
  Backdrop,  // the picture camera rays see behind everything
  Panorama,  // the environment around the scene
};

// How a message names a file of `kind`: "the image file", "the OBJ file", ...
std::string_view describeSceneFileKind(SceneFileKind kind);

struct SceneFile {
  SceneFileKind kind;
  std::string key;    // the key path that names it ("images[0].file")
  std::string named;  // the name as the scene file writes it
  std::string path;   // the file read: a relative name taken from the scene file's folder
};

using SceneFiles = std::vector<SceneFile>;

}  // namespace horizel::host

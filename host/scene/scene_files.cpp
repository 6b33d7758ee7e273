/*
 * Maps each file kind to a string literal, so the returned view never dangles.
 */
#include "host/scene/scene_files.h"

namespace horizel::host {

std::string_view describeSceneFileKind(SceneFileKind kind) {
  switch (kind) {
    case SceneFileKind::Image:
      return "the image file";
    case SceneFileKind::Mesh:
      return "the OBJ file";
    case SceneFileKind::Backdrop:
      return "the backdrop image";
    case SceneFileKind::Panorama:
      return "the environment panorama";
  }
  // Only a value outside the enumerators gets here.
  return "the file";
}

}  // namespace horizel::host

/*
 * Turns an item's keyed rotation into axes at a time, and finds item IDs by name.
 */
#include <cmath>

#include "host/scene/scene.h"

namespace horizel::host {

ItemFrame frameOf(const ItemTransform &xf, double time) {
  Vec3 hpb = xf.rotation.at(time);
  double h = radians(hpb.x), p = radians(hpb.y), b = radians(hpb.z);
  double sh = std::sin(h), ch = std::cos(h), sp = std::sin(p), cp = std::cos(p);
  double sb = std::sin(b), cb = std::cos(b);
  // Positive pitch tips forward down. At heading 90 and pitch 0 forward is (1, 0, 0) and right0 is
  // (0, 0, -1); bank then turns right and up about forward.
  Vec3 forward{sh * cp, -sp, ch * cp};
  Vec3 right0{ch, 0, -sh};
  Vec3 up0{sh * sp, cp, ch * sp};
  ItemFrame f;
  f.position = xf.position.at(time);
  f.forward = forward;
  f.right = cb * right0 - sb * up0;
  f.up = sb * right0 + cb * up0;
  return f;
}

LWItemID findSceneItem(const Scene &scene, int itemType, const std::string &name) {
  // Unnamed items cannot be found by name; where names repeat, the first one wins.
  if (name.empty()) return nullptr;
  switch (itemType) {
    case LWI_OBJECT:
      for (size_t i = 0; i < scene.objects.size(); ++i)
        if (scene.objects[i].name == name) return objectId(i);
      break;
    case LWI_LIGHT:
      for (size_t i = 0; i < scene.lights.size(); ++i)
        if (scene.lights[i].name == name) return lightId(i);
      break;
    case LWI_CAMERA:
      if (scene.camera.name == name) return cameraId(0);
      break;
    default:
      break;
  }
  return nullptr;
}

}  // namespace horizel::host

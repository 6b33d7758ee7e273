// The host's own view of an item's parameters at a time, as "LW Item Info 3" answers them.
#pragma once

#include <optional>

#include "host/scene/scene.h"

namespace horizel::host {

struct ItemPose {
  ItemFrame local;  // relative to the parent (the world for unparented items)
  ItemFrame world;  // in world coordinates
  Vec3 rotation;    // heading, pitch, bank in radians, relative to the parent
  Vec3 scale;
};

// The pose of an object, light, the camera or a bone at `time`; empty for an unknown ID.
std::optional<ItemPose> itemPose(const Scene &scene, LWItemID item, double time);

}  // namespace horizel::host

// The record of one volumetric instance: the settings of one ground plane, a member for each
// row of the settings list, named by it, and its eleven surface channels among them.
#pragma once

#include "channels/surface_channel.h"
#include "plane/plane_settings.h"

namespace horizel {

// How a frame's hits on a plane are shaded (render/evaluate.h).
enum class ShadingMode : unsigned char { Surface, Catcher, ProjectedGround };

struct PlaneInstance {
  // A new plane takes its values from the setting table; channels are owned.
#define HORIZEL_SETTING_MEMBER(type, member, ...) type member{};
  HORIZEL_PLANE_SETTINGS(HORIZEL_SETTING_MEMBER)
#undef HORIZEL_SETTING_MEMBER
  char description[132];  // text returned by descln
  // Set by newTime for each frame while ground_projection is on: the point the ground's
  // panorama is projected from, in world coordinates. Not a setting: never saved or copied.
  double projectionCentre[3] = {0, 0, 0};
  // Chosen by newTime for each frame. Not a setting.
  ShadingMode shadingMode = ShadingMode::Surface;
  // Between initRender and cleanupRender (module/render_services.h). Not a setting.
  bool rendering = false;
};

}  // namespace horizel

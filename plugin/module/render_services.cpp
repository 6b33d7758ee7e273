#include "module/render_services.h"

#include "base/host_services.h"
#include "render/pass_report.h"

namespace horizel {

namespace {

// Planes between the begin and the end of their render; the host's main thread only.
int renderingPlanes = 0;
// Whether a plane of the current render has asked for the environment.
bool environmentAsked = false;

}  // namespace

void beginPlaneRender(PlaneInstance *plane) {
  const bool renderStarts = renderingPlanes == (plane && plane->rendering ? 1 : 0);
  const HzPassesFuncs *passes = askPassesService();
  if (renderStarts) {
    hostServices.passes = passes;
    hostServices.environment = nullptr;
    hostServices.groundLight = nullptr;
    environmentAsked = false;
  }
  // A catcher's shadows, and so the shadow pass of any plane, include the environment's
  // light when the host offers it, and a projected ground shows the environment's floor.
  if (plane && (plane->shadow_catcher || plane->ground_projection ||
                (hostServices.passes && wantsShadowPass()))) {
    const HzEnvironmentFuncs *environment = askEnvironmentService();
    // The ground in the host's indirect light: a catcher that catches it, and what radiosity
    // rays see of a ground that stands for a photograph.
    const HzGroundLightFuncs *groundLight =
        plane->shadow_catcher || plane->ground_projection ? askGroundLightService() : nullptr;
    if (!environmentAsked) hostServices.environment = environment;
    if (groundLight && !hostServices.groundLight) hostServices.groundLight = groundLight;
    environmentAsked = true;
  }
  if (plane && !plane->rendering) {
    plane->rendering = true;
    ++renderingPlanes;
  }
}

void endPlaneRender(PlaneInstance *plane) {
  if (plane && plane->rendering) {
    plane->rendering = false;
    --renderingPlanes;
  }
  if (renderingPlanes > 0) return;
  hostServices.passes = nullptr;
  hostServices.environment = nullptr;
  hostServices.groundLight = nullptr;
  environmentAsked = false;
}

}  // namespace horizel

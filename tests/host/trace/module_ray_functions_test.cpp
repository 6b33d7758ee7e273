// What the tracer hands a module: the environment service's occluded light is exactly the
// radiosity illuminate gives at the same point and normal, so a module may take one for the
// other (a plane's shadow pass does) without a bit of its picture changing.
#include "host/trace/module_ray_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "host/render/render_session.h"
#include "host/trace/ray_tracer.h"
#include "lwsdk.h"

namespace horizel::host {
namespace {

TEST(ModuleRayFunctions, EnvironmentLightIsRadiosityFromTheSameRays) {
  // A panorama over objects on the ground (so that some rays are blocked), and the same
  // scene under a backdrop colour alone, where the service has nothing to give.
  RenderSession session(
      SceneSource::fromFile(std::string(HORIZEL_SOURCE_DIR) + "/examples/courtyard.json"),
      HORIZEL_MODULE_PATH);
  for (const bool withEnvironment : {true, false}) {
    Scene &scene = session.scene();
    if (!withEnvironment) scene.environment.reset();
    RayTracer tracer(scene, session.host().services());
    tracer.prepareFrame(0, 0.001, 1);
    RayScratch scratch;
    RayThread thread(tracer, scratch);
    const LWDVector points[] = {{0.3, 0.001, -0.2}, {-1.3, 0.001, 1.0}, {4, 0.001, 3}};
    const LWDVector normals[] = {{0, 1, 0}, {0.2, 0.9, -0.1}};
    for (const auto &P : points)
      for (const auto &n : normals) {
        LWDVector direction = {n[0], n[1], n[2]}, radiosity = {0, 0, 0};
        const int lit = moduleRays::illuminate(LWITEM_RADIOSITY, P, direction, radiosity);
        LWDVector occluded = {1, 1, 1}, unoccluded = {1, 1, 1};
        const int found = moduleRays::environmentLight(P, n, occluded, unoccluded);
        EXPECT_EQ(lit, 1);
        EXPECT_EQ(found, withEnvironment ? 1 : 0);
        for (int c = 0; c < 3; ++c) {
          if (withEnvironment) {
            EXPECT_EQ(occluded[c], radiosity[c]) << P[0] << "," << P[2] << " channel " << c;
            EXPECT_GE(unoccluded[c], occluded[c]);
          } else {
            EXPECT_EQ(occluded[c], 0.0);
            EXPECT_EQ(unoccluded[c], 0.0);
          }
        }
      }
  }
}

}  // namespace
}  // namespace horizel::host

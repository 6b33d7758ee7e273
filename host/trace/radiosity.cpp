// "Backdrop" radiosity in the tracer: the scene's environment or backdrop colour at a point,
// with the geometry blocking it (sky_light.h holds the estimator).
#include "host/trace/ray_tracer.h"
#include "host/trace/sky_light.h"

namespace horizel::host {

SkyLight RayTracer::skyLight(Vec3 P, Vec3 n, uint64_t &rays) const {
  const Vec3 origin = P + n * kSurfaceOffset;
  return skyLightAt(scene_.environment.get(), scene_.backdrop, P, n, scene_.radiosityRays,
                    SkySampling::Brightness, [&](Vec3 d) {
                      ++rays;
                      return !geometry_->occluded(origin, d, 0, kNoHit);
                    });
}

}  // namespace horizel::host

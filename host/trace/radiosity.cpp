// Radiosity in the tracer: the scene's environment or backdrop colour at a point, with the
// geometry blocking it ("backdrop"; with "volumetrics": true, the volumetrics too, by their
// opacity), and for "montecarlo" the light of the surfaces the rays meet, a bounce further
// each time (sky_light.h holds the estimator).
#include <algorithm>
#include <cmath>

#include "host/trace/ray_tracer.h"
#include "host/trace/sky_light.h"

namespace horizel::host {

SkyLight RayTracer::skyLight(RayThread &rt, Vec3 P, Vec3 n) {
  const Vec3 origin = P + n * kSurfaceOffset;
  const int level = rt.radiosityLevel_;
  const bool bounces = scene_.radiosity == RadiosityMode::MonteCarlo &&
                       level < scene_.radiosityBounces && rt.depth_ < rayDepth_;
  const bool offered = scene_.radiosityVolumetrics &&
                       (volumetricFlags_ & rayKind(RayKind::Radiosity).volumetricFlags);
  // Past the first, every bounce goes on with one ray (two over a panorama: one by its
  // brightness, one by the cosine), so that the cost grows with the bounces, not as the
  // rays to the power of them.
  const int rays = level == 0 ? scene_.radiosityRays : 1;
  uint64_t &counted = rt.counts_[RayKind::Radiosity];
  return skyLightAt(scene_.environment.get(), scene_.backdrop, P, n, rays, SkySampling::Brightness,
                    [&](Vec3 d, bool cosine) -> SkyRay {
                      ++counted;
                      if (bounces && cosine) return bounceRay(rt, origin, d);
                      if (geometry_->occluded(origin, d, 0, kNoHit)) return {{}, {}};
                      if (!offered) return {};
                      return {volumetricTransmittance(rt, origin, d), {}};
                    });
}

Vec3 RayTracer::volumetricTransmittance(RayThread &rt, Vec3 origin, Vec3 dir) {
  Query q;
  q.origin = origin;
  q.dir = dir;
  q.kind = RayKind::Radiosity;
  Vec3 color, transmit{1, 1, 1};
  ++rt.opacityOffers_;
  compositeVolumetrics(rt, q, kNoHit, color, transmit, true);
  --rt.opacityOffers_;
  return transmit;
}

SkyRay RayTracer::bounceRay(RayThread &rt, Vec3 origin, Vec3 dir) {
  Query q;
  q.origin = origin;
  q.dir = dir;
  q.kind = RayKind::Radiosity;
  q.volumetrics = scene_.radiosityVolumetrics;
  ++rt.depth_;
  ++rt.radiosityLevel_;
  GeometryHit hit;
  const bool found = geometry_->intersect(origin, dir, 0, kNoHit, hit);
  SkyRay ray;
  if (q.volumetrics)
    compositeVolumetrics(rt, q, found ? hit.t : kNoHit, ray.surfaces, ray.transmit, false);
  if (found) {
    if (!(ray.transmit == Vec3{})) ray.surfaces += ray.transmit * shadeObject(rt, q, hit);
    ray.transmit = {};
  }
  --rt.radiosityLevel_;
  --rt.depth_;
  return ray;
}

bool RayTracer::indirectLightOn(RayThread &rt, Vec3 P, Vec3 normal, Vec3 &withObjects,
                                Vec3 &withoutObjects) {
  withObjects = withoutObjects = {};
  if (scene_.radiosity == RadiosityMode::Off || rt.opacityOffers_ > 0) return false;
  const SkyLight light = skyLight(rt, P, normalized(normal));
  withObjects = light.occluded + light.surfaces;
  withoutObjects = light.unoccluded;
  return true;
}

bool RayTracer::plateAt(Vec3 P, Vec3 &color) const {
  color = {};
  double x, y;
  if (!plate_ || !camera_ || !camera_->imagePosition(P, x, y)) return false;
  const int px = int(std::clamp(std::floor(x), 0.0, double(plate_->width - 1)));
  const int py = int(std::clamp(std::floor(y), 0.0, double(plate_->height - 1)));
  color = plate_->at(px, py);
  return true;
}

}  // namespace horizel::host

// The scene's lights at one time, evaluated without shadows by the same model as the
// module's own unshadowed evaluation: colour × intensity, distance falloff by code and
// range, the spotlight cone with its smooth edge or the projection image.
#pragma once

#include <vector>

#include "host/scene/scene.h"
#include "host/scene/vec3.h"
#include "lwsdk.h"

namespace horizel::host {

struct PreparedLight {
  LWItemID id = nullptr;
  int type = LWLIGHT_POINT;
  Vec3 position, right, up, forward;  // forward is normalised; right and up as the item has them
  Vec3 color;                         // colour × intensity
  int falloff = LWLFALL_OFF;
  double range = 1;
  double coneRadius = 0, coneEdge = 0;  // radians
  int shadowType = LWLSHAD_RAYTRACE;
  Vec3 shadowColor;
  unsigned flags = 0;
  LWImageID projImage = nullptr;
  double size = 1;
  int samples = 4;
};

struct UnshadowedLight {
  Vec3 direction;  // from the light towards the point, not normalised (forward for distant)
  Vec3 color;      // zero when no light arrives
};

class LightModel {
 public:
  // Evaluates every light's keyed values at `time`. `images` answers projection image
  // look-ups and may be null (projection spotlights then light nothing).
  void prepare(const Scene &scene, double time, const LWImageList *images);

  const std::vector<PreparedLight> &lights() const { return lights_; }
  const PreparedLight *find(LWItemID id) const;

  // The light at P without shadows.
  UnshadowedLight evaluate(const PreparedLight &light, Vec3 P) const;
  // The points a light is sampled at for soft shadows: one for distant, point and spot
  // lights; `samples` along a linear light's right axis; samples² over an area light's
  // square in its right/up plane. `jitter` (two values in 0..1) moves every sample inside
  // its stratum. Points are numbered row by row from 0 to samplePointCount() - 1.
  static int samplePointCount(const PreparedLight &light);
  static Vec3 samplePoint(const PreparedLight &light, int index, double jitterU, double jitterV);

 private:
  std::vector<PreparedLight> lights_;
  const LWImageList *images_ = nullptr;
};

// Distance falloff factor for a falloff code and range at a distance.
double falloffFactor(int code, double range, double distance);
// Spotlight cone factor for the cosine s between the axis and the direction to the point.
double coneFactor(double s, double radius, double edge);
// Projection coordinates of P for a spotlight; false when P lies outside the projected
// square, too close to the light, or the cone is π/2 or wider.
bool spotProjection(const PreparedLight &light, Vec3 P, double &u, double &v);

}  // namespace horizel::host

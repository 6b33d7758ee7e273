/*
 * Flattens the scene's keyed lights into plain values at one time and works out what each sends to
 * a point with nothing in the way. prepare must run before find or evaluate: it refills the list
 * and keeps the image list pointer that projection spotlights read. Pointers from find lead into
 * that list, so the next prepare invalidates them. The static sampling functions need only a
 * light, and the shadow code walks their points to soften shadows.
 */
#include "host/trace/light_model.h"

#include <algorithm>
#include <cmath>

namespace horizel::host {

namespace {
// Falloff at a light's own position, or over a range of 0, would divide by zero; distances
// and ranges below this are taken as this, as the module does.
constexpr double kMinFalloffDistance = 1e-9;
}  // namespace

// The linear law fades to 0 at the range: range 10 at distance 2.5 gives 0.75. The inverse laws
// are 1 at the range and grow beyond 1 nearer the light: range 2 at distance 1 gives 2 and 4.
double falloffFactor(int code, double range, double dist) {
  switch (code) {
    case LWLFALL_LINEAR: {
      double r = std::max(range, kMinFalloffDistance);
      return dist <= r ? 1 - dist / r : 0;
    }
    case LWLFALL_INVDIST:
      return range / std::max(dist, kMinFalloffDistance);
    case LWLFALL_INVDIST2: {
      double d = std::max(dist, kMinFalloffDistance);
      return range * range / (d * d);
    }
    default:
      return 1;
  }
}

double coneFactor(double s, double radius, double edge) {
  double ci = std::cos(radius - edge), co = std::cos(radius);
  // Cosines fall as angles grow, so ci bounds the full-strength core and co the rim. With an edge
  // of 0 the two are equal and one of these returns is taken, which keeps the division below from
  // meeting zero.
  if (s >= ci) return 1;
  if (s <= co) return 0;
  double q = (s - co) / (ci - co);
  return 3 * q * q - 2 * q * q * q;
}

bool spotProjection(const PreparedLight &light, Vec3 P, double &u, double &v) {
  if (light.coneRadius >= 1.5707963267948966) return false;
  double tanR = std::tan(light.coneRadius);
  Vec3 D = P - light.position;
  double along = dot(D, light.forward);
  // For a positive radius this means along * tanR must exceed 1, so w is never zero below. At 45
  // degrees the point must lie more than 1 unit ahead.
  if (along - 1 / tanR <= 0) return false;
  double w = along * tanR;
  double qx = dot(D, light.right) / w, qy = dot(D, light.up) / w;
  if (std::fabs(qx) > 1 || std::fabs(qy) > 1) return false;
  u = (qx + 1) * 0.5;
  // v runs downwards: qy = 1, the light's up side, gives 0.
  v = 1 - (qy + 1) * 0.5;
  return true;
}

void LightModel::prepare(const Scene &scene, double time, const LWImageList *images) {
  images_ = images;
  lights_.clear();
  for (size_t i = 0; i < scene.lights.size(); ++i) {
    const Light &l = scene.lights[i];
    ItemFrame f = frameOf(l.xf, time);
    PreparedLight p;
    p.id = lightId(i);
    p.type = l.type;
    p.position = f.position;
    p.right = f.right;
    p.up = f.up;
    // evaluate takes a dot product with this axis as a cosine, and spotProjection as a distance,
    // so it needs unit length.
    p.forward = normalized(f.forward);
    p.color = l.color.at(time) * l.intensity.at(time);
    p.falloff = l.falloff;
    p.range = l.range.at(time);
    p.coneRadius = radians(l.coneDegrees.at(time));
    p.coneEdge = radians(l.edgeDegrees.at(time));
    p.shadowType = l.shadowType;
    p.shadowColor = l.shadowColor.at(time);
    p.flags = l.flags;
    p.projImage = l.projImage;
    p.size = l.size;
    // At least 1, because samplePoint divides by it; at most 16, which limits an area light to 256
    // points.
    p.samples = std::clamp(l.samples, 1, 16);
    lights_.push_back(p);
  }
}

const PreparedLight *LightModel::find(LWItemID id) const {
  for (const PreparedLight &l : lights_)
    if (l.id == id) return &l;
  return nullptr;
}

UnshadowedLight LightModel::evaluate(const PreparedLight &light, Vec3 P) const {
  UnshadowedLight out;
  double a = 1;
  Vec3 color = light.color;
  // Without falloff the factor is 1 whatever the distance: no root for it.
  if (light.type != LWLIGHT_DISTANT && light.falloff != LWLFALL_OFF)
    a = falloffFactor(light.falloff, light.range, length(P - light.position));
  if (light.type == LWLIGHT_SPOT) {
    if (light.projImage) {
      double u, v;
      if (images_ && spotProjection(light, P, u, v)) {
        int w = 0, h = 0;
        images_->size(light.projImage, &w, &h);
        // One pixel of the longer side, in image fractions: 640 by 480 gives 1/640. A reported
        // size of 0 counts as 1.
        double spot = std::min(1.0 / std::max(w, 1), 1.0 / std::max(h, 1));
        double rgb[3] = {0, 0, 0};
        images_->RGBSpot(light.projImage, u, v, spot, 1, rgb);
        color = color * Vec3(rgb);
      } else {
        a = 0;
      }
    } else {
      double s = dot(normalized(P - light.position), light.forward);
      a *= coneFactor(s, light.coneRadius, light.coneEdge);
    }
  }
  out.color = color * a;
  out.direction = light.type == LWLIGHT_DISTANT ? light.forward : P - light.position;
  return out;
}

int LightModel::samplePointCount(const PreparedLight &light) {
  if (light.type == LWLIGHT_LINEAR) return light.samples;
  if (light.type == LWLIGHT_AREA) return light.samples * light.samples;
  return 1;
}

Vec3 LightModel::samplePoint(const PreparedLight &light, int index, double ju, double jv) {
  const int n = light.samples;
  if (light.type == LWLIGHT_LINEAR)
    return light.position + light.right * (light.size * ((index + ju) / n - 0.5));
  if (light.type == LWLIGHT_AREA) {
    // With n = 4, index 6 is column 2, row 1; jitters of 0.5 put it 0.125 of the size along right
    // and -0.125 along up.
    const int i = index % n, j = index / n;
    return light.position + light.right * (light.size * ((i + ju) / n - 0.5)) +
           light.up * (light.size * ((j + jv) / n - 0.5));
  }
  return light.position;
}

}  // namespace horizel::host

#include "render/lighting.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/host_services.h"
#include "cache/item_param_cache.h"
#include "render/frame_time.h"

namespace horizel {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Falloff at a light's own position, or over a range of 0, would divide by zero; distances
// and ranges below this are taken as this, which keeps the result finite.
constexpr double kMinFalloffDistance = 1e-9;
// The host's shadowed light and our own unshadowed light come from separate code and may
// differ in the last bits; a fully lit point must stay exactly unshadowed.
constexpr double kFullyLit = 1e-9;

// The light's vectors for `codes` from one snapshot of the cache; zero where it has none.
template <int N>
std::array<Vector3d, N> cachedParams(LWItemID item, const int (&codes)[N]) {
  double v[N][3] = {};
  lookupGlobalItemParams(item, codes, v, N);
  std::array<Vector3d, N> out;
  for (int i = 0; i < N; ++i) out[i] = Vector3d::from(v[i]);
  return out;
}

}  // namespace

double ShadowTally::density() const {
  if (!(withoutShadows > 0)) return 0.0;
  const double density = 1.0 - withShadows / withoutShadows;
  return density > kFullyLit ? std::min(density, 1.0) : 0.0;
}

void prepareProjectionImages() {
  const LWItemInfo *items = hostServices.itemInfo;
  const LWLightInfo *lights = hostServices.lightInfo;
  const LWImageList *images = hostServices.imageList;
  if (!items || !lights || !images) return;
  for (LWItemID light = items->first(LWI_LIGHT, nullptr); light; light = items->next(light)) {
    if (lights->type(light) != LWLIGHT_SPOT) continue;
    if (LWImageID img = lights->projImage(light)) images->needAA(img);
  }
}

double distanceFalloff(int code, double R, double dist) {
  switch (code) {
    case LWLFALL_LINEAR: {
      // A range of 0 would make 0/0 at the light itself.
      const double r = std::max(R, kMinFalloffDistance);
      return dist <= r ? 1.0 - dist / r : 0.0;
    }
    case LWLFALL_INVDIST:
      return R / std::max(dist, kMinFalloffDistance);
    case LWLFALL_INVDIST2: {
      const double d = std::max(dist, kMinFalloffDistance);
      return (R * R) / (d * d);
    }
    default:
      return 1.0;
  }
}

double coneFactor(double s, double radius, double edge) {
  const double ci = std::cos(radius - edge), co = std::cos(radius);
  if (s >= ci) return 1.0;
  if (s <= co) return 0.0;
  const double t = s - co, w = ci - co;
  return (3 * t / w) * t / w - ((2 * t / w) * t / w) * t / w;
}

Vector3d projectPoint(const Vector3d &p, const double m[16], double &w) {
  double x = p.z * m[8] + p.y * m[4] + p.x * m[0] + m[12];
  double y = p.x * m[1] + p.z * m[9] + p.y * m[5] + m[13];
  double z = p.x * m[2] + p.z * m[10] + p.y * m[6] + m[14];
  w = p.x * m[3] + p.z * m[11] + p.y * m[7] + m[15];
  if (w != 0.0) {
    x /= w;
    y /= w;
    z /= w;
  }
  return {x, y, z};
}

bool spotProjectionCoordinates(LWItemID light, const Vector3d &P, double &u, double &v) {
  const LWLightInfo *lights = hostServices.lightInfo;
  if (!hostServices.itemInfo || !lights) return false;
  const auto [Rt, Up, Fw, pos] =
      cachedParams(light, {LWIP_RIGHT, LWIP_UP, LWIP_FORWARD, LWIP_W_POSITION});
  double radius = 0, edge = 0;
  lights->coneAngles(light, currentTime, &radius, &edge);
  if (radius >= kHalfPi) return false;
  const double c = -1.0 / std::tan(radius);
  double m[16] = {Rt.x,
                  Up.x,
                  Fw.x,
                  -Fw.x / c,  //
                  Rt.y,
                  Up.y,
                  Fw.y,
                  -Fw.y / c,  //
                  Rt.z,
                  Up.z,
                  Fw.z,
                  -Fw.z / c,  //
                  -dot(pos, Rt),
                  -dot(pos, Up),
                  c - dot(pos, Fw),
                  0};
  m[15] = 1.0 - m[14] / c;
  double w = 0;
  const Vector3d q = projectPoint(P, m, w);
  if (q.z * w <= 0) return false;
  // Written so that a NaN coordinate fails as well.
  if (!(std::fabs(q.y) <= 1.0) || !(std::fabs(q.x) <= 1.0)) return false;
  u = (q.x + 1) * 0.5;
  v = 1 - (q.y + 1) * 0.5;
  return true;
}

Vector3d sampleProjectionImage(LWImageID image, double u, double v) {
  double rgb[3] = {0, 0, 0};
  const LWImageList *images = hostServices.imageList;
  if (!images) return {};
  int width = 0, height = 0;
  images->size(image, &width, &height);
  const double spot = std::min(1.0 / width, 1.0 / height);
  images->RGBSpot(image, u, v, spot, 1, rgb);
  return Vector3d::from(rgb);
}

UnshadowedLight evaluateLightUnshadowed(LWItemID light, const Vector3d &P) {
  const LWLightInfo *lights = hostServices.lightInfo;
  UnshadowedLight out;
  if (!lights) return out;
  // 1. Type, colour, full attenuation.
  const int type = lights->type(light);
  double rgb[3] = {0, 0, 0};
  lights->color(light, currentTime, rgb);
  Vector3d colour = Vector3d::from(rgb);
  double a = 1.0;
  // 2. Position and forward axis from the cache; a missing light stands at the origin. The
  // axis is made unit length only for the lights that use it.
  const auto [pos, forward] = cachedParams(light, {LWIP_W_POSITION, LWIP_FORWARD});
  const bool aimed = type == LWLIGHT_DISTANT || type == LWLIGHT_SPOT;
  const Vector3d fwd = aimed ? normalized(forward) : forward;
  // 3. Distance falloff.
  if (type != LWLIGHT_DISTANT) {
    const int falloff = lights->falloff(light);
    const double range = lights->range(light, currentTime);
    // Without falloff the distance is not needed: no root for it.
    if (falloff != LWLFALL_OFF) a = distanceFalloff(falloff, range, length(P - pos));
  }
  // 4. Spotlight: projection image or cone.
  if (type == LWLIGHT_SPOT) {
    if (LWImageID img = lights->projImage(light)) {
      double u = 0, v = 0;
      if (!spotProjectionCoordinates(light, P, u, v))
        a = 0.0;
      else
        colour = mul(colour, sampleProjectionImage(img, u, v));
    } else {
      double radius = 0, edge = 0;
      lights->coneAngles(light, currentTime, &radius, &edge);
      a = coneFactor(dot(normalized(P - pos), fwd), radius, edge) * a;
    }
  }
  // 5, 6. Attenuated colour and direction.
  out.color = a * colour;
  out.direction = type == LWLIGHT_DISTANT ? fwd : P - pos;
  return out;
}

DirectLight gatherDirectLight(const LWVolumeAccess &access, const Vector3d &P, const Vector3d &Nb,
                              const Vector3d &V, double G, bool withSpecular,
                              ShadowTally *shadows) {
  DirectLight sum;
  if (!lightsCanBeWalked(access)) return sum;
  const LWItemInfo *items = hostServices.itemInfo;
  const LWLightInfo *lights = hostServices.lightInfo;
  const double e = withSpecular ? 1.0 / (1.0 / (4.0 * std::pow(2.0, 10.0 * G))) : 0.0;
  double Ldir[3] = {0, 0, 0}, Lcol[3] = {0, 0, 0};
  const double Pa[3] = {P.x, P.y, P.z};
  for (LWItemID light = items->first(LWI_LIGHT, nullptr); light; light = items->next(light)) {
    // 1. The host's sample, shadows applied.
    const int r = access.illuminate(light, Pa, Ldir, Lcol);
    if (r == 0) Lcol[0] = Lcol[1] = Lcol[2] = 0.0;
    Vector3d L = Vector3d::from(Ldir), Lc = Vector3d::from(Lcol);
    const int type = lights->type(light);
    const bool centred = type >= LWLIGHT_DISTANT && type <= LWLIGHT_SPOT;
    const bool casts = (centred || shadows) && lights->shadowType(light) != 0;
    UnshadowedLight U;
    if (centred && casts) U = evaluateLightUnshadowed(light, P);
    // The light with and without its shadows, before the shadow colour is added (its flags
    // read here once for the tally and the gathering below).
    const unsigned tallyFlags = shadows ? lights->flags(light) : 0;
    if (shadows && !(tallyFlags & LWLFL_NO_DIFFUSE))
      if (const auto share =
              diffuseShare(light, casts, P, Nb, r, L, Lc, centred && casts ? &U : nullptr))
        shadows->add(*share);
    // 2. Shadow colour, in proportion to the light the shadow took away.
    if (centred && casts) {
      L = U.direction;
      double sc[3] = {0, 0, 0};
      lights->shadowColor(light, currentTime, sc);
      const double k =
          ((U.color.x - Lc.x) + ((U.color.z - Lc.z) + (U.color.y - Lc.y))) * (1.0 / 3.0);
      Lc += k * Vector3d::from(sc);
    } else if (r == 0) {
      continue;
    }
    // 3. Direction and flags.
    L.normalize();
    const unsigned fl = shadows ? tallyFlags : lights->flags(light);
    // 4. Diffuse.
    if (!(fl & LWLFL_NO_DIFFUSE)) {
      const double d = dot(-L, Nb);
      if (d > 0) sum.diffuse += d * Lc;
    }
    // 5. Specular.
    if (withSpecular && !(fl & LWLFL_NO_SPECULAR)) {
      const Vector3d H = normalized(V + (-L));
      double c = dot(H, Nb);
      if (c <= 0) c = 0;
      if (c > 0) sum.specular += std::pow(c, e) * Lc;
    }
    // The next light's sample starts from this light's vectors, as the host may leave
    // them untouched when no light arrives.
    L.store(Ldir);
    Lc.store(Lcol);
  }
  return sum;
}

}  // namespace horizel

// Shading of host objects with the plane's own surface model, so that a host surface and
// the module's plane with the same settings render alike: direct light with shadow
// colour, ambient or radiosity light, luminosity, transparency weighting, reflection tinted
// by the colour-highlight amount and refraction tinted by the colour filter, then fog.
#include <cmath>
#include <cstring>

#include "host/trace/module_ray_functions.h"
#include "host/trace/ray_tracer.h"

namespace horizel::host {

namespace {

Vec3 reflectDir(Vec3 a, Vec3 n) {
  Vec3 A = normalized(a), M = normalized(n);
  return A - M * (2 * dot(A, M));
}

Vec3 refractDir(Vec3 a, Vec3 n, double eta) {
  Vec3 A = normalized(a), M = normalized(n);
  double d = dot(A, M);
  double k = 1 - eta * eta * (1 - d * d);
  if (k < 0) return {};
  return A * eta - M * (eta * d + std::sqrt(k));
}

int dominantAxis(Vec3 n) {
  double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (az > ax && az > ay) return 2;
  return ay > ax ? 1 : 0;
}

}  // namespace

Vec3 RayTracer::shadeObject(RayThread &rt, const Query &q, const GeometryHit &hit) {
  const Object &obj = scene_.objects[hit.object];
  const Surface &s = obj.surface;
  const Vec3 D = q.dir, P = hit.position;
  bool entering = dot(D, hit.normal) < 0;
  const Vec3 N = entering ? hit.normal : -hit.normal;  // faces the incoming ray
  const Vec3 V = -D;

  // 1. The shading record that channels and textures are evaluated with.
  LWMicropol mp;
  if (vparms_)
    vparms_->initMP(&mp);
  else
    std::memset(&mp, 0, sizeof mp);
  Vec3 scale = obj.xf.scale.at(time_);
  hit.objectPosition.store(mp.oPos);
  P.store(mp.wPos);
  scale.store(mp.oScl);
  N.store(mp.gNorm);
  N.store(mp.wNorm);
  D.store(mp.ray);
  q.origin.store(mp.raySource);
  mp.rayLength = hit.t;
  mp.cosine = std::fabs(dot(V, N));
  mp.spotSize = (q.fogOffset + hit.t) * frustum_ * spotScale_;
  for (int i = 0; i < 9; ++i) mp.oXfrm[i] = mp.wXfrm[i] = (i % 4 == 0) ? 1 : 0;
  mp.objID = objectId(hit.object);
  mp.oAxis = mp.wAxis = dominantAxis(N);
  moduleRays::handTo(mp);

  auto scalar = [&](LWVParmID p, double fallback, LWMicropol *at) {
    if (!p || !vparms_) return fallback;
    double v[3] = {fallback, fallback, fallback};
    vparms_->getVal(p, time_, at, v);
    return v[0];
  };

  // 2. Bump: the bump texture's gradient, scaled by the bump amplitude, bends the normal.
  Vec3 Nb = N;
  if (s.bump && vparms_ && textures_) {
    double amp = scalar(s.bump, 1.0, nullptr);
    if (LWTextureID tex = vparms_->getTex(s.bump)) {
      double g[3] = {0, 0, 0};
      textures_->evaluate(tex, &mp, g);
      Nb = normalized(N - Vec3(g) * amp);
    }
  }
  Nb.store(mp.wNorm);

  // 3. Channel values, in the plane's order.
  Vec3 C{0.78, 0.78, 0.78};
  if (s.color && vparms_) {
    double c[3] = {C.x, C.y, C.z};
    vparms_->getVal(s.color, time_, &mp, c);
    C = Vec3(c);
  }
  if (rt.passSample_ && q.kind == RayKind::Camera) rt.passSample_->takeObjectAlbedo(C);
  double Kd = scalar(s.diffuse, 1.0, &mp);
  double Ks = scalar(s.specular, 0.0, &mp);
  double G = scalar(s.glossiness, 0.4, &mp);
  double Kl = scalar(s.luminosity, 0.0, &mp);
  double Kr = scalar(s.reflection, 0.0, &mp);
  double Kt = scalar(s.transparency, 0.0, &mp);
  double CH = scalar(s.colorHighlights, 0.0, &mp);
  double F = scalar(s.colorFilter, 0.0, &mp);
  double eta = scalar(s.refractionIndex, 1.0, &mp);
  double T = Kt < 0 ? 0 : (Kt > 1 ? 1 : Kt);

  // 4. Direct light, with each shadow-casting light's shadow colour where light is lost.
  Vec3 Ld, Ls;
  // Without specular the highlight is not worked out at all.
  const bool specular = Ks != 0;
  double e = specular ? 4 * std::pow(2.0, 10 * G) : 0;
  const auto &lights = lights_.lights();
  for (size_t i = 0; i < lights.size(); ++i) {
    const PreparedLight &light = lights[i];
    if (excluded_[hit.object][i]) continue;
    Vec3 L, Lc;
    int r = illuminateOn(rt, light.id, P, L, Lc);
    if (!r) Lc = {};
    if (light.type <= LWLIGHT_SPOT && light.shadowType != LWLSHAD_OFF) {
      UnshadowedLight u = lights_.evaluate(light, P);
      L = u.direction;
      double k = ((u.color.x - Lc.x) + ((u.color.z - Lc.z) + (u.color.y - Lc.y))) * (1.0 / 3.0);
      Lc += light.shadowColor * k;
    } else if (!r) {
      continue;
    }
    L = normalized(L);
    if (!(light.flags & LWLFL_NO_DIFFUSE)) {
      double d = dot(-L, Nb);
      if (d > 0) Ld += Lc * d;
    }
    if (specular && !(light.flags & LWLFL_NO_SPECULAR)) {
      Vec3 H = normalized(V - L);
      double c = dot(H, Nb);
      if (c > 0) Ls += Lc * std::pow(c, e);
    }
  }
  Vec3 R = Kd * (C * Ld) + Ks * Ls + Kl * C;

  // 5. Ambient light, or radiosity where the scene has it.
  Vec3 Q = P + N * (dot(Nb, N) < 0 ? -kSurfaceOffset : kSurfaceOffset);
  Vec3 A = Nb, Ac;
  if (!illuminateOn(rt, LWITEM_RADIOSITY, Q, A, Ac)) Ac = ambient_;
  R += Kd * (Ac * C);
  R = (1 - T) * R;

  // 6. Reflection. A radiosity ray brings back the light a surface sends of its own (direct,
  // luminous and bounced), not what the surface reflects or lets through.
  const bool radiosityRay = q.kind == RayKind::Radiosity;
  if (Kr > 0 && (renderOpts_ & LWROPT_REFLECTTRACE) && !radiosityRay) {
    Query r;
    r.dir = reflectDir(D, Nb);
    r.origin = P + N * (dot(r.dir, N) < 0 ? -kSurfaceOffset : kSurfaceOffset);
    r.kind = RayKind::Reflection;
    Vec3 RC = traceDeeper(rt, r, nullptr);
    R += Kr * (RC * (CH * C + Vec3{1 - CH, 1 - CH, 1 - CH}));
  }

  // 7. What is seen through the surface. A refraction index of exactly 1 bends nothing:
  // the same ray goes on behind the surface, as it does through the module's plane.
  Vec3 tint = F * C + Vec3{1 - F, 1 - F, 1 - F};
  Vec3 behind;
  bool straight = eta == 1.0;
  if (T > 0 && straight && !radiosityRay) {
    Query t;
    t.origin = P - N * kSurfaceOffset;
    t.dir = D;
    t.kind = RayKind::Refraction;
    t.fogOffset = q.fogOffset + hit.t;
    behind = T * (traceDeeper(rt, t, nullptr) * tint);
  } else if (T > 0 && (renderOpts_ & LWROPT_REFRACTTRACE) && !radiosityRay) {
    Query t;
    t.dir = refractDir(D, Nb, entering ? 1 / eta : eta);
    // Total internal reflection sends the light back inside.
    if (t.dir == Vec3{}) t.dir = reflectDir(D, Nb);
    t.origin = P + N * (dot(t.dir, N) < 0 ? -kSurfaceOffset : kSurfaceOffset);
    t.kind = RayKind::Refraction;
    R += T * (traceDeeper(rt, t, nullptr) * tint);
  }

  // 8. Fog by the distance travelled from where the straight ray began.
  if (fog_.type != LWFOG_NONE) {
    double f = fog_.amount(q.fogOffset + hit.t);
    R = R * (1 - f) + fog_.color * ((straight ? 1 - T : 1.0) * f);
  }
  return R + behind;
}

}  // namespace horizel::host

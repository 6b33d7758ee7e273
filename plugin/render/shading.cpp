#include "render/shading.h"

#include <algorithm>

#include "base/host_services.h"
#include "channels/surface_channel.h"
#include "plane/plane_instance.h"
#include "render/frame_time.h"
#include "render/glossy.h"
#include "render/lighting.h"

namespace horizel {

Vector3d channelValue(const SurfaceChannel *channel, LWMicropol &mp) {
  return channel ? channel->value(currentTime, &mp) : Vector3d{};
}

Vector3d bumpedNormal(PlaneHit &hit) {
  const PlaneInstance &plane = hit.plane;
  LWMicropol &mp = hit.mp;
  // The amplitude from envelopes only, the gradient from the bump texture.
  const double amp = plane.bump ? plane.bump->scalarValue(currentTime) : 0.0;
  Vector3d B;
  if (plane.bump) {
    LWTextureID tex = plane.bump->texture();
    const LWTextureFuncs *tf = lateServices().textureFuncs;
    if (tex && tf && tf->evaluate) {
      double g[3] = {0, 0, 0};
      tf->evaluate(tex, &mp, g);
      B = Vector3d::from(g);
    }
  }
  Vector3d Nb = hit.N - amp * B;
  Nb.normalize();
  Nb.store(mp.wNorm);
  return Nb;
}

Vector3d traceReflection(const PlaneHit &hit, const Vector3d &Nb, bool geometryOnly) {
  const Vector3d &P = hit.P, &N = hit.N;
  Vector3d Nh = N, Qr = P + kSurfaceOffset * N;
  const Vector3d RD = reflect(hit.D, Nb);
  if (dot(RD, N) < 0) {
    Qr = P - kSurfaceOffset * N;
    Nh = -N;
  }
  return traceGlossy(hit.access, Qr, RD, Nh, hit.plane.refl_blur, hit.plane.refl_blur_sample,
                     geometryOnly);
}

SurfaceShade shadeSurface(PlaneHit &hit, bool findShadowDensity) {
  const PlaneInstance &plane = hit.plane;
  const LWVolumeAccess &access = hit.access;
  LWMicropol &mp = hit.mp;
  const Vector3d &P = hit.P, &N = hit.N, &D = hit.D;
  // 1. Bump.
  const Vector3d Nb = bumpedNormal(hit);

  // 2. Channel values, in this order, seeing the bumped normal.
  const Vector3d C = channelValue(plane.color, mp);
  const double Kd = channelValue(plane.Kd, mp).x;
  const double Ks = channelValue(plane.Ks, mp).x;
  const double G = channelValue(plane.gloss, mp).x;
  const double Kl = channelValue(plane.Kl, mp).x;
  const double Kr = channelValue(plane.Kr, mp).x;
  const double Kt = channelValue(plane.Kt, mp).x;
  const double CH = channelValue(plane.c_spec, mp).x;
  const double F = channelValue(plane.c_tran, mp).x;
  const double eta = channelValue(plane.eta, mp).x;

  // 3. Transparency.
  const double T = std::clamp(Kt, 0.0, 1.0);

  // 4, 5. Direct light.
  const Vector3d V = -D;
  ShadowTally shadows;
  ShadowTally *const tally = findShadowDensity ? &shadows : nullptr;
  const DirectLight light = gatherDirectLight(access, P, Nb, V, G, Ks != 0, tally);
  Vector3d R = Kd * mul(C, light.diffuse) + Ks * light.specular + Kl * C;

  // 6. Ambient (radiosity when the host has it) and caustics.
  const Vector3d Q = dot(Nb, N) < 0 ? P - kSurfaceOffset * N : P + kSurfaceOffset * N;
  const double q[3] = {Q.x, Q.y, Q.z};
  double nb[3] = {Nb.x, Nb.y, Nb.z};
  double A[3] = {0, 0, 0};
  // For the shadow density, the environment's light also as if nothing stood in the way:
  // its occluded part is the radiosity illuminate gives, from the same rays.
  // (Without lights to walk, as for a catcher, there is no shadow: nothing is tallied.)
  double open[3] = {0, 0, 0};
  const HzEnvironmentFuncs *environment =
      tally && lightsCanBeWalked(access) ? hostServices.environment : nullptr;
  if (environment && environment->irradiance(q, nb, A, open)) {
    tally->addEnvironment(A, open);
  } else if (access.illuminate) {
    if (access.illuminate(LWITEM_RADIOSITY, q, nb, A) == 0) {
      if (hostServices.lightInfo && hostServices.lightInfo->ambient)
        hostServices.lightInfo->ambient(currentTime, A);
    }
  } else if (hostServices.lightInfo && hostServices.lightInfo->ambient) {
    hostServices.lightInfo->ambient(currentTime, A);
  }
  R += Kd * mul(Vector3d::from(A), C);
  if (access.illuminate && access.illuminate(LWITEM_CAUSTICS, q, nb, A) != 0)
    R += Vector3d::from(A);

  // 7. What the plane lets through is not its own colour.
  R = (1.0 - T) * R;

  const int renderOpts = hostServices.sceneInfo ? hostServices.sceneInfo->renderOpts : 0;
  // 8. Reflection, tinted by the colour highlights.
  Vector3d reflected;
  if (Kr > 0 && (renderOpts & LWROPT_REFLECTTRACE)) {
    const Vector3d RC = traceReflection(hit, Nb, false);
    const Vector3d tint = CH * C + Vector3d{1 - CH, 1 - CH, 1 - CH};
    reflected = Kr * mul(RC, tint);
    R += reflected;
  }
  // 9. Refraction, tinted by the colour filter.
  if (T > 0 && eta != 1.0 && !hit.shadowRay && (renderOpts & LWROPT_REFRACTTRACE)) {
    Vector3d Nh = N, Qt = P + kSurfaceOffset * N;
    const Vector3d TD = refract(D, Nb, 1.0 / eta);
    if (dot(TD, N) < 0) {
      Qt = P - kSurfaceOffset * N;
      Nh = -N;
    }
    const Vector3d TC = traceGlossy(access, Qt, TD, Nh, plane.tran_blur, plane.tran_blur_sample);
    const Vector3d tint = F * C + Vector3d{1 - F, 1 - F, 1 - F};
    R += T * mul(TC, tint);
  }
  return {R, C, T, F, eta, reflected, tally ? shadows.density() : -1.0};
}

}  // namespace horizel

#include "host/trace/ray_tracer.h"

#include <algorithm>
#include <cmath>

#include "host/environment/environment.h"
#include "host/trace/module_ray_functions.h"

namespace horizel::host {

namespace {

// Frames nest deeper than the trace depth (shadow rays inside evaluate, rays inside those);
// past this many the nesting stops and volumetrics are skipped.
constexpr size_t kMaxFrames = 64;

// Turns an opacity into the fraction of light passed: 0 gives 1 and about 0.693 gives 0.5. A value
// that is not a number blocks everything instead of spreading into the colour.
double transmitted(double opacity) {
  // Beyond 746 exp(-opacity) is 0; the library's underflow path is slow and opaque
  // samples are common.
  if (std::isnan(opacity) || std::isinf(opacity) || opacity >= 746) return 0;
  return std::exp(-opacity);
}

// An exact test, so even a tiny value counts as light. traceDeeper and rayCast also use it to
// recognise a zero direction.
bool isBlack(Vec3 c) {
  return c.x == 0 && c.y == 0 && c.z == 0;
}

// Lays the samples that volumetrics gave one ray over `color` and `transmit`, front to back.
// Apart from the offer itself, whose set-up then stays small.
[[gnu::noinline]] void compositeSamples(RayThread::Frame::Samples &s, Vec3 &color, Vec3 &transmit,
                                        bool opacityOnly, double *uncovered) {
  // A ray gathers a sample or two, so a stable insertion sort in place beats
  // std::stable_sort, which takes a buffer from the heap.
  for (size_t i = 1; i < s.size(); ++i)
    for (size_t j = i; j > 0 && s[j].dist < s[j - 1].dist; --j) std::swap(s[j], s[j - 1]);
  double tr[3] = {transmit.x, transmit.y, transmit.z};
  double c[3] = {color.x, color.y, color.z};
  // Each colour is dimmed by the samples in front of it but not by its own opacity. Two samples of
  // colour 1 that each pass half add 1 + 0.5 = 1.5 and leave 0.25 for what lies behind.
  for (const LWVolumeSample &smp : s) {
    double passed[3];
    for (int i = 0; i < 3; ++i) {
      if (!opacityOnly) c[i] += tr[i] * smp.color[i];
      passed[i] = transmitted(smp.opacity[i]);
      tr[i] *= passed[i];
    }
    // Coverage is a single number, so the three channels are averaged for each sample before
    // multiplying.
    if (uncovered) *uncovered *= (passed[0] + passed[1] + passed[2]) * (1.0 / 3.0);
  }
  transmit = Vec3(tr);
  color = Vec3(c);
}

}  // namespace

RayThread::RayThread(RayTracer &tracer, RayScratch &scratch)
    : tracer_(tracer), previous_(current_), frames_(scratch.frames) {
  current_ = this;
}
RayThread::~RayThread() {
  current_ = previous_;
}

RayTracer::RayTracer(const Scene &scene, ServiceRegistry &services)
    : scene_(scene),
      services_(services),
      geometry_(std::make_unique<Geometry>(scene, scene.render.time)) {
  // Light names are resolved once into a table by object and light index. A name shared by several
  // lights excludes all of them; one that matches no light has no effect.
  excluded_.resize(scene.objects.size());
  for (size_t o = 0; o < scene.objects.size(); ++o) {
    excluded_[o].assign(scene.lights.size(), false);
    for (const std::string &name : scene.objects[o].excludedLights)
      for (size_t l = 0; l < scene.lights.size(); ++l)
        if (scene.lights[l].name == name) excluded_[o][l] = true;
  }
}

RayTracer::~RayTracer() = default;

// Must not run while rays are traced: it moves the geometry and rebuilds the light list. The time
// and the parameter functions are set first because surfaceTransmission, called at the end, reads
// both.
void RayTracer::prepareFrame(double time, double frustum, int samplesPerPixel) {
  time_ = time;
  frustum_ = frustum;
  // Each ray stands for its share of the pixel's width: 16 samples per pixel give a scale of 1/4.
  spotScale_ = 1.0 / std::sqrt(double(std::max(samplesPerPixel, 1)));
  renderOpts_ = scene_.render.renderOpts();
  rayDepth_ = scene_.render.rayDepth;
  vparms_ = static_cast<const LWVParmFuncs *>(services_.lookup(LWVPARMFUNCS_GLOBAL));
  textures_ = static_cast<const LWTextureFuncs *>(services_.lookup(LWTEXTUREFUNCS_GLOBAL));
  geometry_->setTime(time);
  lights_.prepare(scene_, time,
                  static_cast<const LWImageList *>(services_.lookup(LWIMAGELIST_GLOBAL)));
  const Fog &f = scene_.fog;
  fog_.type = f.type;
  fog_.minDistance = f.minDistance.at(time);
  fog_.maxDistance = f.maxDistance.at(time);
  fog_.minAmount = f.minAmount.at(time);
  fog_.maxAmount = f.maxAmount.at(time);
  fog_.color = f.color.at(time);
  ambient_ = scene_.ambientColor.at(time) * scene_.ambientIntensity.at(time);
  // Object transparency shapes shadows by its static value at the frame's time only.
  transmission_.resize(scene_.objects.size());
  // A single transparent object makes every shadow ray step from surface to surface; with none,
  // shadowTransmittance can use the plain blocked-or-not query.
  anyTransparent_ = false;
  for (size_t o = 0; o < transmission_.size(); ++o) {
    transmission_[o] = surfaceTransmission(o);
    anyTransparent_ = anyTransparent_ || !isBlack(transmission_[o]);
  }
}

Vec3 RayTracer::traceCamera(Vec3 origin, Vec3 dir, const Vec3 *backdrop, double *coverage) {
  RayThread *rt = RayThread::current();
  if (coverage) *coverage = 0;
  if (!rt) return {};
  rt->spread_ = frustum_ * spotScale_;
  Query q;
  q.origin = origin;
  q.dir = normalized(dir);
  q.kind = RayKind::Camera;
  q.source = cameraId(0);
  q.backdrop = backdrop;
  q.coverage = coverage;
  return trace(*rt, q, nullptr);
}

void RayTracer::compositeVolumetrics(RayThread &rt, const Query &q, double farClip, Vec3 &color,
                                     Vec3 &transmit, bool opacityOnly, double *uncovered) {
  const RayKindRow &kind = rayKind(q.kind);
  const unsigned wanted = kind.volumetricFlags;
  if (!(volumetricFlags_ & wanted) || rt.top_ >= kMaxFrames) return;

  RayThread::Frame &frame = pushFrame(rt);
  // Every member is set: clearing the record first costs more than the rest of the set-up.
  LWVolumeAccess &a = frame.access;
  a.ray = &frame;
  a.flags = kind.evaluateFlags;
  a.source = q.source;
  q.origin.store(a.o);
  q.dir.store(a.dir);
  a.rayColor[0] = a.rayColor[1] = a.rayColor[2] = 0;
  a.farClip = farClip;
  a.nearClip = 0;
  a.oDist = 0;
  a.frustum = frustum_;
  moduleRays::handTo(a);
  const int shadowOffer = q.kind == RayKind::Shadow;
  rt.shadowOffers_ += shadowOffer;
  for (const VolumeEvaluator &v : volumetrics_)
    if (v.flags & wanted) {
      ++rt.counts_.evaluations;
      v.evaluate(v.instance, &a);
    }
  rt.shadowOffers_ -= shadowOffer;

  // Most offers gather no sample: nothing to composite.
  if (!frame.samples.empty())
    compositeSamples(frame.samples, color, transmit, opacityOnly, uncovered);
  popFrame(rt);
}

Vec3 RayTracer::trace(RayThread &rt, const Query &q, double *distance) {
  ++rt.counts_[q.kind];
  GeometryHit hit;
  bool found = geometry_->intersect(q.origin, q.dir, 0, kNoHit, hit);
  if (distance) *distance = found ? hit.t : -1;
  Vec3 color, transmit{1, 1, 1};
  double uncovered = 1;
  if (q.volumetrics)
    compositeVolumetrics(rt, q, found ? hit.t : kNoHit, color, transmit, false,
                         q.coverage ? &uncovered : nullptr);
  // A catcher of indirect light may let more through than comes (the light an object
  // bounces onto the ground): coverage stays within 0..1, the brightening left to the
  // catcher pass.
  if (q.coverage) *q.coverage = found ? 1.0 : std::max(0.0, 1.0 - uncovered);
  if (rt.passSample_ && found && q.kind == RayKind::Camera)
    rt.passSample_->takeObjectHit(hit.t, hit.position, hit.normal, q.dir);
  if (isBlack(transmit)) return color;
  Vec3 behind = found ? shadeObject(rt, q, hit) : q.backdrop ? *q.backdrop : sky(rt, q.dir);
  return color + transmit * behind;
}

Vec3 RayTracer::sky(const RayThread &rt, Vec3 dir) const {
  const Environment *environment = scene_.environment.get();
  return environment ? environment->radiance(dir, rt.spread_) : scene_.backdrop;
}

// Camera rays enter through trace directly and do not count, so a ray depth of 2 allows two nested
// rays below the camera ray. A refused ray gives black and -1, like a miss that found nothing.
Vec3 RayTracer::traceDeeper(RayThread &rt, const Query &q, double *distance) {
  if (distance) *distance = -1;
  if (rt.depth_ >= rayDepth_ || isBlack(q.dir)) return {};
  ++rt.depth_;
  Vec3 c = trace(rt, q, distance);
  --rt.depth_;
  return c;
}

// The share of light the object lets through per channel, where zero means opaque. Half
// transparency with a red (1, 0, 0) surface gives (0.5, 0, 0) at full colour filter and (0.5, 0.5,
// 0.5) at none.
Vec3 RayTracer::surfaceTransmission(size_t object) const {
  const Surface &s = scene_.objects[object].surface;
  if (!vparms_ || !s.transparency) return {};
  // These starting values hold when the surface has no such parameter: no filter, and a grey of
  // 0.78.
  double t[3] = {0, 0, 0}, f[3] = {0, 0, 0}, c[3] = {0.78, 0.78, 0.78};
  vparms_->getVal(s.transparency, time_, nullptr, t);
  double T = t[0] < 0 ? 0 : (t[0] > 1 ? 1 : t[0]);
  if (T == 0) return {};
  if (s.colorFilter) vparms_->getVal(s.colorFilter, time_, nullptr, f);
  if (s.color) vparms_->getVal(s.color, time_, nullptr, c);
  double F = f[0];
  return T * (F * Vec3(c) + Vec3{1 - F, 1 - F, 1 - F});
}

Vec3 RayTracer::shadowTransmittance(RayThread &rt, const PreparedLight &light, Vec3 P,
                                    const Vec3 *knownDirection, double knownDistance) {
  const int n = LightModel::samplePointCount(light);
  double ju = 0, jv = 0;
  if (n > 1) {
    // A fixed jitter per point keeps soft shadows the same whatever thread traces them.
    uint64_t h = std::hash<double>{}(P.x) ^ (std::hash<double>{}(P.y) * 0x9e3779b97f4a7c15ull) ^
                 (std::hash<double>{}(P.z) * 0xc2b2ae3d27d4eb4full);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    ju = double(h & 0xffff) / 65536.0;
    jv = double((h >> 16) & 0xffff) / 65536.0;
  }
  Vec3 sum;
  for (int i = 0; i < n; ++i) {
    Vec3 toLight;
    double far;
    if (light.type == LWLIGHT_DISTANT) {
      toLight = -light.forward;
      far = kNoHit;
    } else if (knownDirection && n == 1) {
      far = knownDistance;
      if (!(far > kShadowOffset)) {
        sum += Vec3{1, 1, 1};
        continue;
      }
      toLight = *knownDirection;
    } else {
      Vec3 d = LightModel::samplePoint(light, i, ju, jv) - P;
      far = length(d);
      if (!(far > kShadowOffset)) {
        sum += Vec3{1, 1, 1};
        continue;
      }
      toLight = d / far;
    }
    Vec3 origin = P + toLight * kShadowOffset;
    double reach = far - kShadowOffset;
    // 1. Geometry in the way: opaque objects block the light, transparent ones pass their
    // share of it, tinted by their colour filter, as the plane does for its own shadows.
    Vec3 transmit{1, 1, 1};
    if (!anyTransparent_) {
      ++rt.counts_[RayKind::Shadow];
      if (geometry_->occluded(origin, toLight, 0, reach)) continue;
    } else {
      Vec3 from = origin;
      double left = reach;
      for (int crossings = 0; crossings < kMaxShadowCrossings && !isBlack(transmit); ++crossings) {
        ++rt.counts_[RayKind::Shadow];
        GeometryHit hit;
        if (!geometry_->intersect(from, toLight, 0, left, hit)) break;
        transmit = transmit * transmission_[hit.object];
        from = hit.position + toLight * kShadowOffset;
        left -= hit.t + kShadowOffset;
        if (crossings + 1 == kMaxShadowCrossings) transmit = {};
      }
      if (isBlack(transmit)) continue;
    }
    // 2. The volumetrics along the whole way to the light.
    Query q;
    q.origin = origin;
    q.dir = toLight;
    q.kind = RayKind::Shadow;
    q.source = light.id;
    Vec3 color;
    compositeVolumetrics(rt, q, reach, color, transmit, true);
    sum += transmit;
  }
  return sum / double(n);
}

int RayTracer::illuminateOn(RayThread &rt, LWItemID id, Vec3 P, Vec3 &dir, Vec3 &color) {
  color = {};
  if (id == LWITEM_CAUSTICS) return 0;
  // Within an offer whose colour nobody reads, no light is worked out.
  if (rt.opacityOffers_ > 0) return 0;
  if (id == LWITEM_RADIOSITY) {
    if (scene_.radiosity == RadiosityMode::Off) return 0;
    const SkyLight light = skyLight(rt, P, normalized(dir));
    color = light.occluded + light.surfaces;
    return 1;
  }
  const PreparedLight *light = lights_.find(id);
  if (!light) return 0;
  UnshadowedLight u = lights_.evaluate(*light, P);
  // normalized(), with the length kept: a point or spot light's shadow ray goes the other way
  // over the same distance (the negated vector has the same length and quotients).
  const double distance = length(u.direction);
  dir = distance > 0 ? u.direction / distance : Vec3{};
  if (isBlack(u.color)) return 0;
  color = u.color;
  if ((renderOpts_ & LWROPT_SHADOWTRACE) && light->shadowType != LWLSHAD_OFF) {
    const bool onePoint = light->type == LWLIGHT_POINT || light->type == LWLIGHT_SPOT;
    const Vec3 toLight = -dir;
    color = color * shadowTransmittance(rt, *light, P, onePoint ? &toLight : nullptr, distance);
    if (isBlack(color)) return 0;
  }
  return 1;
}

bool RayTracer::environmentLightOn(RayThread &rt, Vec3 P, Vec3 normal, SkyLight &light) {
  if (!scene_.environment || scene_.radiosity != RadiosityMode::Backdrop) return false;
  light = skyLight(rt, P, normalized(normal));
  return true;
}

}  // namespace horizel::host

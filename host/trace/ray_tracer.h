// The ray tracer: camera, reflection, refraction and shadow rays through the scene's
// geometry and its volumetric instances, and the rays the module asks for through the ray
// functions it is handed (module_ray_functions.h).
//
// The ray functions take no context argument, so each render thread keeps its ray context
// (the tracer, a stack of per-ray frames, the trace depth) in thread-local storage, set by
// a RayThread for the duration of the thread's work. evaluate may call rayTrace, which
// calls evaluate again on the same thread: each nesting level gets its own frame, whose
// sample buffer is kept and reused, so nothing is allocated per ray once warmed up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/core/cache_line.h"
#include "host/core/service_registry.h"
#include "host/film/pass_sample.h"
#include "host/scene/scene.h"
#include "host/trace/camera.h"
#include "host/trace/fog_model.h"
#include "host/trace/geometry.h"
#include "host/trace/light_model.h"
#include "host/trace/ray_kinds.h"
#include "host/trace/sky_light.h"
#include "lwsdk.h"

namespace horizel::host {

// One volumetric instance as the tracer calls it.
struct VolumeEvaluator {
  double (*evaluate)(LWInstance, LWVolumeAccess *) = nullptr;
  LWInstance instance = nullptr;
  unsigned flags = 0;  // LWVOLF_ bits: which rays besides camera rays it sees
};

class RayTracer;

// A render thread's working memory for nested rays, kept from frame to frame so that
// tracing allocates nothing once the deepest nesting has been seen. Written on every ray, so
// each piece of it is on cache lines no other thread writes.
struct alignas(kCacheLine) RayScratch {
  struct alignas(kCacheLine) Frame {
    using Samples = std::vector<LWVolumeSample, CacheLineAllocator<LWVolumeSample>>;
    Samples samples;
    LWVolumeAccess access{};
  };
  std::vector<std::unique_ptr<Frame>> frames;
};

// Makes the calling thread a render thread of `tracer` while it lives.
class RayThread {
 public:
  RayThread(RayTracer &tracer, RayScratch &scratch);
  ~RayThread();
  RayThread(const RayThread &) = delete;
  RayThread &operator=(const RayThread &) = delete;

  // The calling thread's RayThread, or null off a render thread.
  static RayThread *current() { return current_; }
  RayTracer &tracer() const { return tracer_; }
  const RayCounts &counts() const { return counts_; }
  using Frame = RayScratch::Frame;
  // Where the camera rays traced next record what they meet first, for the render passes;
  // null (the default) records nothing.
  void setPassSample(PassSample *sample) { passSample_ = sample; }
  // A volumetric's report of what the ray `ray` (its access record's ray) meets: taken into
  // the pass sample when `ray` is the camera ray being traced, whose offer is the outermost
  // frame (deeper ones are other rays), ignored otherwise.
  void takePassReport(const void *ray, const HzPassSample &sample) {
    if (passSample_ && top_ > 0 && ray == frames_[0].get()) passSample_->takeReport(sample);
  }

 private:
  friend class RayTracer;
  static inline thread_local RayThread *current_ = nullptr;
  RayTracer &tracer_;
  RayThread *previous_;
  std::vector<std::unique_ptr<Frame>> &frames_;
  size_t top_ = 0;  // frames in use
  int depth_ = 0;   // current trace depth; camera rays are depth 0
  // Volumetrics being offered a shadow ray, nested: while any is, the module's rayTrace and
  // rayShade answer "nothing" at once (see RayTracer::traceForModule).
  int shadowOffers_ = 0;
  // Volumetrics being offered a radiosity ray of which only their opacity counts (what blocks
  // the sky): while any is, the module's illuminate, rayTrace and rayShade answer "nothing".
  int opacityOffers_ = 0;
  // How many bounces deep the radiosity being estimated is: 0 for a surface that a camera,
  // reflection or refraction ray met, one more for each radiosity ray in between.
  int radiosityLevel_ = 0;
  // The footprint of the current camera ray (radians): what a ray that misses sees of the
  // environment is averaged over it.
  double spread_ = 0;
  PassSample *passSample_ = nullptr;
  RayCounts counts_;
};

class RayTracer {
 public:
  RayTracer(const Scene &scene, ServiceRegistry &services);
  ~RayTracer();

  void setVolumetrics(std::vector<VolumeEvaluator> volumetrics) {
    volumetrics_ = std::move(volumetrics);
    volumetricFlags_ = 0;
    for (const VolumeEvaluator &v : volumetrics_) volumetricFlags_ |= v.flags;
  }
  // Moves the geometry and evaluates lights, fog and ambient light at `time`, for the given
  // footprint growth of camera rays and samples per pixel. Not while rays are traced.
  void prepareFrame(double time, double frustum, int samplesPerPixel);

  // Traces a camera ray on the calling thread, which must have a RayThread of this tracer,
  // seeing `backdrop` where it meets nothing (a plate, or black), or the scene's own
  // environment or backdrop colour when `backdrop` is null. When
  // `coverage` is given it receives how much of the ray is covered: 1 on geometry, 0 on the
  // backdrop, and each volumetric sample covering by its opacity averaged over the channels:
  // coverage = 1 − avg(transmittance)·(1 − coverage behind it).
  Vec3 traceCamera(Vec3 origin, Vec3 dir, const Vec3 *backdrop, double *coverage);

  // What the module's ray functions (module_ray_functions.h) ask of the tracer, for the
  // calling thread's RayThread `rt`.
  //
  // The light `light` (or LWITEM_RADIOSITY, the radiosity) gives at P, shadowed: its colour
  // and the direction it travels, unit length; 0, black, when it gives none. For the
  // radiosity `dir` comes in as the surface's normal and is left as it is.
  int illuminateOn(RayThread &rt, LWItemID light, Vec3 P, Vec3 &dir, Vec3 &color);
  // A ray one level deeper for rayTrace (`volumetrics`) and rayShade (without): its colour,
  // and the distance to the geometry it meets, or -1. Asked while a volumetric is offered a
  // shadow ray, it traces nothing and answers no hit (-1, black): only the shadow ray's
  // opacity counts, and a shaded reflection seen from a shadow ray would light its objects
  // with more shadow rays, through the same volumetric again, as many times over as the
  // trace depth allows.
  double traceForModule(RayThread &rt, Vec3 origin, Vec3 direction, bool volumetrics, Vec3 &color) {
    color = {};
    if (rt.shadowOffers_ > 0 || rt.opacityOffers_ > 0) return -1;
    Query q;
    q.origin = origin;
    q.dir = normalized(direction);
    q.kind = RayKind::Module;
    q.volumetrics = volumetrics;
    double d;
    color = traceDeeper(rt, q, &d);
    return d;
  }
  // The distance to the geometry along `direction` for rayCast, or -1 (also for a zero
  // direction).
  double castForModule(RayThread &rt, Vec3 origin, Vec3 direction) {
    const Vec3 d = normalized(direction);
    if (d == Vec3{}) return -1;
    ++rt.counts_[RayKind::Module];
    GeometryHit hit;
    return geometry_->intersect(origin, d, 0, kNoHit, hit) ? hit.t : -1;
  }
  // The environment's light on a surface at P facing `normal`, with and without the geometry
  // in the way, from the same rays; false when the scene's surfaces are not lit by an
  // environment (none, or radiosity other than "backdrop").
  bool environmentLightOn(RayThread &rt, Vec3 P, Vec3 normal, SkyLight &light);
  // The radiosity on a surface at P facing `normal` (radiosity.cpp), as illuminate gives it,
  // and the backdrop's light without anything in the way, from the same rays; false when
  // radiosity is off.
  bool indirectLightOn(RayThread &rt, Vec3 P, Vec3 normal, Vec3 &withObjects, Vec3 &withoutObjects);
  // True while radiosity rays meet the volumetrics or bounce: the scene asks for the ground
  // in the indirect light.
  bool groundInIndirectLight() const {
    return scene_.radiosity != RadiosityMode::Off &&
           (scene_.radiosity == RadiosityMode::MonteCarlo || scene_.radiosityVolumetrics);
  }
  // The bounces of the indirect light: 0 unless radiosity is "montecarlo".
  int radiosityBounces() const {
    return scene_.radiosity == RadiosityMode::MonteCarlo ? scene_.radiosityBounces : 0;
  }
  // The frame's camera and the backdrop plate fitted to the frame (null: none), for
  // plateAt; set before the frame's rays and kept for as long as they are traced.
  void setCameraPlate(const CameraRays *camera, const Picture *plate) {
    camera_ = camera;
    plate_ = plate && plate->width > 0 ? plate : nullptr;
  }
  // The plate's colour where P appears in the camera (the nearest pixel, a point outside the
  // frame taking its edge's); false without a plate, or for a point not ahead of the camera.
  bool plateAt(Vec3 P, Vec3 &color) const;

  const Scene &scene() const { return scene_; }
  const Geometry &geometry() const { return *geometry_; }
  const LightModel &lights() const { return lights_; }
  const FogState &fog() const { return fog_; }
  double time() const { return time_; }

  // Distance limits: shadow rays start this far towards the light, and secondary rays this
  // far off the surface they leave.
  static constexpr double kShadowOffset = 1e-4;
  static constexpr double kSurfaceOffset = 1e-4;
  static constexpr double kNoHit = 1e30;

 private:
  friend class RayThread;
  struct Query {
    Vec3 origin, dir;  // dir has unit length
    RayKind kind = RayKind::Camera;
    LWItemID source = nullptr;
    double fogOffset = 0;  // distance already travelled by the same straight ray
    bool volumetrics = true;
    const Vec3 *backdrop = nullptr;  // seen instead of the scene's backdrop colour
    double *coverage = nullptr;      // receives the ray's coverage when not null
  };

  Vec3 trace(RayThread &rt, const Query &q, double *distance);
  // What a ray along `dir` that meets nothing sees: the environment, or the backdrop colour.
  Vec3 sky(const RayThread &rt, Vec3 dir) const;
  // A ray one level deeper; black beyond the depth limit.
  Vec3 traceDeeper(RayThread &rt, const Query &q, double *distance);
  // Runs every volumetric that sees this kind of ray and composites its samples. When
  // `uncovered` is given, it is multiplied by each sample's transmittance averaged over the
  // channels.
  void compositeVolumetrics(RayThread &rt, const Query &q, double farClip, Vec3 &color,
                            Vec3 &transmit, bool opacityOnly, double *uncovered = nullptr);
  // What reaches P of `light` past what stands in the way. `toLight` and `distance`, when
  // the caller has them, are the unit direction from P to a light of one sample point (a
  // point or spot light) and how far it is, worked out as here.
  Vec3 shadowTransmittance(RayThread &rt, const PreparedLight &light, Vec3 P,
                           const Vec3 *toLight = nullptr, double distance = 0);
  // The light an object passes: transparency × the colour filter's tint (static values and
  // envelopes; textures on these channels do not shape shadows).
  Vec3 surfaceTransmission(size_t object) const;
  std::vector<Vec3> transmission_;  // of each object at the frame's time
  bool anyTransparent_ = false;
  static constexpr int kMaxShadowCrossings = 16;
  // Radiosity at P for a surface facing the unit `normal` (radiosity.cpp): the backdrop
  // colour or the environment, cosine-weighted over the hemisphere, with what stands in the
  // way blocking it and without, and for "montecarlo" the light of the surfaces met.
  SkyLight skyLight(RayThread &rt, Vec3 P, Vec3 normal);
  // A "montecarlo" radiosity ray from `origin` along `dir`, one bounce deeper: what lets the
  // sky through and the light the surfaces it meets send back along it.
  SkyRay bounceRay(RayThread &rt, Vec3 origin, Vec3 dir);
  // How much of the sky along a radiosity ray from `origin` the volumetrics let through,
  // by their opacity alone.
  Vec3 volumetricTransmittance(RayThread &rt, Vec3 origin, Vec3 dir);
  Vec3 shadeObject(RayThread &rt, const Query &q, const GeometryHit &hit);

  RayThread::Frame &pushFrame(RayThread &rt) {
    if (rt.top_ == rt.frames_.size()) rt.frames_.push_back(std::make_unique<RayThread::Frame>());
    RayThread::Frame &f = *rt.frames_[rt.top_++];
    f.samples.clear();
    return f;
  }
  void popFrame(RayThread &rt) { --rt.top_; }

  const Scene &scene_;
  ServiceRegistry &services_;
  std::unique_ptr<Geometry> geometry_;
  LightModel lights_;
  FogState fog_;
  Vec3 ambient_;
  std::vector<VolumeEvaluator> volumetrics_;
  unsigned volumetricFlags_ = 0;             // the kinds of ray any volumetric sees
  std::vector<std::vector<bool>> excluded_;  // [object][light]
  const LWVParmFuncs *vparms_ = nullptr;
  const LWTextureFuncs *textures_ = nullptr;
  double time_ = 0, frustum_ = 0;
  const CameraRays *camera_ = nullptr;
  const Picture *plate_ = nullptr;
  double spotScale_ = 1;  // 1/√samples per pixel
  int renderOpts_ = 0, rayDepth_ = 8;
};

}  // namespace horizel::host

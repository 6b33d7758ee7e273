// The ray tracer: camera, reflection, refraction and shadow rays through the scene's
// geometry and its volumetric instances, and the ray functions handed to the module
// (illuminate, rayTrace, rayCast, rayShade).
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

#include "host/core/service_registry.h"
#include "host/scene/scene.h"
#include "host/trace/fog_model.h"
#include "host/trace/geometry.h"
#include "host/trace/light_model.h"
#include "host/film/pass_sample.h"
#include "host/trace/sky_light.h"
#include "lwsdk.h"

namespace horizel::host {

// One volumetric instance as the tracer calls it.
struct VolumeEvaluator {
  double (*evaluate)(LWInstance, LWVolumeAccess *) = nullptr;
  LWInstance instance = nullptr;
  unsigned flags = 0;  // LWVOLF_ bits: which rays besides camera rays it sees
};

enum class RayKind { Camera, Shadow, Reflection, Refraction };

class RayTracer;

// Rays traced, by kind, and calls of the volumetrics' evaluate.
struct RayCounts {
  uint64_t camera = 0, shadow = 0, reflection = 0, refraction = 0;
  uint64_t module = 0;     // traced or cast for the module (rayTrace, rayShade, rayCast)
  uint64_t radiosity = 0;  // backdrop radiosity rays
  uint64_t evaluations = 0;
  uint64_t rays() const { return camera + shadow + reflection + refraction + module + radiosity; }
  RayCounts &operator+=(const RayCounts &o) {
    camera += o.camera, shadow += o.shadow, reflection += o.reflection;
    refraction += o.refraction, module += o.module, radiosity += o.radiosity;
    evaluations += o.evaluations;
    return *this;
  }
};

// A render thread's working memory for nested rays, kept from frame to frame so that
// tracing allocates nothing once the deepest nesting has been seen.
struct RayScratch {
  struct Frame {
    std::vector<LWVolumeSample> samples;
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

  const RayCounts &counts() const { return counts_; }
  using Frame = RayScratch::Frame;
  // Where the camera rays traced next record what they meet first, for the render passes;
  // null (the default) records nothing.
  void setPassSample(PassSample *sample) { passSample_ = sample; }

 private:
  friend class RayTracer;
  RayTracer &tracer_;
  RayThread *previous_;
  std::vector<std::unique_ptr<Frame>> &frames_;
  size_t top_ = 0;  // frames in use
  int depth_ = 0;   // current trace depth; camera rays are depth 0
  // Volumetrics being offered a shadow ray, nested: while any is, the module's rayTrace and
  // rayShade answer "nothing" at once (see traceForModule).
  int shadowOffers_ = 0;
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

  // The functions of the access record and the shading record. They act on the calling
  // thread's RayThread and answer "nothing" (0, -1, black) on any other thread.
  static int illuminate(LWItemID light, const LWDVector position, LWDVector direction,
                        LWDVector color);
  static double rayTrace(const LWDVector position, const LWDVector direction, LWDVector color);
  static double rayCast(const LWDVector position, const LWDVector direction);
  static double rayShade(const LWDVector position, const LWDVector direction, LWDVector color);

  // The environment's light on a surface at P facing `normal` (the "Horizel Environment 1"
  // service): the cosine-weighted average radiance with and without the geometry in the way,
  // from the same rays. 0, both black, when the scene's surfaces are not lit by an
  // environment (none, or radiosity off) or off a render thread.
  static int environmentLight(const LWDVector position, const LWDVector normal, LWDVector occluded,
                              LWDVector unoccluded);
  // What a ray along `direction` that meets nothing sees of the environment, filtered over a
  // cone of `spread` radians (the same service): 0, black, without an environment, for a
  // zero or non-finite direction, or off a render thread.
  static int environmentRadiance(const LWDVector direction, double spread, LWDVector color);
  // A volumetric's report of what the camera ray `ray` (its access record's ray) meets, for
  // the render passes ("Horizel Passes 1"): taken into the calling thread's pass sample when
  // `ray` is the camera ray being traced there, ignored otherwise.
  static void reportPass(void *ray, const HzPassSample *sample);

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
  // One level deeper on the calling thread: the module's rayTrace and rayShade. Asked while
  // a volumetric is offered a shadow ray, it traces nothing and answers no hit (-1, black):
  // only the shadow ray's opacity counts, and a shaded reflection seen from a shadow ray
  // would light its objects with more shadow rays, through the same volumetric again, as
  // many times over as the trace depth allows.
  static double traceForModule(const LWDVector position, const LWDVector direction, LWDVector color,
                               bool volumetrics);
  struct Query {
    Vec3 origin, dir;  // dir has unit length
    RayKind kind = RayKind::Camera;
    LWItemID source = nullptr;
    double fogOffset = 0;  // distance already travelled by the same straight ray
    bool volumetrics = true;
    const Vec3 *backdrop = nullptr;  // seen instead of the scene's backdrop colour
    double *coverage = nullptr;      // receives the ray's coverage when not null
    bool forModule = false;          // traced for the module's rayTrace or rayShade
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
  int illuminateOn(RayThread &rt, LWItemID light, Vec3 P, Vec3 &dir, Vec3 &color);
  Vec3 shadowTransmittance(RayThread &rt, const PreparedLight &light, Vec3 P);
  // The light an object passes: transparency × the colour filter's tint (static values and
  // envelopes; textures on these channels do not shape shadows).
  Vec3 surfaceTransmission(size_t object) const;
  std::vector<Vec3> transmission_;  // of each object at the frame's time
  bool anyTransparent_ = false;
  static constexpr int kMaxShadowCrossings = 16;
  // "Backdrop" radiosity at P for a surface facing the unit `normal` (radiosity.cpp): the
  // backdrop colour or the environment, cosine-weighted over the hemisphere, with geometry
  // blocking it and without.
  SkyLight skyLight(Vec3 P, Vec3 normal, uint64_t &rays) const;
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
  double spotScale_ = 1;  // 1/√samples per pixel
  int renderOpts_ = 0, rayDepth_ = 8;
};

}  // namespace horizel::host

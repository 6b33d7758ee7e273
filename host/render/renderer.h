// Renders frames of the current host's scene: a render pass over the scene's volumetric
// instances (init at the start, newTime and the scene records refreshed before each frame,
// cleanup at the end) and the pixels traced by tiles on several threads, started once for all
// the frames of the pass.
//
// Each pixel depends only on the scene and its own coordinates, so the picture is the same
// whatever the number of threads or the region rendered, except where the module's own
// random sequences depend on which thread traces what (blurred reflection and refraction
// draw from a per-thread generator, occlusion gradients from a shared one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/host.h"
#include "host/pictures/image_output.h"
#include "host/render/worker_pool.h"
#include "host/trace/ray_tracer.h"
#include "lwvolume.h"

namespace horizel::host {

// One volumetric instance of a loaded handler.
struct VolumetricBinding {
  const LWVolumetricHandler *handler = nullptr;
  LWInstance instance = nullptr;
};

struct RenderStats {
  double seconds = 0;         // the whole frame: preparation and tracing
  double prepareSeconds = 0;  // scene records, volumetrics' newTime, the geometry's BVH, lights
  double traceSeconds = 0;    // the pixels
  uint64_t rays = 0;
  RayCounts counts;        // by kind
  bool cancelled = false;  // the cancel flag stopped the frame before every pixel was traced
};

class Renderer {
 public:
  // Starts a render pass: every volumetric's init. Throws std::runtime_error when one fails.
  Renderer(Host &host, std::vector<VolumetricBinding> volumetrics);
  // Ends the pass: every volumetric's cleanup.
  ~Renderer();
  Renderer(const Renderer &) = delete;
  Renderer &operator=(const Renderer &) = delete;

  // Renders frame `frame` at `time` (seconds) with the scene's render settings: the whole
  // frame, or only the pixels of `region` (a piece that keeps its place in the frame).
  // `progress`, when given, is called on the calling thread with the fraction done.
  Picture render(int frame, double time, const std::function<void(double)> &progress = {},
                 std::optional<PixelRect> region = {});

  const RenderStats &lastStats() const { return stats_; }

  // Ends the pass (every volumetric's cleanup) and has the next render begin another
  // (their init, their flags asked again), keeping the geometry: for volumetrics whose
  // settings changed between frames, which read some of them in init. That render throws
  // std::runtime_error when an init fails.
  void restartPass();
  RayTracer &tracer() { return tracer_; }

  // While `flag` (null for none) holds true, the threads trace no further pixel: render()
  // returns at once with the picture unfinished and lastStats().cancelled set. The flag is
  // read before each pixel and must outlive the renders it is set for.
  void setCancel(const std::atomic<bool> *flag) { cancel_ = flag; }

 private:
  struct FrameWork;
  // Every volumetric's init and flags; on a failure, cleanup of those begun, then throws.
  void beginPass();
  void endPass();
  // The scene records and every volumetric's newTime for the frame.
  void prepareFrame(int frame, double time);
  // One thread's share of the frame: tiles taken in turn until none is left.
  void traceTiles(FrameWork &work, int worker, const std::function<void(double)> &progress);

  Host &host_;
  std::vector<VolumetricBinding> volumetrics_;
  RayTracer tracer_;
  std::unique_ptr<WorkerPool> pool_;  // started by the first frame, kept for the next ones
  std::vector<RayScratch> scratch_;   // one per thread of the pool
  RenderStats stats_;
  const std::atomic<bool> *cancel_ = nullptr;
  bool passBegun_ = false;
};

// The number of threads a setting of 0 (all cores) or more stands for.
int resolveThreadCount(int requested);

}  // namespace horizel::host

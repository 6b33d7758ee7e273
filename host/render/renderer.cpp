/*
 * Renders frames by handing small tiles to a pool of threads. A pass wraps one or more frames:
 * beginPass calls each volumetric's init and gives the evaluators to the tracer, and endPass calls
 * cleanup. For each frame, render() prepares the scene and the volumetrics, sets up camera,
 * backdrop and film, and lets the threads draw tiles from a shared counter. Pool and scratch
 * memory are kept from frame to frame while the thread count stays the same.
 */
#include "host/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

#include "host/core/usable_cores.h"
#include "host/film/film.h"
#include "host/render/backdrop_plate.h"
#include "host/services/info/scene_info_service.h"
#include "host/trace/camera.h"

namespace horizel::host {

namespace {
constexpr int kTile = 16;
}

int resolveThreadCount(int requested) {
  // Zero or a negative number asks for as many threads as there are usable cores.
  return requested > 0 ? requested : usableCores();
}

Renderer::Renderer(Host &host, std::vector<VolumetricBinding> volumetrics)
    : host_(host), volumetrics_(std::move(volumetrics)), tracer_(host.scene(), host.services()) {
  beginPass();
}

Renderer::~Renderer() {
  endPass();
}

void Renderer::beginPass() {
  // The volumetrics' init may look services up: they answer for this host's scene.
  host_.makeCurrent();
  std::vector<VolumeEvaluator> evaluators;
  for (size_t i = 0; i < volumetrics_.size(); ++i) {
    const VolumetricBinding &v = volumetrics_[i];
    if (v.handler->rend && v.handler->rend->init)
      if (LWError err = v.handler->rend->init(v.instance, 0)) {
        // Ends the pass for the volumetrics already started, but not for the one that failed.
        // passBegun_ stays false, so endPass will not clean them up a second time.
        for (size_t j = 0; j < i; ++j)
          if (volumetrics_[j].handler->rend && volumetrics_[j].handler->rend->cleanup)
            volumetrics_[j].handler->rend->cleanup(volumetrics_[j].instance);
        throw std::runtime_error("volumetric " + std::to_string(i) + ": " + err);
      }
    VolumeEvaluator e;
    e.evaluate = v.handler->evaluate;
    e.instance = v.instance;
    e.flags = v.handler->flags ? v.handler->flags(v.instance) : 0;
    // A volumetric without an evaluate function still takes part in init, newTime and cleanup, but
    // the tracer does not get it.
    if (e.evaluate) evaluators.push_back(e);
  }
  tracer_.setVolumetrics(std::move(evaluators));
  passBegun_ = true;
}

void Renderer::endPass() {
  if (!passBegun_) return;
  // Cleared first, so that a second call, as from the destructor after restartPass, does nothing.
  passBegun_ = false;
  for (const VolumetricBinding &v : volumetrics_)
    if (v.handler->rend && v.handler->rend->cleanup) v.handler->rend->cleanup(v.instance);
}

void Renderer::restartPass() {
  // Only ends the pass; the next render() finds passBegun_ false and begins a new one.
  endPass();
}

namespace {

// The frame's size and the part of it to render, checked.
PixelRect areaToRender(const RenderSettings &rs, const std::optional<PixelRect> &region) {
  if (rs.width <= 0 || rs.height <= 0)
    throw std::runtime_error("the picture size must be positive");
  const PixelRect area = region.value_or(PixelRect{0, 0, rs.width, rs.height});
  if (area.empty() || area.x0 < 0 || area.y0 < 0 || area.x1 > rs.width || area.y1 > rs.height)
    throw std::runtime_error("the region to render is empty or reaches outside the frame");
  return area;
}

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// What the threads of one frame share while they trace its tiles.
struct Renderer::FrameWork {
  // These refer to objects of the render() call, which must outlive the run of the threads that
  // use them.
  const CameraRays &camera;
  const CameraBackdrop &backdrop;
  const Film &film;
  Picture &picture;
  PixelRect area;
  int samples;
  int tilesX, tileCount;
  // Taken by the threads as they go.
  struct Shared {
    // next is the first tile not yet taken and done the number completed; they differ by the tiles
    // still being worked on.
    std::atomic<int> next{0}, done{0};
    std::atomic<bool> cancelled{false};
    std::mutex countsLock;
    RayCounts counts;
  } shared{};
};

Picture Renderer::render(int frame, double time, const std::function<void(double)> &progress,
                         std::optional<PixelRect> region) {
  const auto start = std::chrono::steady_clock::now();
  const Scene &scene = host_.scene();
  const RenderSettings &rs = scene.render;
  const PixelRect area = areaToRender(rs, region);
  // True after restartPass, since the constructor begins the first pass itself.
  if (!passBegun_) beginPass();

  // 1. The scene records and every volumetric at this time.
  prepareFrame(frame, time);
  const CameraRays camera(scene.camera, time, rs.width, rs.height);
  const int samples = std::max(rs.samples, 1);
  tracer_.prepareFrame(time, camera.frustum(), samples);
  const CameraBackdrop backdrop(scene.backdropPlate, rs.alpha, rs.width, rs.height);
  const Film film(rs.passes, rs.alpha);
  // The ground in the indirect light sees the plate where the camera does, alpha or not.
  const Picture plate = tracer_.groundInIndirectLight() && scene.backdropPlate.width > 0
                            ? fitPlateToFrame(scene.backdropPlate, rs.width, rs.height)
                            : Picture();
  tracer_.setCameraPlate(&camera, &plate);

  // 2. Tiles of the region, taken in order by whichever thread is free.
  const auto traceStart = std::chrono::steady_clock::now();
  Picture picture = film.newPicture(area.width(), area.height());
  picture.frameWidth = rs.width;
  picture.frameHeight = rs.height;
  picture.originX = area.x0;
  picture.originY = area.y0;
  picture.frame = frame;
  // Rounded up so that a partial tile at the right or lower edge counts: an area of 100 by 40
  // pixels has 7 columns and 3 rows, 21 tiles.
  const int tilesX = (area.width() + kTile - 1) / kTile;
  const int tileCount = tilesX * ((area.height() + kTile - 1) / kTile);
  // More threads than tiles would leave some without work.
  const int threads = std::min(resolveThreadCount(rs.threads), tileCount);
  // The scratch memory is indexed by worker, so it is rebuilt together with the pool to keep one
  // entry per thread.
  if (!pool_ || pool_->size() != threads) {
    pool_.reset();
    pool_ = std::make_unique<WorkerPool>(threads);
    scratch_ = std::vector<RayScratch>(size_t(threads));
  }
  // The passes' channels, several times the colour's memory, made and cleared on every
  // thread at once.
  pool_->run([&](int worker) { film.makePassChannels(picture, size_t(worker), size_t(threads)); });
  FrameWork work{camera, backdrop, film, picture, area, samples, tilesX, tileCount};
  pool_->run([&](int worker) { traceTiles(work, worker, progress); });
  tracer_.setCameraPlate(nullptr, nullptr);
  // Worker 0 may finish its last tile before the others do, so the final 1.0 is reported here,
  // after the run, and not for a cancelled frame.
  if (progress && !work.shared.cancelled) progress(1.0);

  const auto end = std::chrono::steady_clock::now();
  stats_.cancelled = work.shared.cancelled.load();
  stats_.counts = work.shared.counts;
  stats_.rays = work.shared.counts.rays();
  // The split lies before the picture is made, so the time for allocating it and its pass channels
  // counts as tracing.
  stats_.prepareSeconds = secondsBetween(start, traceStart);
  stats_.traceSeconds = secondsBetween(traceStart, end);
  stats_.seconds = secondsBetween(start, std::chrono::steady_clock::now());
  return picture;
}

void Renderer::prepareFrame(int frame, double time) {
  // Done for each frame and not only at the start of the pass, as the newTime calls below run
  // volumetric code too.
  host_.makeCurrent();
  syncSceneRecords(host_);
  for (const VolumetricBinding &v : volumetrics_)
    if (v.handler->rend && v.handler->rend->newTime)
      if (LWError err = v.handler->rend->newTime(v.instance, frame, time))
        throw std::runtime_error(std::string("volumetric newTime: ") + err);
}

void Renderer::traceTiles(FrameWork &work, int worker,
                          const std::function<void(double)> &progress) {
  try {
    RayThread rt(tracer_, scratch_[size_t(worker)]);
    FilmPixel pixel(work.film, work.picture);
    // Each camera ray records what it meets first in the pixel's sample, when the film
    // writes render passes.
    rt.setPassSample(pixel.passTarget());
    const PixelRect &area = work.area;
    // fetch_add hands each number to one thread only, so no two threads write the same pixel. With
    // 7 columns, tile 8 is column 1 of row 1 and starts 16 pixels right of and below the area's
    // corner.
    for (int tile; (tile = work.shared.next.fetch_add(1)) < work.tileCount;) {
      const int x0 = area.x0 + (tile % work.tilesX) * kTile;
      const int y0 = area.y0 + (tile / work.tilesX) * kTile;
      // Tiles at the right and lower edges are cut to the area.
      const int x1 = std::min(x0 + kTile, area.x1), y1 = std::min(y0 + kTile, area.y1);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          // Read at every pixel so that a cancel takes effect within a tile. Relaxed order is
          // enough, as no other data is read on the strength of the flag.
          if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            work.shared.cancelled = true;
            work.shared.next = work.tileCount;  // the other threads stop taking tiles
            // The break leaves only the row; setting y to y1 ends the loop over rows as well.
            y = y1;
            break;
          }
          Vec3 behind;
          // Looked up once per pixel and shared by all its samples.
          const Vec3 *seen = work.backdrop.at(x, y, behind);
          for (int k = 0; k < work.samples; ++k) {
            double sx, sy;
            pixelSampleOffset(x, y, k, work.samples, sx, sy);
            CameraSample &sample = pixel.newSample();
            sample.color =
                tracer_.traceCamera(work.camera.origin(), work.camera.direction(x + sx, y + sy),
                                    seen, pixel.coverageTarget());
            pixel.add(sx, sy);
          }
          // Tracing uses frame coordinates, the picture those of its area: with an area starting
          // at x 32, frame column 40 is stored in column 8.
          pixel.store(x - area.x0, y - area.y0, work.samples);
        }
      const int d = work.shared.done.fetch_add(1) + 1;
      // Only worker 0 reports, so the callback is not entered by two threads at once. The fraction
      // covers the tiles of all threads and can jump by several between calls.
      if (worker == 0 && progress) progress(double(d) / work.tileCount);
    }
    // Each thread counts its own rays while tracing and adds them once at its end, so the lock is
    // not taken per tile.
    std::lock_guard<std::mutex> hold(work.shared.countsLock);
    work.shared.counts += rt.counts();
  } catch (...) {
    work.shared.next = work.tileCount;  // the other threads stop taking tiles
    throw;
  }
}

}  // namespace horizel::host

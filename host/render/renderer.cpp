/*
 * Sets up the volumetrics for a render pass, then turns each requested frame into a picture by
 * tracing camera rays through tiles. The constructor runs the handlers' init and hands their
 * evaluators to the tracer; render() then refreshes scene records and volumetrics for the frame's
 * time, has the tracer prepare, and only after that starts the workers. These share the tracer and
 * write to one picture, but each takes tiles of its own and uses its own scratch memory, so pixel
 * writes need no lock. Pool and scratch stay between frames and are remade when the thread count
 * changes.
 */
#include "host/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

#include "host/core/usable_cores.h"
#include "host/render/backdrop_plate.h"
#include "host/render/pixel_passes.h"
#include "host/services/scene/scene_info_service.h"
#include "host/trace/camera.h"

namespace horizel::host {

namespace {
constexpr int kTile = 16;
}

int resolveThreadCount(int requested) {
  return requested > 0 ? requested : usableCores();
}

Renderer::Renderer(Host &host, std::vector<VolumetricBinding> volumetrics)
    : host_(host), volumetrics_(std::move(volumetrics)), tracer_(host.scene(), host.services()) {
  // The volumetrics' init may look services up: they answer for this host's scene.
  host_.makeCurrent();
  std::vector<VolumeEvaluator> evaluators;
  for (size_t i = 0; i < volumetrics_.size(); ++i) {
    const VolumetricBinding &v = volumetrics_[i];
    if (v.handler->rend && v.handler->rend->init)
      if (LWError err = v.handler->rend->init(v.instance, 0))
        throw std::runtime_error("volumetric " + std::to_string(i) + ": " + err);
    VolumeEvaluator e;
    e.evaluate = v.handler->evaluate;
    e.instance = v.instance;
    e.flags = v.handler->flags ? v.handler->flags(v.instance) : 0;
    // A handler without an evaluate callback still gets its init, newTime and cleanup, but the
    // tracer never sees it.
    if (e.evaluate) evaluators.push_back(e);
  }
  tracer_.setVolumetrics(std::move(evaluators));
}

Renderer::~Renderer() {
  for (const VolumetricBinding &v : volumetrics_)
    if (v.handler->rend && v.handler->rend->cleanup) v.handler->rend->cleanup(v.instance);
}

Picture Renderer::render(int frame, double time, const std::function<void(double)> &progress,
                         std::optional<PixelRect> region) {
  auto start = std::chrono::steady_clock::now();
  const Scene &scene = host_.scene();
  const RenderSettings &rs = scene.render;
  if (rs.width <= 0 || rs.height <= 0)
    throw std::runtime_error("the picture size must be positive");
  // Without a region the area is the whole frame. The far edges are exclusive, so x1 may equal the
  // frame width.
  const PixelRect area = region.value_or(PixelRect{0, 0, rs.width, rs.height});
  if (area.empty() || area.x0 < 0 || area.y0 < 0 || area.x1 > rs.width || area.y1 > rs.height)
    throw std::runtime_error("the region to render is empty or reaches outside the frame");

  // 1. The scene records and every volumetric at this time.
  host_.makeCurrent();
  syncSceneRecords(host_);
  for (const VolumetricBinding &v : volumetrics_)
    if (v.handler->rend && v.handler->rend->newTime)
      if (LWError err = v.handler->rend->newTime(v.instance, frame, time))
        throw std::runtime_error(std::string("volumetric newTime: ") + err);
  CameraRays camera(scene.camera, time, rs.width, rs.height);
  int samples = std::max(rs.samples, 1);
  tracer_.prepareFrame(time, camera.frustum(), samples);

  // What camera rays see where nothing covers them: nothing when the picture carries alpha
  // (a compositor puts it over the plate), else the plate, or the environment or backdrop
  // colour that every other ray sees too.
  const bool alpha = rs.alpha;
  const Picture plate = !alpha && scene.backdropPlate.width > 0
                            ? fitPlateToFrame(scene.backdropPlate, rs.width, rs.height)
                            : Picture();

  // 2. Tiles of the region, taken in order by whichever thread is free.
  const auto traceStart = std::chrono::steady_clock::now();
  Picture picture(area.width(), area.height(), alpha);
  picture.frameWidth = rs.width;
  picture.frameHeight = rs.height;
  picture.originX = area.x0;
  picture.originY = area.y0;
  picture.frame = frame;
  const unsigned passes = rs.passes;
  // Rounding up keeps a partial tile at the right and bottom: a width of 100 gives (100 + 15) / 16
  // = 7 tiles, the last one 4 pixels wide.
  int tilesX = (area.width() + kTile - 1) / kTile, tilesY = (area.height() + kTile - 1) / kTile;
  int tileCount = tilesX * tilesY;
  std::atomic<int> next{0}, done{0};
  std::mutex countsLock;
  RayCounts counts;
  // Threads beyond the number of tiles would find nothing to do, so a one-tile region runs on the
  // calling thread alone.
  int threads = std::min(resolveThreadCount(rs.threads), tileCount);
  if (!pool_ || pool_->size() != threads) {
    // The old pool goes first, which joins its threads before the new ones start.
    pool_.reset();
    pool_ = std::make_unique<WorkerPool>(threads);
    scratch_ = std::vector<RayScratch>(size_t(threads));
  }
  // The passes' channels, several times the colour's memory, made and cleared on every
  // thread at once.
  const std::vector<std::string> passNames = passChannelNames(passes);
  // Sized before the workers start, so each only assigns elements of its own: with 4 threads
  // worker 1 fills channels 1, 5, 9 and so on.
  picture.passes.resize(passNames.size());
  if (passes)
    pool_->run([&](int worker) {
      for (size_t c = size_t(worker); c < passNames.size(); c += size_t(threads))
        picture.passes[c] = {passNames[c], std::vector<float>(picture.pixels.size() / 3)};
    });
  pool_->run([&](int worker) {
    try {
      RayThread rt(tracer_, scratch_[size_t(worker)]);
      // With render passes, each camera ray records what it meets first here.
      PassSample passSample;
      PixelPasses pixelPasses(picture, passes);
      if (passes) rt.setPassSample(&passSample);
      for (int tile; (tile = next.fetch_add(1)) < tileCount;) {
        // Tiles count row by row: with 7 tiles across, tile 9 is column 2, row 1, so it starts 32
        // pixels right of and 16 below the area's corner.
        int x0 = area.x0 + (tile % tilesX) * kTile, y0 = area.y0 + (tile / tilesX) * kTile;
        int x1 = std::min(x0 + kTile, area.x1), y1 = std::min(y0 + kTile, area.y1);
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            Vec3 sum;
            double coverage = 0;
            const Vec3 backdrop = plate.width > 0 ? plate.at(x, y) : Vec3{};
            const Vec3 *seen = alpha || plate.width > 0 ? &backdrop : nullptr;
            for (int k = 0; k < samples; ++k) {
              double sx, sy, c = 0;
              pixelSampleOffset(x, y, k, samples, sx, sy);
              if (passes) passSample = PassSample();
              sum += tracer_.traceCamera(camera.origin(), camera.direction(x + sx, y + sy), seen,
                                         alpha ? &c : nullptr);
              coverage += c;
              if (passes) pixelPasses.add(passSample, sx, sy);
            }
            picture.set(x - area.x0, y - area.y0, sum / double(samples));
            if (alpha) picture.setAlpha(x - area.x0, y - area.y0, coverage / double(samples));
            if (passes) pixelPasses.store(x - area.x0, y - area.y0, samples);
          }
        int d = done.fetch_add(1) + 1;
        // Worker 0 is the thread that called render(), so the callback needs no lock of its own;
        // tiles finished by others show up in its next call.
        if (worker == 0 && progress) progress(double(d) / tileCount);
      }
      std::lock_guard<std::mutex> hold(countsLock);
      counts += rt.counts();
    } catch (...) {
      // A tile another thread has already begun is still finished; the rethrow lets the pool pass
      // the exception on to the caller of render().
      next = tileCount;  // the other threads stop taking tiles
      throw;
    }
  });
  if (progress) progress(1.0);

  stats_.counts = counts;
  const uint64_t rays = counts.rays();
  const auto end = std::chrono::steady_clock::now();
  stats_.prepareSeconds = std::chrono::duration<double>(traceStart - start).count();
  // Tracing time also covers starting the pool and clearing the pass channels, since its clock
  // starts before them.
  stats_.traceSeconds = std::chrono::duration<double>(end - traceStart).count();
  stats_.rays = rays;
  stats_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return picture;
}

}  // namespace horizel::host

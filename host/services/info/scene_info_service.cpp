#include "host/services/info/scene_info_service.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "host/core/host_state.h"
#include "host/services/info/fog_info_service.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

// The record answered for "LW Scene Info 3", with the texts it points to.
struct SceneInfoRecord : HostPart {
  LWSceneInfo info{};
  std::string name, filename;
  bool synced = false;
};

// The record lives in the host; the first lookup fills it, later frames refresh it.
void *resolveSceneInfo() {
  HostState *host = HostState::current();
  if (!host) return nullptr;
  auto &record = host->part<SceneInfoRecord>();
  if (!record.synced) syncSceneInfo(*host);
  return &record.info;
}

}  // namespace

void syncSceneInfo(HostState &host) {
  auto &record = host.part<SceneInfoRecord>();
  const Scene &scene = host.scene();
  const RenderSettings &render = scene.render;
  record.filename = scene.filename;
  record.name = scene.filename.empty() ? std::string("Built-in scene")
                                       : std::filesystem::path(scene.filename).stem().string();
  LWSceneInfo &info = record.info;
  info.name = record.name.c_str();
  info.filename = record.filename.empty() ? nullptr : record.filename.c_str();
  info.renderOpts = render.renderOpts();
  // A scene's time beyond the frame numbers is refused once the render is planned, after the
  // volumetrics have read this record: until then it reads as frame 0.
  const double frame = std::round(render.time * render.fps);
  info.frameStart = info.frameEnd =
      frame >= double(INT_MIN) && frame <= double(INT_MAX) ? static_cast<LWFrame>(frame) : 0;
  info.framesPerSecond = render.fps;
  info.frameWidth = render.width;
  info.frameHeight = render.height;
  info.minSamplesPerPixel = info.maxSamplesPerPixel = render.samples;
  info.rayDepth = render.rayDepth;
  record.synced = true;
}

void syncSceneRecords(HostState &host) {
  syncSceneInfo(host);
  syncFogInfo(host);
}

void registerSceneInfoService(ServiceRegistry &registry) {
  registry.addResolver(LWSCENEINFO_GLOBAL, resolveSceneInfo);
}

}  // namespace horizel::host

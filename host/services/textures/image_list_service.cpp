// "LW Image List 3": the scene's images through the current host's ImageStore.
#include <cstring>
#include <optional>

#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"
#include "host/states/load_state.h"
#include "host/textures/images.h"
#include "host/textures/texture_store.h"

namespace horizel::host {

namespace {

LWImageID imgFirst() {
  return guarded<LWImageID>(nullptr, [] { return toId(imageStore().first()); });
}

LWImageID imgNext(LWImageID image) {
  return guarded<LWImageID>(nullptr, [&] { return toId(imageStore().next(fromId(image))); });
}

LWImageID imgLoad(const char *filename) {
  return guarded<LWImageID>(nullptr, [&]() -> LWImageID {
    if (!filename || !*filename) return nullptr;
    return toId(imageStore().load(filename));
  });
}

const char *imgName(LWImageID image) {
  return guarded<const char *>(
      nullptr, [&]() -> const char * { return image ? fromId(image)->name().c_str() : nullptr; });
}

const char *imgFilename(LWImageID image, LWFrame) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    if (!image || fromId(image)->file().empty()) return nullptr;
    return fromId(image)->file().c_str();
  });
}

int imgIsColor(LWImageID image) {
  return image ? 1 : 0;
}

// The pyramid is built when the image is loaded, so there is nothing left to prepare.
void imgNeedAA(LWImageID) {}

void imgSize(LWImageID image, int *width, int *height) {
  guardedVoid([&] {
    int w = image ? fromId(image)->width() : 0;
    int h = image ? fromId(image)->height() : 0;
    if (width) *width = w;
    if (height) *height = h;
  });
}

void imgRGB(LWImageID image, int x, int y, LWDVector rgb) {
  guardedVoid([&] {
    if (!rgb) return;
    Vec3 c = image ? fromId(image)->pixel(x, y) : Vec3{};
    c.store(rgb);
  });
}

// Per-ray path: reads the immutable pyramid only. The spot is measured in units of the
// image's larger side, so one pixel of it is 1 / max(width, height).
void imgRGBSpot(LWImageID image, double x, double y, double spotSize, int blend, LWDVector rgb) {
  guardedVoid([&] {
    if (!rgb) return;
    if (!image) {
      Vec3{}.store(rgb);
      return;
    }
    const Image &img = *fromId(image);
    double pixels = spotSize * std::max(img.width(), img.height());
    img.spot(x, y, pixels / img.width(), pixels / img.height(), blend != 0, false).store(rgb);
  });
}

// Removes the image from the list unless a texture layer or a light still shows it.
void imgClear(LWImageID image) {
  guardedVoid([&] {
    Image *img = fromId(image);
    if (!imageStore().has(img) || textureStore().usesImage(img)) return;
    for (const Light &light : HostState::current()->scene().lights)
      if (light.projImage == image) return;
    imageStore().remove(img);
  });
}

// Null is also "no image", and a save returns nothing: a failure part way is recorded in the
// state, whose owner then knows the data is incomplete.
LWImageID imgSceneLoad(const LWLoadState *state) {
  std::optional<LWImageID> image = guarded<std::optional<LWImageID>>(
      std::nullopt,
      [&]() -> std::optional<LWImageID> { return state ? toId(loadImageRef(state)) : nullptr; });
  if (!image) LoadState::markIncomplete(state);
  return image.value_or(nullptr);
}

void imgSceneSave(const LWSaveState *state, LWImageID image) {
  const bool done = guarded(false, [&] {
    if (state) saveImageRef(state, fromId(image));
    return true;
  });
  if (!done) SaveState::markIncomplete(state);
}

LWImageList imageList = {imgFirst,   imgNext,      imgLoad,     imgName, imgFilename,
                         imgIsColor, imgNeedAA,    imgSize,     imgRGB,  imgRGBSpot,
                         imgClear,   imgSceneLoad, imgSceneSave};

}  // namespace

void registerImageListService(ServiceRegistry &registry) {
  registry.add(LWIMAGELIST_GLOBAL, &imageList);
}

}  // namespace horizel::host

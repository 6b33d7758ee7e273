// "Texture Functions 3": textures, their layers and texture parameter contexts through the
// current host's TextureStore.
#include <cmath>

#include "host/core/c_guard.h"
#include "host/services/standard_services.h"
#include "host/states/load_state.h"
#include "host/textures/texture_store.h"

namespace horizel::host {

namespace {

LWTxtrContextID txContextCreate(LWTxtrParamFuncs funcs) {
  return guarded<LWTxtrContextID>(nullptr,
                                  [&] { return toId(textureStore().createContext(funcs)); });
}

void txContextDestroy(LWTxtrContextID context) {
  guardedVoid([&] { textureStore().destroyContext(fromId(context)); });
}

// The store is asked whether it knows the context before the pointer is dereferenced, so an ID it
// does not hold is ignored.
void txContextAddParam(LWTxtrContextID context, LWTxtrParamDesc param) {
  guardedVoid([&] {
    if (textureStore().hasContext(fromId(context))) fromId(context)->addInput(param);
  });
}

LWTextureID txCreate(int returnType, const char *name, LWTxtrContextID context, void *userData) {
  return guarded<LWTextureID>(nullptr, [&] {
    return toId(textureStore().create(returnType, name ? name : "", fromId(context), userData));
  });
}

void txDestroy(LWTextureID texture) {
  guardedVoid([&] { textureStore().destroy(fromId(texture)); });
}

// Does nothing when either texture is null, and the caller gets no sign of it.
void txCopy(LWTextureID to, LWTextureID from) {
  guardedVoid([&] {
    if (to && from) fromId(to)->copyFrom(*fromId(from));
  });
}

void txNewTime(LWTextureID texture, LWTime time, LWFrame frame) {
  guardedVoid([&] {
    if (texture) fromId(texture)->newTime(time, frame);
  });
}

void txCleanup(LWTextureID texture) {
  guardedVoid([&] {
    if (texture) fromId(texture)->cleanup();
  });
}

// Neither returns a result, so a failure part way is recorded in the state, whose owner
// then knows the data is incomplete.
void txLoad(LWTextureID texture, const LWLoadState *state) {
  // `done` stays false only when the body fails before its last line. A null texture or state
  // counts as done, so the state marked below is not null.
  const bool done = guarded(false, [&] {
    if (texture && state) fromId(texture)->load(state);
    return true;
  });
  if (!done) LoadState::markIncomplete(state);
}

void txSave(LWTextureID texture, const LWSaveState *state) {
  // Works like txLoad: the true at the end is reached only when the save came through, and
  // otherwise the state is marked.
  const bool done = guarded(false, [&] {
    if (texture && state) fromId(texture)->save(state);
    return true;
  });
  if (!done) SaveState::markIncomplete(state);
}

// Per-ray path: reads the texture only.
double txEvaluate(LWTextureID texture, LWMicropol *mp, double *value) {
  return guarded<double>(0.0, [&]() -> double {
    // Without a texture or a micropolygon the result is 0.0 and `value` is not written, so the
    // caller must not read it expecting a fresh result.
    if (!texture || !mp) return 0.0;
    return fromId(texture)->evaluate(*mp, value);
  });
}

void txSetEnvGroup(LWTextureID texture, LWChanGroupID group) {
  guardedVoid([&] {
    if (texture) fromId(texture)->setEnvGroup(fromId(group));
  });
}

// Asking for the layer after null gives the first one, so this and txNextLayer share one walk.
LWTLayerID txFirstLayer(LWTextureID texture) {
  return guarded<LWTLayerID>(nullptr, [&]() -> LWTLayerID {
    return texture ? toId(fromId(texture)->nextLayer(nullptr)) : nullptr;
  });
}

LWTLayerID txNextLayer(LWTextureID texture, LWTLayerID layer) {
  return guarded<LWTLayerID>(nullptr, [&]() -> LWTLayerID {
    // A null layer must end the walk here. Passed on, it would mean "start at the first layer",
    // and a loop that ran past the end would begin again.
    return texture && layer ? toId(fromId(texture)->nextLayer(fromId(layer))) : nullptr;
  });
}

LWTLayerID txLayerAdd(LWTextureID texture, int layerType) {
  return guarded<LWTLayerID>(nullptr, [&]() -> LWTLayerID {
    return texture ? toId(fromId(texture)->addLayer(layerType)) : nullptr;
  });
}

// Returns -1 both for a null layer and for a failure.
int txLayerType(LWTLayerID layer) {
  return guarded<int>(-1, [&]() -> int { return layer ? fromId(layer)->type : -1; });
}

LWChanGroupID txLayerEnvGroup(LWTLayerID layer) {
  return guarded<LWChanGroupID>(
      nullptr, [&]() -> LWChanGroupID { return layer ? toId(fromId(layer)->group) : nullptr; });
}

// `value` must point to three consecutive doubles.
Vec3 readVec3(const void *value) {
  return Vec3{static_cast<const double *>(value)};
}

// The tag decides how `value` is read: a double for opacity and the two values, an int for blend,
// invert and axis, an LWImageID for the image, and three doubles for colours, center, size and
// rotation. A null argument, an unknown tag or a refused value returns 0.
int txSetParam(LWTLayerID layer, int tag, void *value) {
  return guarded<int>(0, [&]() -> int {
    if (!layer || !value) return 0;
    TextureLayer &l = *fromId(layer);
    switch (tag) {
      case LWTXTAG_OPACITY: {
        double v = *static_cast<double *>(value);
        // Tested before the keys are cleared, so a refused NaN leaves the existing opacity curve
        // in place.
        if (std::isnan(v)) return 0;
        // Opacity is an envelope, so setting a plain number replaces the whole curve. Keys at 0
        // and 2 followed by a set of 0.5 leave one key at time 0 with the value 0.5.
        l.opacity->clearKeys();
        l.opacity->addKey(0.0, v);
        return 1;
      }
      case LWTXTAG_BLEND: {
        int mode = *static_cast<int *>(value);
        // Relies on the blend modes being consecutive numbers from LWTXBLEND_NORMAL to
        // LWTXBLEND_MULTIPLY, both included.
        if (mode < LWTXBLEND_NORMAL || mode > LWTXBLEND_MULTIPLY) return 0;
        l.blend = mode;
        return 1;
      }
      case LWTXTAG_INVERT:
        // Any number but zero turns inversion on, and txGetParam reports it as 1: a 5 set here
        // reads back as 1.
        l.invert = *static_cast<int *>(value) != 0;
        return 1;
      case LWTXTAG_IMAGE:
        // `value` points to the image ID and is not the ID itself. The layer keeps a pointer to
        // the image, and the image list will not clear an image that a texture layer still uses.
        l.image = fromId(*static_cast<LWImageID *>(value));
        return 1;
      case LWTXTAG_COLOR:
        l.color = readVec3(value);
        return 1;
      case LWTXTAG_COLOR2:
        l.color2 = readVec3(value);
        return 1;
      case LWTXTAG_VALUE:
        l.value = *static_cast<double *>(value);
        return 1;
      case LWTXTAG_VALUE2:
        l.value2 = *static_cast<double *>(value);
        return 1;
      case LWTXTAG_AXIS: {
        int axis = *static_cast<int *>(value);
        // Only 0, 1 and 2 are axes. A 3 or a -1 returns 0 and the layer keeps its axis.
        if (axis < 0 || axis > 2) return 0;
        l.axis = axis;
        return 1;
      }
      case LWTXTAG_CENTER:
        l.center = readVec3(value);
        return 1;
      case LWTXTAG_SIZE:
        l.size = readVec3(value);
        return 1;
      case LWTXTAG_ROTATION:
        // Unlike the other vectors, rotation goes through a method of the layer. Assigning the
        // field directly would bypass whatever else that method does.
        l.setRotation(readVec3(value));
        return 1;
      default:
        return 0;
    }
  });
}

void writeVec3(Vec3 v, void *value) {
  v.store(static_cast<double *>(value));
}

// Uses the same type for each tag as txSetParam, so the caller must supply storage to match, with
// room for three doubles where the tag is a vector. An unknown tag returns 0 and writes nothing.
int txGetParam(LWTLayerID layer, int tag, void *value) {
  return guarded<int>(0, [&]() -> int {
    if (!layer || !value) return 0;
    const TextureLayer &l = *fromId(layer);
    switch (tag) {
      // Reads the curve at the owning texture's time, so an animated opacity gives one sample.
      // Setting that number back would flatten the curve to a single key.
      case LWTXTAG_OPACITY:
        *static_cast<double *>(value) = l.opacity->evaluate(l.owner->time());
        return 1;
      case LWTXTAG_BLEND:
        *static_cast<int *>(value) = l.blend;
        return 1;
      case LWTXTAG_INVERT:
        *static_cast<int *>(value) = l.invert ? 1 : 0;
        return 1;
      case LWTXTAG_IMAGE:
        *static_cast<LWImageID *>(value) = toId(l.image);
        return 1;
      case LWTXTAG_COLOR:
        writeVec3(l.color, value);
        return 1;
      case LWTXTAG_COLOR2:
        writeVec3(l.color2, value);
        return 1;
      case LWTXTAG_VALUE:
        *static_cast<double *>(value) = l.value;
        return 1;
      case LWTXTAG_VALUE2:
        *static_cast<double *>(value) = l.value2;
        return 1;
      case LWTXTAG_AXIS:
        *static_cast<int *>(value) = l.axis;
        return 1;
      case LWTXTAG_CENTER:
        writeVec3(l.center, value);
        return 1;
      case LWTXTAG_SIZE:
        writeVec3(l.size, value);
        return 1;
      case LWTXTAG_ROTATION:
        writeVec3(l.rotation, value);
        return 1;
      default:
        return 0;
    }
  });
}

// Filled by position, so the order must follow the fields of LWTextureFuncs.
LWTextureFuncs textureFuncs = {
    txContextCreate, txContextDestroy, txContextAddParam, txCreate,    txDestroy,
    txCopy,          txNewTime,        txCleanup,         txLoad,      txSave,
    txEvaluate,      txSetEnvGroup,    txFirstLayer,      txNextLayer, txLayerAdd,
    txLayerType,     txLayerEnvGroup,  txSetParam,        txGetParam,
};

}  // namespace

void registerTextureService(ServiceRegistry &registry) {
  registry.add(LWTEXTUREFUNCS_GLOBAL, &textureFuncs);
}

}  // namespace horizel::host

// "LWVParmFuncs 2": variant parameters through the current host's VParmStore.
#include <cstring>

#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"
#include "host/states/load_state.h"
#include "host/textures/vparm.h"

namespace horizel::host {

namespace {

LWVParmID vpCreate(int valueType, int textureType) {
  return guarded<LWVParmID>(nullptr,
                            [&] { return toId(vparmStore().create(valueType, textureType)); });
}

void vpDestroy(LWVParmID parm) {
  guardedVoid([&] { vparmStore().destroy(fromId(parm)); });
}

// The plug-in's name is not kept: the host shows no parameter's owner.
int vpSetup(LWVParmID parm, const char *channelName, LWChanGroupID group, LWTxtrContextID context,
            LWVParmEventFunc *eventFunc, const char * /*pluginName*/, void *userData) {
  return guarded(0, [&] {
    if (!parm) return 0;
    fromId(parm)->setup(channelName, fromId(group), fromId(context), eventFunc, userData);
    return 1;
  });
}

// A read or write that failed inside the host's state fails the call, though the state's own
// primitives could not report it.
LWError vpLoad(LWVParmID parm, const LWLoadState *state) {
  return guarded<LWError>("cannot read the parameter", [&]() -> LWError {
    if (!parm || !state) return "no parameter or no load state";
    const bool read = fromId(parm)->load(state);
    if (LoadState::incomplete(state)) return "cannot read the parameter";
    return read ? nullptr : "unreadable parameter data";
  });
}

LWError vpSave(LWVParmID parm, const LWSaveState *state) {
  return guarded<LWError>("cannot write the parameter", [&]() -> LWError {
    if (!parm || !state) return "no parameter or no save state";
    fromId(parm)->save(state);
    return SaveState::incomplete(state) ? "cannot write the parameter" : nullptr;
  });
}

// Per-ray path: reads the parameter, its envelopes and its texture only.
// Envelopes and textures: out of line, so that the common case below sets up no frame.
[[gnu::noinline]] double evaluatedValue(LWVParmID parm, LWTime time, LWMicropol *mp,
                                        double *result) {
  return guarded<double>(0.0, [&]() -> double {
    double v[3] = {0, 0, 0};
    fromId(parm)->value(time, mp, v);
    if (result)
      for (int c = 0; c < fromId(parm)->components(); ++c) result[c] = v[c];
    return v[0];
  });
}

double vpGetVal(LWVParmID parm, LWTime time, LWMicropol *mp, double *result) {
  if (!parm) return 0.0;
  // Most channels hold one value: asked at every shading point, answered without evaluating.
  const double *v = fromId(parm)->constantValue();
  if (!v) return evaluatedValue(parm, time, mp, result);
  if (result) {
    result[0] = v[0];
    if (fromId(parm)->components() == 3) {
      result[1] = v[1];
      result[2] = v[2];
    }
  }
  return v[0];
}

int vpSetVal(LWVParmID parm, const double *value) {
  return guarded<int>(0, [&]() -> int {
    if (!parm || !value) return 0;
    fromId(parm)->setStatic(value);
    return 1;
  });
}

int vpGetState(LWVParmID parm) {
  return guarded<int>(0, [&]() -> int { return parm ? fromId(parm)->state() : 0; });
}

void vpSetState(LWVParmID parm, int state) {
  guardedVoid([&] {
    if (parm) fromId(parm)->setState(state);
  });
}

void vpGetEnv(LWVParmID parm, LWEnvelopeID envelopes[3]) {
  guardedVoid([&] {
    if (!envelopes) return;
    for (int c = 0; c < 3; ++c) envelopes[c] = parm ? toId(fromId(parm)->envelope(c)) : nullptr;
  });
}

LWTextureID vpGetTex(LWVParmID parm) {
  return guarded<LWTextureID>(
      nullptr, [&]() -> LWTextureID { return parm ? toId(fromId(parm)->texture()) : nullptr; });
}

// Per-ray path: clears the record; a scene that names a shading object puts it in objID.
// The object search compares names only and allocates nothing.
void vpInitMP(LWMicropol *mp) {
  guardedVoid([&] {
    if (!mp) return;
    std::memset(mp, 0, sizeof *mp);
    HostState *host = HostState::current();
    if (!host) return;
    const Scene &scene = host->scene();
    if (scene.shadingObject.empty()) return;
    for (size_t i = 0; i < scene.objects.size(); ++i)
      if (scene.objects[i].name == scene.shadingObject) {
        mp->objID = objectId(i);
        return;
      }
  });
}

int vpCopy(LWVParmID to, LWVParmID from) {
  return guarded(0, [&] {
    if (!to || !from) return 0;
    fromId(to)->copyFrom(*fromId(from));
    return 1;
  });
}

LWVParmFuncs vparmFuncs = {vpCreate,   vpDestroy,  vpSetup,  vpLoad,   vpSave,   vpGetVal, vpSetVal,
                           vpGetState, vpSetState, vpGetEnv, vpGetTex, vpInitMP, vpCopy};

}  // namespace

void registerVParmService(ServiceRegistry &registry) {
  registry.add(LWVPARMFUNCS_GLOBAL, &vparmFuncs);
}

}  // namespace horizel::host

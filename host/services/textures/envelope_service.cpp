// "Animation Envelopes": C functions over the current host's EnvelopeStore.
#include <string>

#include "host/animation/envelopes.h"
#include "host/core/c_guard.h"
#include "host/services/standard_services.h"
#include "host/states/load_state.h"

namespace horizel::host {

namespace {

// A null name is stored as an empty one, since a string cannot be built from a null pointer.
LWEnvelopeID envCreate(LWChanGroupID group, const char *name, int type) {
  return guarded<LWEnvelopeID>(
      nullptr, [&] { return toId(envelopeStore().create(fromId(group), name ? name : "", type)); });
}

void envDestroy(LWEnvelopeID env) {
  guardedVoid([&] { envelopeStore().destroy(fromId(env)); });
}

LWChanGroupID envCreateGroup(LWChanGroupID parent, const char *name) {
  return guarded<LWChanGroupID>(
      nullptr, [&] { return toId(envelopeStore().createGroup(fromId(parent), name ? name : "")); });
}

void envDestroyGroup(LWChanGroupID group) {
  guardedVoid([&] { envelopeStore().destroyGroup(fromId(group)); });
}

// Returns 1 once the keys are copied, and 0 when either envelope is null or the copy fails.
int envCopy(LWEnvelopeID to, LWEnvelopeID from) {
  return guarded(0, [&] {
    if (!to || !from) return 0;
    fromId(to)->copyKeysFrom(*fromId(from));
    return 1;
  });
}

// A read or write that failed inside the host's state fails the call, though the state's own
// primitives could not report it.
int envLoad(LWEnvelopeID env, const LWLoadState *state) {
  // The order of the tests matters: the null checks come before the dereference, and the state is
  // asked about failures only after the load has had its chance to cause one.
  return guarded(0, [&] {
    return env && state && fromId(env)->load(state) && !LoadState::incomplete(state) ? 1 : 0;
  });
}

int envSave(LWEnvelopeID env, const LWSaveState *state) {
  return guarded(0, [&] {
    if (!env || !state) return 0;
    // The result comes from the state alone, so it must be queried after the save and not before.
    fromId(env)->save(state);
    return SaveState::incomplete(state) ? 0 : 1;
  });
}

// Per-ray path: reads the envelope only.
double envEvaluate(LWEnvelopeID env, LWTime time) {
  return guarded<double>(0.0, [&]() -> double { return env ? fromId(env)->evaluate(time) : 0.0; });
}

LWEnvKeyID envCreateKey(LWEnvelopeID env, LWTime time, double value) {
  return guarded<LWEnvKeyID>(nullptr, [&]() -> LWEnvKeyID {
    if (!env) return nullptr;
    return reinterpret_cast<LWEnvKeyID>(fromId(env)->addKey(time, value));
  });
}

// A key ID is the address of its EnvelopeKey, and null stays null. envNextKey relies on that: a
// null key starts the walk at the first key.
EnvelopeKey *keyOf(LWEnvKeyID key) {
  return reinterpret_cast<EnvelopeKey *>(key);
}

void envDestroyKey(LWEnvelopeID env, LWEnvKeyID key) {
  guardedVoid([&] {
    if (env) fromId(env)->removeKey(keyOf(key));
  });
}

LWEnvKeyID envFindKey(LWEnvelopeID env, LWTime time) {
  return guarded<LWEnvKeyID>(nullptr, [&]() -> LWEnvKeyID {
    return env ? reinterpret_cast<LWEnvKeyID>(fromId(env)->findKey(time)) : nullptr;
  });
}

LWEnvKeyID envNextKey(LWEnvelopeID env, LWEnvKeyID key) {
  return guarded<LWEnvKeyID>(nullptr, [&]() -> LWEnvKeyID {
    return env ? reinterpret_cast<LWEnvKeyID>(fromId(env)->nextKey(keyOf(key))) : nullptr;
  });
}

// A key belongs to the envelope when the envelope's own walk reaches it.
bool ownsKey(Envelope *env, EnvelopeKey *key) {
  // Compares addresses only and never reads the candidate, so a key of another envelope is turned
  // down without being dereferenced. The cost grows with the number of keys.
  for (EnvelopeKey *k = env->nextKey(nullptr); k; k = env->nextKey(k))
    if (k == key) return true;
  return false;
}

// The field decides what `value` must point to: a double for the value and the time, an int for
// the shape. An unknown field or a key the envelope does not own returns 0 and leaves the caller's
// storage as it was.
int envKeyGet(LWEnvelopeID env, LWEnvKeyID key, int field, void *value) {
  return guarded<int>(0, [&]() -> int {
    if (!env || !key || !value || !ownsKey(fromId(env), keyOf(key))) return 0;
    const EnvelopeKey &k = *keyOf(key);
    switch (field) {
      case LWKEY_VALUE:
        *static_cast<double *>(value) = k.value;
        return 1;
      case LWKEY_TIME:
        *static_cast<double *>(value) = k.time;
        return 1;
      case LWKEY_SHAPE:
        *static_cast<int *>(value) = k.shape;
        return 1;
      default:
        return 0;
    }
  });
}

int envKeySet(LWEnvelopeID env, LWEnvKeyID key, int field, void *value) {
  return guarded<int>(0, [&]() -> int {
    // The ownership test has to precede the dereference below, because the key ID arrives as a
    // bare pointer.
    if (!env || !key || !value || !ownsKey(fromId(env), keyOf(key))) return 0;
    EnvelopeKey &k = *keyOf(key);
    switch (field) {
      case LWKEY_VALUE:
        k.value = *static_cast<double *>(value);
        return 1;
      case LWKEY_TIME:
        k.time = *static_cast<double *>(value);
        // A new time can move the key past its neighbours, so the keys are sorted again. With keys
        // at 0, 1 and 2, moving the first to 1.5 makes the order 1, 1.5, 2.
        fromId(env)->sortKeys();
        return 1;
      case LWKEY_SHAPE: {
        int shape = *static_cast<int *>(value);
        // Both ends of the range are accepted. A shape outside it returns 0 before the key is
        // changed.
        if (shape < LWSHAPE_LINEAR || shape > LWSHAPE_SMOOTH) return 0;
        k.shape = shape;
        return 1;
      }
      default:
        return 0;
    }
  });
}

// Filled by position, so a function added or moved here must match the field order of
// LWEnvelopeFuncs.
LWEnvelopeFuncs envelopeFuncs = {
    envCreate,   envDestroy,   envCreateGroup, envDestroyGroup, envCopy,    envLoad,   envSave,
    envEvaluate, envCreateKey, envDestroyKey,  envFindKey,      envNextKey, envKeyGet, envKeySet,
};

}  // namespace

void registerEnvelopeService(ServiceRegistry &registry) {
  registry.add(LWENVELOPEFUNCS_GLOBAL, &envelopeFuncs);
}

}  // namespace horizel::host

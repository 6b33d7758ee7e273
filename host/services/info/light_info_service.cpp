// "LW Light Info 3" over the current host's scene. These functions run on render threads for
// every shaded point: they only read the scene and allocate nothing. An unknown light has
// type -1, no colour, no shadows and a zero cone.
#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

// Inlined into every service function: modules ask several of them per light per hit.
[[gnu::always_inline]] inline const Scene *currentScene() {
  HostState *host = HostState::current();
  return host ? &host->scene() : nullptr;
}

[[gnu::always_inline]] inline const Light *lightOf(LWItemID id) {
  const Scene *scene = currentScene();
  return scene ? findLight(*scene, id) : nullptr;
}

void store(Vec3 value, LWDVector out) {
  if (out) value.store(out);
}

void ambient(LWTime time, LWDVector color) {
  guardedVoid([&] {
    const Scene *scene = currentScene();
    store(scene ? scene->ambientColor.at(time) * scene->ambientIntensity.at(time) : Vec3{}, color);
  });
}

int type(LWItemID id) {
  return guarded<int>(-1, [&]() -> int {
    const Light *light = lightOf(id);
    return light ? light->type : -1;
  });
}

void color(LWItemID id, LWTime time, LWDVector out) {
  guardedVoid([&] {
    const Light *light = lightOf(id);
    store(light ? light->color.at(time) * light->intensity.at(time) : Vec3{}, out);
  });
}

int shadowType(LWItemID id) {
  return guarded<int>(LWLSHAD_OFF, [&]() -> int {
    const Light *light = lightOf(id);
    return light ? light->shadowType : LWLSHAD_OFF;
  });
}

void shadowColor(LWItemID id, LWTime time, LWDVector out) {
  guardedVoid([&] {
    const Light *light = lightOf(id);
    store(light ? light->shadowColor.at(time) : Vec3{}, out);
  });
}

unsigned int flags(LWItemID id) {
  return guarded<unsigned int>(0u, [&]() -> unsigned int {
    const Light *light = lightOf(id);
    return light ? light->flags : 0u;
  });
}

int falloff(LWItemID id) {
  return guarded<int>(LWLFALL_OFF, [&]() -> int {
    const Light *light = lightOf(id);
    return light ? light->falloff : LWLFALL_OFF;
  });
}

double range(LWItemID id, LWTime time) {
  return guarded<double>(0.0, [&]() -> double {
    const Light *light = lightOf(id);
    return light ? light->range.at(time) : 0.0;
  });
}

void coneAngles(LWItemID id, LWTime time, double *radius, double *edge) {
  guardedVoid([&] {
    const Light *light = lightOf(id);
    if (radius) *radius = light ? radians(light->coneDegrees.at(time)) : 0.0;
    if (edge) *edge = light ? radians(light->edgeDegrees.at(time)) : 0.0;
  });
}

LWImageID projImage(LWItemID id) {
  return guarded<LWImageID>(nullptr, [&]() -> LWImageID {
    const Light *light = lightOf(id);
    return light ? light->projImage : nullptr;
  });
}

LWLightInfo lightInfo = {ambient, type,    color, shadowType, shadowColor,
                         flags,   falloff, range, coneAngles, projImage};

}  // namespace

void registerLightInfoService(ServiceRegistry &registry) {
  registry.add(LWLIGHTINFO_GLOBAL, &lightInfo);
}

}  // namespace horizel::host

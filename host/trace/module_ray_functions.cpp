#include "host/trace/module_ray_functions.h"

#include <cmath>

#include "host/core/c_guard.h"
#include "host/environment/environment.h"
#include "host/trace/ray_tracer.h"

namespace horizel::host::moduleRays {

namespace {

// rayTrace and rayShade: one level deeper on the calling thread.
double traceForModule(const LWDVector position, const LWDVector direction, LWDVector color,
                      bool volumetrics) {
  color[0] = color[1] = color[2] = 0;
  return guarded(-1.0, [&] {
    RayThread *rt = RayThread::current();
    if (!rt) return -1.0;
    Vec3 c;
    const double d =
        rt->tracer().traceForModule(*rt, Vec3(position), Vec3(direction), volumetrics, c);
    c.store(color);
    return d;
  });
}

}  // namespace

int illuminate(LWItemID light, const LWDVector position, LWDVector direction, LWDVector color) {
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    Vec3 dir(direction), c;
    int r = rt ? rt->tracer().illuminateOn(*rt, light, Vec3(position), dir, c) : 0;
    dir.store(direction);
    c.store(color);
    return r;
  });
}

double rayTrace(const LWDVector position, const LWDVector direction, LWDVector color) {
  return traceForModule(position, direction, color, true);
}

double rayShade(const LWDVector position, const LWDVector direction, LWDVector color) {
  return traceForModule(position, direction, color, false);
}

double rayCast(const LWDVector position, const LWDVector direction) {
  return guarded(-1.0, [&] {
    RayThread *rt = RayThread::current();
    return rt ? rt->tracer().castForModule(*rt, Vec3(position), Vec3(direction)) : -1.0;
  });
}

void addSample(void *ray, LWVolumeSample *sample) {
  guardedVoid([&] { static_cast<RayThread::Frame *>(ray)->samples.push_back(*sample); });
}

double getOpacity(void *, double, double opacity[3]) {
  opacity[0] = opacity[1] = opacity[2] = 0;
  return 0;
}

int environmentLight(const LWDVector position, const LWDVector normal, LWDVector occluded,
                     LWDVector unoccluded) {
  occluded[0] = occluded[1] = occluded[2] = 0;
  unoccluded[0] = unoccluded[1] = unoccluded[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    SkyLight light;
    if (!rt || !rt->tracer().environmentLightOn(*rt, Vec3(position), Vec3(normal), light)) return 0;
    light.occluded.store(occluded);
    light.unoccluded.store(unoccluded);
    return 1;
  });
}

int environmentRadiance(const LWDVector direction, double spread, LWDVector color) {
  color[0] = color[1] = color[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    if (!rt) return 0;
    const Environment *environment = rt->tracer().scene().environment.get();
    const Vec3 d(direction);
    if (!environment || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) ||
        d == Vec3{})
      return 0;
    // A spread that is not a number or below zero filters nothing.
    environment->radiance(d, spread > 0 ? spread : 0).store(color);
    return 1;
  });
}

int indirectLight(const LWDVector position, const LWDVector normal, LWDVector withObjects,
                  LWDVector withoutObjects) {
  withObjects[0] = withObjects[1] = withObjects[2] = 0;
  withoutObjects[0] = withoutObjects[1] = withoutObjects[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    Vec3 with, without;
    if (!rt || !rt->tracer().indirectLightOn(*rt, Vec3(position), Vec3(normal), with, without))
      return 0;
    with.store(withObjects);
    without.store(withoutObjects);
    return 1;
  });
}

int plate(const LWDVector position, LWDVector color) {
  color[0] = color[1] = color[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    Vec3 c;
    if (!rt || !rt->tracer().plateAt(Vec3(position), c)) return 0;
    c.store(color);
    return 1;
  });
}

void reportPass(void *ray, const HzPassSample *sample) {
  guardedVoid([&] {
    RayThread *rt = RayThread::current();
    if (rt && sample) rt->takePassReport(ray, *sample);
  });
}

}  // namespace horizel::host::moduleRays

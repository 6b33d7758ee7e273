/*
 * Carries the module's C calls to the tracer working on the calling thread: vectors are converted
 * on the way in, the question goes to that tracer, and the answer is stored back. Colour results
 * are mostly blacked out before the guarded body runs, so an early return or an exception still
 * leaves them defined. Sample and pass reports travel the other way, from a volumetric into the
 * ray being traced.
 */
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
  // Cleared before position and direction are read, so color must not share storage with either.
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
  // The host has no caustics: asked at every shading point, answered before anything else.
  if (light == LWITEM_CAUSTICS) {
    color[0] = color[1] = color[2] = 0;
    return 0;
  }
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    // direction is input as well as output: for LWITEM_RADIOSITY the tracer reads it as the
    // surface normal. Starting from the caller's vector also means that off a render thread it is
    // written back unchanged, with black.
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
  // Differs from rayTrace only in this flag, which leaves the volumetrics out.
  return traceForModule(position, direction, color, false);
}

double rayCast(const LWDVector position, const LWDVector direction) {
  return guarded(-1.0, [&] {
    RayThread *rt = RayThread::current();
    return rt ? rt->tracer().castForModule(*rt, Vec3(position), Vec3(direction)) : -1.0;
  });
}

void addSample(void *ray, LWVolumeSample *sample) {
  // The cast holds only for the pointer compositeVolumetrics put into the access record, the frame
  // of the ray on offer. Samples may arrive in any order, as they are sorted by distance before
  // compositing.
  guardedVoid([&] { static_cast<RayThread::Frame *>(ray)->samples.push_back(*sample); });
}

double getOpacity(void *, double, double opacity[3]) {
  opacity[0] = opacity[1] = opacity[2] = 0;
  return 0;
}

namespace {

// The light on a surface at `position` facing `normal`, as two colours that `find(rt, P, n,
// first, second)` works out on the calling thread's RayThread: 1, or 0 with both black when
// it finds none or off a render thread.
template <class Find>
int lightTwoWays(const LWDVector position, const LWDVector normal, LWDVector first,
                 LWDVector second, Find &&find) {
  first[0] = first[1] = first[2] = 0;
  second[0] = second[1] = second[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    Vec3 a, b;
    // a and b are stored only on success, so whatever find wrote before failing never reaches the
    // caller.
    if (!rt || !find(*rt, Vec3(position), Vec3(normal), a, b)) return 0;
    a.store(first);
    b.store(second);
    return 1;
  });
}

}  // namespace

int environmentLight(const LWDVector position, const LWDVector normal, LWDVector occluded,
                     LWDVector unoccluded) {
  return lightTwoWays(position, normal, occluded, unoccluded,
                      [](RayThread &rt, Vec3 P, Vec3 n, Vec3 &with, Vec3 &without) {
                        SkyLight light;
                        if (!rt.tracer().environmentLightOn(rt, P, n, light)) return false;
                        // light.surfaces is not passed on: environmentLightOn answers only in
                        // Backdrop mode, where skyLight sends out no bounce rays.
                        with = light.occluded;
                        without = light.unoccluded;
                        return true;
                      });
}

int environmentRadiance(const LWDVector direction, double spread, LWDVector color) {
  color[0] = color[1] = color[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    if (!rt) return 0;
    // A look-up rather than a trace: neither geometry nor volumetrics are consulted, and unlike
    // environmentLight it does not depend on the radiosity mode.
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
  return lightTwoWays(position, normal, withObjects, withoutObjects,
                      [](RayThread &rt, Vec3 P, Vec3 n, Vec3 &with, Vec3 &without) {
                        // Answers in every radiosity mode but Off, with or without an environment.
                        // The colour with objects includes the light of the surfaces that bounce
                        // rays meet; the one without is the unoccluded light alone.
                        return rt.tracer().indirectLightOn(rt, P, n, with, without);
                      });
}

int plate(const LWDVector position, LWDVector color) {
  color[0] = color[1] = color[2] = 0;
  return guarded(0, [&] {
    RayThread *rt = RayThread::current();
    Vec3 c;
    // plateAt reads a single pixel without filtering and clamps to the plate's border: on a plate
    // 640 wide, x = 700.2 reads column 639.
    if (!rt || !rt->tracer().plateAt(Vec3(position), c)) return 0;
    c.store(color);
    return 1;
  });
}

void reportPass(void *ray, const HzPassSample *sample) {
  guardedVoid([&] {
    RayThread *rt = RayThread::current();
    // ray is handed on only as an identity for takePassReport to match; a null sample is dropped
    // here, before it would be dereferenced.
    if (rt && sample) rt->takePassReport(ray, *sample);
  });
}

}  // namespace horizel::host::moduleRays

// The C functions the tracer hands to the module: the ray functions of the access record and
// of the shading record (illuminate, rayTrace, rayCast, rayShade), the access record's
// addSample and getOpacity, and those behind "Horizel Environment 1" and "Horizel Passes 1".
// Each is a trampoline: it finds the calling thread's RayThread (the functions take no
// context argument), asks its tracer, and answers "nothing" (0, -1, black) on a thread
// without one. No exception leaves them.
#pragma once

#include "hzpasses.h"
#include "lwsdk.h"

namespace horizel::host::moduleRays {

int illuminate(LWItemID light, const LWDVector position, LWDVector direction, LWDVector color);
double rayTrace(const LWDVector position, const LWDVector direction, LWDVector color);
double rayCast(const LWDVector position, const LWDVector direction);
double rayShade(const LWDVector position, const LWDVector direction, LWDVector color);
// Copies the sample into the ray's list; `ray` is the access record's.
void addSample(void *ray, LWVolumeSample *sample);
// Volumetrics never see another's opacity: 0 at every distance.
double getOpacity(void *ray, double distance, double opacity[3]);

// The environment's light on a surface at P facing `normal` (the "Horizel Environment 1"
// service): the cosine-weighted average radiance with and without the geometry in the way,
// from the same rays. 0, both black, when the scene's surfaces are not lit by an
// environment (none, or radiosity off) or off a render thread.
int environmentLight(const LWDVector position, const LWDVector normal, LWDVector occluded,
                     LWDVector unoccluded);
// What a ray along `direction` that meets nothing sees of the environment, filtered over a
// cone of `spread` radians (the same service): 0, black, without an environment, for a
// zero or non-finite direction, or off a render thread.
int environmentRadiance(const LWDVector direction, double spread, LWDVector color);
// The radiosity on a surface at P facing `normal` with the objects and without them, from
// the same rays ("Horizel Ground Light 1"): 0, both black, when radiosity is off, within an
// offer of which only opacity counts, or off a render thread.
int indirectLight(const LWDVector position, const LWDVector normal, LWDVector withObjects,
                  LWDVector withoutObjects);
// The backdrop plate where P appears in the camera (the same service): 0, black, without a
// plate, for a point not ahead of the camera, or off a render thread.
int plate(const LWDVector position, LWDVector color);
// A volumetric's report of what the camera ray `ray` (its access record's ray) meets, for
// the render passes ("Horizel Passes 1"): taken into the calling thread's pass sample when
// `ray` is the camera ray being traced there, ignored otherwise.
void reportPass(void *ray, const HzPassSample *sample);

// Puts the functions into an access record before it is offered to volumetrics.
inline void handTo(LWVolumeAccess &access) {
  access.addSample = addSample;
  access.getOpacity = getOpacity;
  access.illuminate = illuminate;
  access.rayTrace = rayTrace;
  access.rayCast = rayCast;
  access.rayShade = rayShade;
}

// Puts the ray functions into a shading record.
inline void handTo(LWMicropol &mp) {
  mp.illuminate = illuminate;
  mp.rayTrace = rayTrace;
  mp.rayCast = rayCast;
  mp.rayShade = rayShade;
}

}  // namespace horizel::host::moduleRays

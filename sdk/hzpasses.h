/* "Horizel Passes 1": render passes (depth, normal, position, albedo, shadow, reflection,
 * coverage, catcher) for a volumetric that stands for a surface, which the host cannot see itself.
 * Optional: a host offers it only for a render that asks for passes, and a module that does
 * not find it renders as it would without. Plain C. */
#ifndef HORIZEL_SDK_HZPASSES_H
#define HORIZEL_SDK_HZPASSES_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HZPASSES_GLOBAL "Horizel Passes 1"

/* The passes a render asks for, as bits of HzPassesFuncs.wanted. */
#define HZPASS_DEPTH 0x01u
#define HZPASS_NORMAL 0x02u
#define HZPASS_POSITION 0x04u
#define HZPASS_ALBEDO 0x08u
#define HZPASS_SHADOW 0x10u
#define HZPASS_REFLECTION 0x20u
#define HZPASS_COVERAGE 0x40u
#define HZPASS_CATCHER 0x80u

/* What a camera ray meets, as one volumetric reports it. Every member is set, whichever
 * passes are wanted (a member for a pass not wanted may be left 0). */
typedef struct st_HzPassSample {
  double distance;      /* from the ray's origin to the hit, along its unit direction */
  LWDVector position;   /* the hit, world space */
  LWDVector normal;     /* unit surface normal at the hit, world space, facing the ray */
  LWDVector albedo;     /* the surface colour before any light */
  double shadow;        /* shadow density 0..1: the share of direct light that shadows take */
  LWDVector reflection; /* what the surface's reflection adds to the ray's colour */
  double coverage;      /* 0..1: how much of the ray the surface stands in (1 when solid) */
  LWDVector catcher;    /* what a catcher's ground light becomes with the objects, as a factor
                         * on the photographed ground (1 where nothing changes it; may be above
                         * 1 where objects bounce light onto it); 1 for a plane that catches
                         * nothing. Read by the host only when HZPASS_CATCHER is wanted. */
} HzPassSample;

typedef struct st_HzPassesFuncs {
  /* HZPASS_ bits: the passes this render writes. Never 0 while the service is offered. */
  unsigned int wanted;
  /* Reports what the ray `ray` (LWVolumeAccess.ray of a camera ray, LWVEF_CAMERA) meets.
   * Call it from within evaluate, on the thread that evaluates the ray, at most once per
   * ray and volumetric; the host keeps the nearest report of the ray and ignores reports
   * for rays that are not camera rays. `sample` is read before the call returns. */
  void (*report)(void *ray, const HzPassSample *sample);
} HzPassesFuncs;

#ifdef __cplusplus
}
#endif

#endif

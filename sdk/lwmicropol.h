/* The shading point record through which envelopes, textures and gradient inputs are
   evaluated, and the ray functions it carries. Plain C. */
#ifndef HORIZEL_SDK_LWMICROPOL_H
#define HORIZEL_SDK_LWMICROPOL_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Light arriving at `position` from `light` (or a pseudo-light): fills `direction` (from the
   light towards the point) and `color` (shadows applied) and returns non-zero when light
   arrives. For LWITEM_RADIOSITY, `direction` is the surface normal on input. */
typedef int LWIlluminateFunc(LWItemID light, const LWDVector position, LWDVector direction,
                             LWDVector color);
/* Traces a ray one level deeper with volumetrics; fills `color` and returns the distance to
   the geometry hit, or -1 when none. */
typedef double LWRayTraceFunc(const LWDVector position, const LWDVector direction, LWDVector color);
/* Distance to the nearest geometry along the ray, or -1 when none. Sees no volumetrics. */
typedef double LWRayCastFunc(const LWDVector position, const LWDVector direction);
/* As LWRayTraceFunc without volumetrics. */
typedef double LWRayShadeFunc(const LWDVector position, const LWDVector direction, LWDVector color);

typedef struct st_LWMicropol {
  double oPos[3];               /* position in object coordinates */
  double wPos[3];               /* position in world coordinates */
  double oScl[3];               /* object scale */
  double gNorm[3];              /* geometric normal */
  double wNorm[3];              /* shading normal (bumped) */
  double ray[3];                /* direction of the incoming ray, as traced */
  double bumpHeight;            /* bump displacement */
  double txVal;                 /* texture value passed between layers */
  double spotSize;              /* footprint of the shading point, in world units */
  double raySource[3];          /* origin of the incoming ray */
  double rayLength;             /* distance from the ray origin to the point */
  double cosine;                /* |cos| of the angle between the view vector and the normal */
  double oXfrm[9];              /* object-to-texture transform, row by row */
  double wXfrm[9];              /* world-to-texture transform, row by row */
  LWItemID objID;               /* object being shaded, or null */
  int polNum;                   /* polygon index */
  LWPntID verts[4];             /* vertices around the point, or null */
  float weights[4];             /* their interpolation weights */
  float vertsWPos[4][3];        /* world positions of those vertices */
  int oAxis;                    /* dominant axis of the normal, object space: 0 X, 1 Y, 2 Z */
  int wAxis;                    /* dominant axis of the normal, world space */
  int contextFlags;             /* evaluation context bits; 0 for a plain surface */
  LWIlluminateFunc *illuminate; /* ray functions of the current ray */
  LWRayTraceFunc *rayTrace;
  LWRayCastFunc *rayCast;
  LWRayShadeFunc *rayShade;
  void *shadingContext; /* host data for the ray functions; may be null */
} LWMicropol;

#ifdef __cplusplus
}
#endif

#endif

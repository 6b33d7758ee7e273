/* Volumetric handler servers: the handler record, its callback records, the per-ray access
   record and the samples a volumetric hands back. Plain C. */
#ifndef HORIZEL_SDK_LWVOLUME_H
#define HORIZEL_SDK_LWVOLUME_H

#include "lwio.h"
#include "lwmicropol.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWVOLUMETRIC_HCLASS "VolumetricHandler"
#define LWVOLUMETRIC_ICLASS "VolumetricInterface"
#define LWVOLUMETRIC_VERSION 4

/* Bits of the handler's `flags`: which rays besides camera rays it wants to see. */
#define LWVOLF_SHADOWS 1
#define LWVOLF_REFLECTIONS 2
#define LWVOLF_REFRACTIONS 4

typedef struct st_LWVolumeSample {
  double dist;       /* distance of the sample along the ray */
  double stride;     /* length of ray the sample stands for */
  double opacity[3]; /* optical depth per channel: exp(-opacity) passes */
  double color[3];   /* emitted colour of the sample */
} LWVolumeSample;

typedef struct st_LWVolumeAccess {
  void *ray;          /* host's ray; hand it back to addSample */
  int flags;          /* LWVEF_ bits of the ray kind */
  LWItemID source;    /* item the ray comes from: camera, light, or null for secondary rays */
  double o[3];        /* ray origin */
  double dir[3];      /* ray direction, not necessarily of unit length */
  double rayColor[3]; /* colour carried by the ray */
  double farClip;     /* far limit, a distance along the ray */
  double nearClip;    /* near limit */
  double oDist;       /* distance of the origin from the camera */
  double frustum;     /* growth of the footprint per unit of distance */
  void (*addSample)(void *ray, LWVolumeSample *sample); /* the sample is copied */
  double (*getOpacity)(void *ray, double dist, double opacity[3]);
  LWIlluminateFunc *illuminate;
  LWRayTraceFunc *rayTrace;
  LWRayCastFunc *rayCast;
  LWRayShadeFunc *rayShade;
} LWVolumeAccess;

/* Ray kinds in LWVolumeAccess.flags. */
#define LWVEF_CAMERA 1
#define LWVEF_SHADOW 2
#define LWVEF_REFLECTION 4
#define LWVEF_REFRACTION 8

typedef struct st_LWInstanceFuncs {
  void *priv; /* host's own, left alone by the server */
  LWInstance (*create)(void *priv, void *context, LWError *error);
  void (*destroy)(LWInstance);
  LWError (*copy)(LWInstance to, LWInstance from);
  LWError (*load)(LWInstance, const LWLoadState *);
  LWError (*save)(LWInstance, const LWSaveState *);
  const char *(*descln)(LWInstance); /* valid until the next descln or destroy */
} LWInstanceFuncs;

typedef struct st_LWItemFuncs {
  const LWItemID *(*useItems)(LWInstance);              /* list ended by null, or null */
  void (*changeID)(LWInstance, const LWItemID *idList); /* pairs of old, new; null-ended */
} LWItemFuncs;

typedef struct st_LWRenderFuncs {
  LWError (*init)(LWInstance, int mode);
  void (*cleanup)(LWInstance);
  LWError (*newTime)(LWInstance, LWFrame, LWTime);
} LWRenderFuncs;

typedef struct st_LWVolumetricHandler {
  LWInstanceFuncs *inst;
  LWItemFuncs *item; /* may be null */
  LWRenderFuncs *rend;
  double (*evaluate)(LWInstance, LWVolumeAccess *);
  unsigned int (*flags)(LWInstance); /* LWVOLF_ bits */
} LWVolumetricHandler;

#ifdef __cplusplus
}
#endif

#endif

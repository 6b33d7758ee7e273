/* "LW Scene Info 3" and "LW Fog Info": scene-wide render settings and fog. Plain C. */
#ifndef HORIZEL_SDK_LWSCENEINFO_H
#define HORIZEL_SDK_LWSCENEINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSCENEINFO_GLOBAL "LW Scene Info 3"
#define LWFOGINFO_GLOBAL "LW Fog Info"

/* Render option bits of LWSceneInfo.renderOpts. */
#define LWROPT_SHADOWTRACE 1
#define LWROPT_REFLECTTRACE 2
#define LWROPT_REFRACTTRACE 4

/* The host keeps this record fixed while a frame renders. */
typedef struct st_LWSceneInfo {
  const char *name;     /* scene name */
  const char *filename; /* scene file, or null */
  int renderOpts;       /* LWROPT_ bits */
  LWFrame frameStart;
  LWFrame frameEnd;
  double framesPerSecond;
  int frameWidth; /* image size in pixels */
  int frameHeight;
  int minSamplesPerPixel; /* anti-aliasing samples per pixel */
  int maxSamplesPerPixel;
  int rayDepth; /* recursion limit of traced rays */
} LWSceneInfo;

/* Fog types. */
#define LWFOG_NONE 0
#define LWFOG_LINEAR 1
#define LWFOG_NONLINEAR1 2
#define LWFOG_NONLINEAR2 3

typedef struct st_LWFogInfo {
  int type;  /* LWFOG_ type */
  int flags; /* reserved, 0 */
  double (*minDist)(LWTime time);
  double (*maxDist)(LWTime time);
  double (*minAmt)(LWTime time);
  double (*maxAmt)(LWTime time);
  void (*color)(LWTime time, LWDVector color);
} LWFogInfo;

#ifdef __cplusplus
}
#endif

#endif

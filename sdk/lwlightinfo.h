/* "LW Light Info 3": light properties. Plain C. */
#ifndef HORIZEL_SDK_LWLIGHTINFO_H
#define HORIZEL_SDK_LWLIGHTINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWLIGHTINFO_GLOBAL "LW Light Info 3"

/* Light types. */
#define LWLIGHT_DISTANT 0
#define LWLIGHT_POINT 1
#define LWLIGHT_SPOT 2
#define LWLIGHT_LINEAR 3
#define LWLIGHT_AREA 4

/* Distance falloff codes. */
#define LWLFALL_OFF 0
#define LWLFALL_LINEAR 1
#define LWLFALL_INVDIST 2
#define LWLFALL_INVDIST2 3

/* Light flag bits. */
#define LWLFL_LIMITED_RANGE 1
#define LWLFL_NO_DIFFUSE 2
#define LWLFL_NO_SPECULAR 4
#define LWLFL_NO_CAUSTICS 8

/* Shadow types. */
#define LWLSHAD_OFF 0
#define LWLSHAD_RAYTRACE 1

typedef struct st_LWLightInfo {
  void (*ambient)(LWTime time, LWDVector color); /* scene ambient colour x intensity */
  int (*type)(LWItemID light);                   /* LWLIGHT_ type */
  void (*color)(LWItemID light, LWTime time, LWDVector color); /* colour x intensity */
  int (*shadowType)(LWItemID light);                           /* LWLSHAD_ type */
  void (*shadowColor)(LWItemID light, LWTime time, LWDVector color);
  unsigned int (*flags)(LWItemID light);        /* LWLFL_ bits */
  int (*falloff)(LWItemID light);               /* LWLFALL_ code */
  double (*range)(LWItemID light, LWTime time); /* falloff distance */
  /* Spot cone half-angle and soft-edge width, in radians. */
  void (*coneAngles)(LWItemID light, LWTime time, double *radius, double *edge);
  LWImageID (*projImage)(LWItemID light); /* projection image, or 0 */
} LWLightInfo;

#ifdef __cplusplus
}
#endif

#endif

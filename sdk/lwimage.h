/* "LW Image List 3": the scene's images. Plain C. */
#ifndef HORIZEL_SDK_LWIMAGE_H
#define HORIZEL_SDK_LWIMAGE_H

#include "lwio.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWIMAGELIST_GLOBAL "LW Image List 3"

typedef struct st_LWImageList {
  LWImageID (*first)(void);
  LWImageID (*next)(LWImageID image);
  LWImageID (*load)(const char *filename); /* loads (or finds) an image; null on failure */
  const char *(*name)(LWImageID image);    /* display name, or null */
  const char *(*filename)(LWImageID image, LWFrame frame);
  int (*isColor)(LWImageID image);
  void (*needAA)(LWImageID image); /* prepares the image for RGBSpot */
  void (*size)(LWImageID image, int *width, int *height);
  /* Pixel (x, y), x to the right and y down from the top left. */
  void (*RGB)(LWImageID image, int x, int y, LWDVector rgb);
  /* Average colour over a square spot of side `spotSize` centred on (x, y), all in 0..1
     image coordinates (u to the right, v down). `blend` non-zero blends between mip levels. */
  void (*RGBSpot)(LWImageID image, double x, double y, double spotSize, int blend, LWDVector rgb);
  void (*clear)(LWImageID image);
  LWImageID (*sceneLoad)(const LWLoadState *state); /* reads what sceneSave wrote */
  void (*sceneSave)(const LWSaveState *state, LWImageID image);
} LWImageList;

#ifdef __cplusplus
}
#endif

#endif

/* "Texture Functions 3": layered textures and texture parameter contexts, through which a
   server offers its own gradient inputs. Plain C. */
#ifndef HORIZEL_SDK_LWTEXTURE_H
#define HORIZEL_SDK_LWTEXTURE_H

#include "lwio.h"
#include "lwmicropol.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWTEXTUREFUNCS_GLOBAL "Texture Functions 3"

/* One gradient input a context offers. */
typedef struct st_LWTxtrParamDesc {
  const char *name;     /* shown to the user */
  double start;         /* default start of the gradient's range */
  double end;           /* default end of the gradient's range */
  int type;             /* value kind: 2 unitless, 3 distance, 4 weight map, 5 angle */
  int flags;            /* gradient flags */
  int itemType;         /* item the user may pick: -1 none, 0 object, 1 light, 2 camera, 4 map */
  LWItemID itemID;      /* the item picked, or null */
  const char *itemName; /* its name, or null */
} LWTxtrParamDesc;

/* Gradient input value kinds. */
#define LWGI_TYPE_UNITLESS 2
#define LWGI_TYPE_DISTANCE 3
#define LWGI_TYPE_WEIGHTMAP 4
#define LWGI_TYPE_ANGLE 5

/* Per-time data a context prepares for each evaluation time. */
typedef void *LWGradientTimeData;

typedef struct st_LWTxtrParamFuncs {
  /* Value of input `paramNb` (from 1) at the shading point. */
  double (*paramEvaluate)(LWTxtrParamDesc *param, int paramNb, LWMicropol *mp,
                          LWGradientTimeData data);
  /* Called before any evaluation at a new time; the result is handed to every evaluation
     at that time. */
  LWGradientTimeData (*paramTime)(void *userData, LWTxtrParamDesc *param, int paramNb, LWTime time,
                                  LWFrame frame);
  /* Releases what paramTime returned. */
  void (*paramCleanup)(LWTxtrParamDesc *param, int paramNb, LWGradientTimeData data);
} LWTxtrParamFuncs;

/* Layer types. */
#define LWTLT_IMAGE 0
#define LWTLT_CHECKER 1
#define LWTLT_GRID 2
#define LWTLT_NOISE 3
#define LWTLT_GRADIENT 4

/* Layer parameter tags for getParam / setParam. */
#define LWTXTAG_OPACITY 1   /* double, 0..1 */
#define LWTXTAG_BLEND 2     /* int, LWTXBLEND_ mode */
#define LWTXTAG_INVERT 3    /* int */
#define LWTXTAG_IMAGE 9     /* LWImageID */
#define LWTXTAG_COLOR 4     /* double[3], first colour (checker cells, grid lines, noise) */
#define LWTXTAG_COLOR2 5    /* double[3], second colour */
#define LWTXTAG_VALUE 6     /* double, first scalar value */
#define LWTXTAG_VALUE2 7    /* double, second scalar value */
#define LWTXTAG_AXIS 8      /* int, projection axis: 0 X, 1 Y, 2 Z */
#define LWTXTAG_CENTER 10   /* double[3], centre of the texture space */
#define LWTXTAG_SIZE 11     /* double[3], size of one texture unit per axis */
#define LWTXTAG_ROTATION 12 /* double[3], heading, pitch, bank in degrees */

/* Layer blend modes. */
#define LWTXBLEND_NORMAL 0
#define LWTXBLEND_ADD 1
#define LWTXBLEND_SUBTRACT 2
#define LWTXBLEND_MULTIPLY 3

typedef struct st_LWTextureFuncs {
  LWTxtrContextID (*contextCreate)(LWTxtrParamFuncs funcs);
  void (*contextDestroy)(LWTxtrContextID context);
  void (*contextAddParam)(LWTxtrContextID context, LWTxtrParamDesc param);
  /* A texture whose layers yield `returnType` (LWVPTX_ type). */
  LWTextureID (*create)(int returnType, const char *name, LWTxtrContextID context, void *userData);
  void (*destroy)(LWTextureID texture);
  void (*copy)(LWTextureID to, LWTextureID from);
  void (*newTime)(LWTextureID texture, LWTime time, LWFrame frame);
  void (*cleanup)(LWTextureID texture); /* end of a render: release per-render state */
  void (*load)(LWTextureID texture, const LWLoadState *state);
  void (*save)(LWTextureID texture, const LWSaveState *state);
  /* Evaluates the layers at the shading point. Colour textures fill three values, scalar
     ones the first, vector (bump) textures the gradient in three values. Returns the
     combined layer opacity. */
  double (*evaluate)(LWTextureID texture, LWMicropol *mp, double *value);
  void (*setEnvGroup)(LWTextureID texture, LWChanGroupID group);
  LWTLayerID (*firstLayer)(LWTextureID texture);
  LWTLayerID (*nextLayer)(LWTextureID texture, LWTLayerID layer);
  LWTLayerID (*layerAdd)(LWTextureID texture, int layerType);
  int (*layerType)(LWTLayerID layer);
  LWChanGroupID (*layerEnvGroup)(LWTLayerID layer);        /* null when none */
  int (*setParam)(LWTLayerID layer, int tag, void *value); /* non-zero on success */
  int (*getParam)(LWTLayerID layer, int tag, void *value); /* non-zero on success */
} LWTextureFuncs;

#ifdef __cplusplus
}
#endif

#endif

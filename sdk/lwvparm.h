/* "LWVParmFuncs 2": variant parameters, values of one or three components that may carry
   envelopes and a layered texture. Plain C. */
#ifndef HORIZEL_SDK_LWVPARM_H
#define HORIZEL_SDK_LWVPARM_H

#include "lwio.h"
#include "lwmicropol.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWVPARMFUNCS_GLOBAL "LWVParmFuncs 2"

/* Value types. Bit 0x01 marks a three-component value. */
#define LWVP_FLOAT 0x10   /* plain number */
#define LWVP_PERCENT 0x20 /* fraction shown as a percentage */
#define LWVP_DIST 0x30    /* distance */
#define LWVP_ANGLE 0x40   /* angle in radians */
#define LWVP_COLOR 0x51   /* red, green, blue */
#define LWVP_VECTOR_BIT 0x01

/* Texture return types. */
#define LWVPTX_NONE (-1) /* not texturable */
#define LWVPTX_VECTOR 0  /* the texture yields a bump gradient */
#define LWVPTX_COLOR 1
#define LWVPTX_PERCENT 2
#define LWVPTX_SCALAR 3

/* State bits of getState / setState. Setting a bit creates the envelopes or the texture;
   clearing it removes them. */
#define LWVPSF_ENV 1
#define LWVPSF_TEX 2

/* Event codes sent to a parameter's event function. */
#define LWVPEVENT_AUTOSIZE 2 /* data: double[3][2], (min, max) for X, Y, Z, to be filled */
#define LWVPEVENT_TEXTURE 7  /* the texture was created or replaced; data: null */

typedef int LWVParmEventFunc(LWVParmID parm, void *userData, int eventCode, void *eventData);

typedef struct st_LWVParmFuncs {
  LWVParmID (*create)(int valueType, int textureType); /* null on failure */
  void (*destroy)(LWVParmID parm);
  /* Names the parameter, places its envelopes in `group`, offers the gradient inputs of
     `context` to its texture and registers the event function with its user data. */
  int (*setup)(LWVParmID parm, const char *channelName, LWChanGroupID group,
               LWTxtrContextID context, LWVParmEventFunc *eventFunc, const char *pluginName,
               void *userData);
  LWError (*load)(LWVParmID parm, const LWLoadState *state); /* value and texture */
  LWError (*save)(LWVParmID parm, const LWSaveState *state); /* value and texture */
  /* Value at `time`: envelopes, then texture layers when `mp` is not null. Fills one or
     three components of `result` and returns the first. */
  double (*getVal)(LWVParmID parm, LWTime time, LWMicropol *mp, double *result);
  int (*setVal)(LWVParmID parm, const double *value); /* sets the static value */
  int (*getState)(LWVParmID parm);                    /* LWVPSF_ bits */
  void (*setState)(LWVParmID parm, int state);
  void (*getEnv)(LWVParmID parm, LWEnvelopeID envelopes[3]); /* absent ones null */
  LWTextureID (*getTex)(LWVParmID parm);                     /* null when untextured */
  void (*initMP)(LWMicropol *mp);            /* resets a shading record to the host's defaults */
  int (*copy)(LWVParmID to, LWVParmID from); /* value, envelopes and texture; 1 on success */
} LWVParmFuncs;

#ifdef __cplusplus
}
#endif

#endif

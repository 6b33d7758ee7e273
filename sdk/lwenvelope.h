/* "Animation Envelopes" and "Channel Info 2": keyed values, channel groups and channels.
   Plain C. */
#ifndef HORIZEL_SDK_LWENVELOPE_H
#define HORIZEL_SDK_LWENVELOPE_H

#include "lwio.h"
#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWENVELOPEFUNCS_GLOBAL "Animation Envelopes"
#define LWCHANNELINFO_GLOBAL "Channel Info 2"

/* Key shapes: how the value runs from a key to the next. */
#define LWSHAPE_LINEAR 0
#define LWSHAPE_STEPPED 1
#define LWSHAPE_SMOOTH 2

/* Key fields for keyGet / keySet. */
#define LWKEY_VALUE 0 /* double */
#define LWKEY_TIME 1  /* double */
#define LWKEY_SHAPE 2 /* int */

typedef struct st_LWEnvelopeFuncs {
  /* A new envelope, a channel named `name` in `group`. */
  LWEnvelopeID (*create)(LWChanGroupID group, const char *name, int type);
  void (*destroy)(LWEnvelopeID envelope);
  LWChanGroupID (*createGroup)(LWChanGroupID parent, const char *name);
  void (*destroyGroup)(LWChanGroupID group);
  int (*copy)(LWEnvelopeID to, LWEnvelopeID from);              /* keys only */
  int (*load)(LWEnvelopeID envelope, const LWLoadState *state); /* 1 on success */
  int (*save)(LWEnvelopeID envelope, const LWSaveState *state); /* 1 on success */
  /* Value at `time`; constant before the first and after the last key. */
  double (*evaluate)(LWEnvelopeID envelope, LWTime time);
  LWEnvKeyID (*createKey)(LWEnvelopeID envelope, LWTime time, double value);
  void (*destroyKey)(LWEnvelopeID envelope, LWEnvKeyID key);
  LWEnvKeyID (*findKey)(LWEnvelopeID envelope, LWTime time);
  LWEnvKeyID (*nextKey)(LWEnvelopeID envelope, LWEnvKeyID key); /* null gives the first */
  int (*keyGet)(LWEnvelopeID envelope, LWEnvKeyID key, int field, void *value);
  int (*keySet)(LWEnvelopeID envelope, LWEnvKeyID key, int field, void *value);
} LWEnvelopeFuncs;

typedef struct st_LWChannelInfo {
  LWChanGroupID (*nextGroup)(LWChanGroupID parent, LWChanGroupID previous);
  LWChannelID (*nextChannel)(LWChanGroupID group, LWChannelID previous); /* null: first */
  const char *(*channelName)(LWChannelID channel);
  LWChanGroupID (*channelParent)(LWChannelID channel);
  double (*channelEvaluate)(LWChannelID channel, LWTime time);
  LWEnvelopeID (*channelEnvelope)(LWChannelID channel); /* null when none */
} LWChannelInfo;

#ifdef __cplusplus
}
#endif

#endif

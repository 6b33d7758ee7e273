/* Basic types shared by every part of the plug-in interface. Plain C. */
#ifndef HORIZEL_SDK_LWTYPES_H
#define HORIZEL_SDK_LWTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double LWTime;       /* seconds */
typedef int LWFrame;         /* frame number */
typedef double LWDVector[3]; /* x, y, z (or r, g, b) */
typedef const char *LWError; /* null means success */
typedef void *LWInstance;    /* a server's own instance data */

/* Opaque host handles; 0 (null) means none. */
typedef struct st_LWItem *LWItemID;
typedef struct st_LWImage *LWImageID;
typedef struct st_LWEnvelope *LWEnvelopeID;
typedef struct st_LWEnvKey *LWEnvKeyID;
typedef struct st_LWChanGroup *LWChanGroupID;
typedef struct st_LWChannel *LWChannelID;
typedef struct st_LWTexture *LWTextureID;
typedef struct st_LWTLayer *LWTLayerID;
typedef struct st_LWTxtrContext *LWTxtrContextID;
typedef struct st_LWVParm *LWVParmID;
typedef struct st_LWPnt *LWPntID;
typedef struct st_LWXPanel *LWXPanelID;

/* Item types, as "LW Item Info 3" reports them and takes them in `first`. */
typedef int LWItemType;
#define LWI_OBJECT 0
#define LWI_LIGHT 1
#define LWI_CAMERA 2
#define LWI_BONE 3

/* Item parameter codes of `param` in "LW Item Info 3". */
typedef int LWItemParam;
#define LWIP_POSITION 1   /* position relative to the parent */
#define LWIP_RIGHT 2      /* +X axis, item-local form */
#define LWIP_UP 3         /* +Y axis, item-local form */
#define LWIP_FORWARD 4    /* +Z axis, item-local form */
#define LWIP_ROTATION 5   /* heading, pitch, bank in radians */
#define LWIP_SCALING 6    /* scale factors */
#define LWIP_PIVOT 7      /* pivot point */
#define LWIP_W_POSITION 8 /* position in world coordinates */
#define LWIP_W_RIGHT 9    /* +X axis in world coordinates */
#define LWIP_W_UP 10      /* +Y axis in world coordinates */
#define LWIP_W_FORWARD 11 /* +Z axis in world coordinates */
#define LWIP_PIVOT_ROT 12 /* pivot rotation in radians */

/* Pseudo-lights accepted by `illuminate`. */
#define LWITEM_RADIOSITY ((LWItemID)(uintptr_t)0x21000000u)
#define LWITEM_CAUSTICS ((LWItemID)(uintptr_t)0x22000000u)

#ifdef __cplusplus
}
#endif

#endif

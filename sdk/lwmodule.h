/* Module descriptor, server table and activation. Plain C. */
#ifndef HORIZEL_SDK_LWMODULE_H
#define HORIZEL_SDK_LWMODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Service lookup handed to every activation. Returns the service record for `serviceName`,
   or null when the host does not offer it. `useMode` is one of the GFUSE_ values. */
typedef void *GlobalFunc(const char *serviceName, int useMode);

#define GFUSE_TRANSIENT 0 /* look up only; nothing is acquired, nothing needs releasing */
#define GFUSE_ACQUIRE 1   /* acquire; must be released with GFUSE_RELEASE */
#define GFUSE_RELEASE 2   /* release an acquired service */

/* Server activation: `version` is the interface version the host speaks, `local` the
   class-specific record the server fills, `serverData` the host's own data for the server. */
typedef int ActivateFunc(int version, GlobalFunc *global, void *local, void *serverData);

#define AFUNC_OK 0         /* activated */
#define AFUNC_BADVERSION 1 /* the interface version is not supported */
#define AFUNC_BADGLOBAL 2  /* a required service is missing */
#define AFUNC_BADLOCAL 3   /* the local record is unusable */
#define AFUNC_BADAPP 4     /* wrong host application */

typedef struct st_ServerTagInfo {
  const char *string; /* tag text */
  uint32_t tag;       /* tag code */
} ServerTagInfo;

typedef struct st_ServerRecord {
  const char *className;        /* server class, e.g. "VolumetricHandler" */
  const char *name;             /* server name within its class */
  ActivateFunc *activate;       /* activation entry */
  const ServerTagInfo *tagInfo; /* optional tags; may be null */
} ServerRecord;

#define MOD_SYSSYNC 0x04121994u /* sync word every module descriptor starts with */
#define MOD_SYSVER 3u           /* descriptor layout version */
#define MOD_MACHINE 0x300u      /* machine code of this build target */

typedef struct st_ModuleDescriptor {
  uint32_t sysSync;               /* MOD_SYSSYNC */
  uint32_t sysVersion;            /* MOD_SYSVER */
  uint32_t sysMachine;            /* MOD_MACHINE */
  void *(*startup)(void);         /* called once after loading; returns a non-null token */
  void (*shutdown)(void *token);  /* called once before unloading with startup's token */
  const ServerRecord *serverDefs; /* server table ended by an all-null record */
} ModuleDescriptor;

#ifdef __cplusplus
}
#endif

#endif

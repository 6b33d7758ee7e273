/* "LWXPanel": panels that the host draws from a server's description. Plain C. */
#ifndef HORIZEL_SDK_LWXPANEL_H
#define HORIZEL_SDK_LWXPANEL_H

#include <stdint.h>

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWXPANELFUNCS_GLOBAL "LWXPanel"

/* Panel types. */
#define LWXP_VIEW 1 /* values reached through the get and set callbacks */
#define LWXP_FORM 2 /* values held by the panel */

typedef struct st_LWXPanelControl {
  uint32_t cid;          /* control ID; 0 ends a list */
  const char *label;     /* shown beside the control */
  const char *ctrlclass; /* control type name, e.g. "percent-env" */
} LWXPanelControl;

typedef struct st_LWXPanelDataDesc {
  uint32_t vid;         /* value ID, equal to its control's ID; 0 ends a list */
  const char *name;     /* data name */
  const char *datatype; /* data type name */
} LWXPanelDataDesc;

/* Location of the value of `vid` in `inst`, or null. For "-env" types, the LWVParmID. */
typedef void *LWXPanelGetFunc(void *inst, uint32_t vid);
/* Stores the value at `value` into `inst`; returns non-zero when `vid` is known. */
typedef int LWXPanelSetFunc(void *inst, uint32_t vid, void *value);

/* A hint list is a sequence of words: a tag, then its arguments; 0 ends lists inside a
   hint, LWXPH_END ends the whole list. Texts are passed as pointers cast to the word. */
typedef intptr_t LWXPanelHint;
#define LWXPH_END 0
#define LWXPH_LABEL 1  /* id, text */
#define LWXPH_GROUP 2  /* group id, member ids..., 0 */
#define LWXPH_TABS 3   /* tabs id, page group ids..., 0 */
#define LWXPH_MIN 4    /* id, integer minimum */
#define LWXPH_MAX 5    /* id, integer maximum */
#define LWXPH_ENABLE 6 /* controlling id, controlled ids..., 0 */

typedef struct st_LWXPanelFuncs {
  int version;
  LWXPanelID (*create)(int type, const LWXPanelControl *controls); /* null on failure */
  void (*destroy)(LWXPanelID panel);
  void (*describe)(LWXPanelID panel, const LWXPanelDataDesc *data, LWXPanelGetFunc *get,
                   LWXPanelSetFunc *set);
  void (*hint)(LWXPanelID panel, uint32_t id, const LWXPanelHint *hints);
  void (*viewInst)(LWXPanelID panel, void *inst);
  void (*setData)(LWXPanelID panel, uint32_t id, void *data);
  void *(*getData)(LWXPanelID panel, uint32_t id);
} LWXPanelFuncs;

#ifdef __cplusplus
}
#endif

#endif

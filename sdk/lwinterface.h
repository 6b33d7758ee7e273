/* Interface servers: the record through which a server offers its options panel. Plain C. */
#ifndef HORIZEL_SDK_LWINTERFACE_H
#define HORIZEL_SDK_LWINTERFACE_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct st_LWInterface {
  LWInstance inst;                              /* set by the host: the instance to edit */
  LWXPanelID panel;                             /* set by the server: its panel, or null */
  LWError (*options)(LWInstance);               /* set by the server: modal options, or null */
  LWError (*command)(LWInstance, const char *); /* set by the server: commands, or null */
} LWInterface;

#ifdef __cplusplus
}
#endif

#endif

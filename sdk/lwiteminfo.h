/* "LW Item Info 3": the scene's items and their parameters. Plain C. */
#ifndef HORIZEL_SDK_LWITEMINFO_H
#define HORIZEL_SDK_LWITEMINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWITEMINFO_GLOBAL "LW Item Info 3"

typedef struct st_LWItemInfo {
  /* First item of a type; for bones, the first bone of the object `parent`. 0 when none. */
  LWItemID (*first)(LWItemType type, LWItemID parent);
  LWItemID (*next)(LWItemID item);    /* next item of the same kind, or 0 */
  LWItemType (*type)(LWItemID item);  /* -1 for an unknown ID */
  const char *(*name)(LWItemID item); /* null for an unknown ID; valid while the item lives */
  LWItemID (*parent)(LWItemID item);  /* 0 when unparented */
  /* Fills `vector` with parameter `param` (LWIP_ code) at `time`; leaves it alone for an
     unknown item or code. */
  void (*param)(LWItemID item, LWItemParam param, LWTime time, LWDVector vector);
} LWItemInfo;

#ifdef __cplusplus
}
#endif

#endif

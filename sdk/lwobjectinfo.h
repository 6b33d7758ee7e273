/* "LW Object Info 4": object meshes, their vertex maps and light exclusion. Plain C. */
#ifndef HORIZEL_SDK_LWOBJECTINFO_H
#define HORIZEL_SDK_LWOBJECTINFO_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWOBJECTINFO_GLOBAL "LW Object Info 4"

/* Access to one object's mesh. Destroy it when done if `destroy` is not null. */
typedef struct st_LWMeshInfo {
  void *priv;
  void (*destroy)(struct st_LWMeshInfo *mesh);
  int (*numPoints)(struct st_LWMeshInfo *mesh);
  /* Selects the vertex map `vmap` for pntVGet; returns it, or null when the mesh lacks it. */
  void *(*pntVSelect)(struct st_LWMeshInfo *mesh, void *vmap);
  /* Value of the selected map at a point; returns non-zero when the point has a value. */
  int (*pntVGet)(struct st_LWMeshInfo *mesh, LWPntID point, float *vector);
} LWMeshInfo;

typedef struct st_LWObjectInfo {
  const char *(*filename)(LWItemID object);
  int (*numPoints)(LWItemID object);
  LWMeshInfo *(*meshInfo)(LWItemID object, int frozen); /* null when not a mesh */
  int (*excluded)(LWItemID object, LWItemID light);     /* non-zero when excluded */
} LWObjectInfo;

#ifdef __cplusplus
}
#endif

#endif

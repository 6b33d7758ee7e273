/* "Horizel Environment 1": the environment around the scene, for modules that need it
 * without the geometry in the way: its light on a surface with and without the geometry (a
 * shadow catcher compares the two), and its radiance in a direction (a ground that shows
 * the panorama's floor). Optional: a host without an environment does not offer it, and a
 * module that does not find it goes on without. Plain C. */
#ifndef HORIZEL_SDK_HZENVIRONMENT_H
#define HORIZEL_SDK_HZENVIRONMENT_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HZENVIRONMENT_GLOBAL "Horizel Environment 1"

typedef struct st_HzEnvironmentFuncs {
  /* The environment's light on a surface at `position` facing `normal`, as the average of
   * the radiance over the hemisphere of the normal weighted by the cosine: `occluded` with
   * the scene's geometry blocking it, exactly (to the bit) the value illuminate gives for
   * LWITEM_RADIOSITY at the same position and normal, and `unoccluded` as if nothing stood
   * in the way, both estimated from the same sample directions, so that their ratio is
   * exactly 1 where nothing blocks the sky. Returns 1,
   * or 0 with both black when the scene's surfaces are not lit by an environment (none
   * given, or radiosity off) or when not called on one of the host's render threads (from
   * within a volumetric's evaluate). Safe on any number of render threads at once. */
  int (*irradiance)(const LWDVector position, const LWDVector normal, LWDVector occluded,
                    LWDVector unoccluded);
  /* What a ray along `direction` (any length above 0) that meets nothing sees of the
   * environment, with the host's mapping, rotation and intensity, averaged over a cone of
   * full apex angle `spread` radians around it (0: the direction alone), the way the host
   * filters its own rays. Returns 1, or 0 with `color` black when the scene has no
   * environment, the direction is zero or not finite, or when not called on one of the
   * host's render threads. Safe on any number of render threads at once. */
  int (*radiance)(const LWDVector direction, double spread, LWDVector color);
} HzEnvironmentFuncs;

#ifdef __cplusplus
}
#endif

#endif

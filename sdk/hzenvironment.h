/* "Horizel Environment 1": the light of the environment around the scene, for modules that
 * need it without the geometry in the way (a shadow catcher compares the two). Optional: a
 * host without an environment does not offer it, and a module that does not find it goes
 * on without. Plain C. */
#ifndef HORIZEL_SDK_HZENVIRONMENT_H
#define HORIZEL_SDK_HZENVIRONMENT_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HZENVIRONMENT_GLOBAL "Horizel Environment 1"

typedef struct st_HzEnvironmentFuncs {
  /* The environment's light on a surface at `position` facing `normal`, as the average of
   * the radiance over the hemisphere of the normal weighted by the cosine (the value
   * illuminate gives for LWITEM_RADIOSITY): `occluded` with the scene's geometry blocking
   * it, `unoccluded` as if nothing stood in the way, both estimated from the same sample
   * directions, so that their ratio is exactly 1 where nothing blocks the sky. Returns 1,
   * or 0 with both black when the scene's surfaces are not lit by an environment (none
   * given, or radiosity off) or when not called on one of the host's render threads (from
   * within a volumetric's evaluate). Safe on any number of render threads at once. */
  int (*irradiance)(const LWDVector position, const LWDVector normal, LWDVector occluded,
                    LWDVector unoccluded);
} HzEnvironmentFuncs;

#ifdef __cplusplus
}
#endif

#endif

/* "Horizel Ground Light 1": the host's indirect light, for a volumetric that stands for the
 * ground: how many bounces it has, the light on a surface with the objects and without them,
 * and the backdrop plate where a point of the ground appears in the camera. Optional: a host
 * offers it only while its radiosity rays meet volumetrics or bounce, and a module that does
 * not find it goes on as without. Plain C. */
#ifndef HORIZEL_SDK_HZGROUNDLIGHT_H
#define HORIZEL_SDK_HZGROUNDLIGHT_H

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HZGROUNDLIGHT_GLOBAL "Horizel Ground Light 1"

typedef struct st_HzGroundLightFuncs {
  /* How many times the host's indirect light bounces between surfaces; 0 when it brings
   * back only the backdrop's light (no surface's light). Fixed while the service is offered. */
  int bounces;
  /* The indirect light on a surface at `position` facing `normal`, as the cosine-weighted
   * average of the radiance over the normal's hemisphere: `withObjects` as the scene gives
   * it, exactly (to the bit) what illuminate gives for LWITEM_RADIOSITY at the same position
   * and normal (the backdrop's light past the objects, and the light the objects send back),
   * and `withoutObjects` the backdrop's light as if nothing stood in the way, both from the
   * same sample directions, so that their ratio is exactly 1 where nothing is near. Returns
   * 1, or 0 with both black when radiosity is off or when not called on one of the host's
   * render threads (from within a volumetric's evaluate). */
  int (*irradiance)(const LWDVector position, const LWDVector normal, LWDVector withObjects,
                    LWDVector withoutObjects);
  /* The backdrop plate's colour where `position` appears in the camera's picture (the
   * nearest pixel of the plate fitted to the frame; a point outside the frame takes the
   * nearest pixel of its edge). Returns 1, or 0 with `color` black when the scene has no
   * plate, the point is level with the camera or behind it, or when not called on one of
   * the host's render threads. */
  int (*plate)(const LWDVector position, LWDVector color);
} HzGroundLightFuncs;

#ifdef __cplusplus
}
#endif

#endif

/* Horizel's evaluate flags beyond those of lwvolume.h: what kind of ray a volumetric is
 * offered, for a module that tells them apart. A host sets them beside the LWVEF_ flag of
 * the kind the ray is offered as, so a module that does not know them sees that kind.
 * Plain C. */
#ifndef HORIZEL_SDK_HZVOLUME_H
#define HORIZEL_SDK_HZVOLUME_H

#include "lwvolume.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A radiosity ray: a ray from a surface that gathers the light arriving at it, offered as a
 * reflection ray (with LWVEF_REFLECTION, to volumetrics whose flags ask for reflections).
 * What it brings back lights that surface; a volumetric standing for a photographed ground
 * answers it with the light of that ground. */
#define HZVEF_RADIOSITY 0x100

#ifdef __cplusplus
}
#endif

#endif

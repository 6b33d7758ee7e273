// The irradiance a latitude-longitude panorama gives a surface: the cosine-weighted integral
// of its radiance over the hemisphere of a normal, E(n) = ∫ L(w) max(0, n·w) dw, computed
// directly from the pixels (each taken as constant over its patch of the sphere).
//
// Every pixel wholly above the surface's horizon is integrated in closed form; across a
// pixel that the horizon crosses, the integral over headings is taken in closed form at
// polar angles close together (Gauss-Legendre rules at most 1/128 radian wide). So the
// result is that of a picture whose pixels are constant over their patches, to within 1e-6
// of E even for a picture of one pixel. It reads every pixel: a reference for tests and a
// per-scene computation (the unoccluded light on a surface), not something to call per ray.
#pragma once

#include <vector>

#include "host/environment/panorama_mapping.h"
#include "host/scene/vec3.h"

namespace horizel::host {

// `rgb` holds width × height linear RGB triples, rows from the top, placed on the sphere by
// `mapping`. `normal` need not be of unit length; the zero vector or a non-finite one gives
// black. A constant radiance c gives pi·c for every normal.
Vec3 panoramaIrradiance(int width, int height, const std::vector<float> &rgb,
                        const PanoramaMapping &mapping, Vec3 normal);

}  // namespace horizel::host

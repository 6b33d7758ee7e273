// The kinds of ray the tracer traces, in one table: for each kind, which volumetrics are
// offered it (the LWVOLF_ bit a volumetric's flags ask for it by), how the access record names
// it to them (its LWVEF_ flags), and the name `horizel render --stats` counts it under. The
// ray counts keep one counter per kind. A new kind of ray is an enumerator and its row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hzvolume.h"
#include "lwvolume.h"

namespace horizel::host {

// One row each in kRayKinds, in this order.
enum class RayKind {
  Camera,
  Shadow,
  Reflection,
  Refraction,
  Module,     // traced or cast for the module (rayTrace, rayShade, rayCast)
  Radiosity,  // radiosity rays: the light arriving at a surface
};

struct RayKindRow {
  RayKind kind;
  // The LWVOLF_ bits of the volumetrics offered this kind: ~0u offers it to every volumetric
  // that asks for any kind of ray, 0 to none.
  unsigned volumetricFlags;
  int evaluateFlags;      // LWVEF_ bits of the access record's flags for this kind
  const char *statsName;  // what --stats counts it as, in this table's order
};

inline constexpr RayKindRow kRayKinds[] = {
    {RayKind::Camera, ~0u, LWVEF_CAMERA, "camera"},
    {RayKind::Shadow, LWVOLF_SHADOWS, LWVEF_SHADOW, "shadow"},
    {RayKind::Reflection, LWVOLF_REFLECTIONS, LWVEF_REFLECTION, "reflection"},
    {RayKind::Refraction, LWVOLF_REFRACTIONS, LWVEF_REFRACTION, "refraction"},
    // The module's own rays meet volumetrics as reflection rays do.
    {RayKind::Module, LWVOLF_REFLECTIONS, LWVEF_REFLECTION, "traced by the module"},
    // Offered as reflection rays, when the scene's radiosity rays meet the volumetrics
    // ("volumetrics": true); otherwise only the geometry blocks them.
    {RayKind::Radiosity, LWVOLF_REFLECTIONS, LWVEF_REFLECTION | HZVEF_RADIOSITY, "radiosity"},
};
inline constexpr size_t kRayKindCount = std::size(kRayKinds);

constexpr bool rayKindsInOrder() {
  for (size_t k = 0; k < kRayKindCount; ++k)
    if (size_t(kRayKinds[k].kind) != k) return false;
  return true;
}
static_assert(rayKindsInOrder(), "kRayKinds: one row per RayKind, in the enumeration's order");

constexpr const RayKindRow &rayKind(RayKind kind) {
  return kRayKinds[size_t(kind)];
}

// Rays traced, by kind, and calls of the volumetrics' evaluate.
struct RayCounts {
  std::array<uint64_t, kRayKindCount> traced{};  // indexed by RayKind
  uint64_t evaluations = 0;

  uint64_t &operator[](RayKind kind) { return traced[size_t(kind)]; }
  uint64_t operator[](RayKind kind) const { return traced[size_t(kind)]; }
  uint64_t rays() const {
    uint64_t sum = 0;
    for (uint64_t n : traced) sum += n;
    return sum;
  }
  RayCounts &operator+=(const RayCounts &o) {
    for (size_t k = 0; k < kRayKindCount; ++k) traced[k] += o.traced[k];
    evaluations += o.evaluations;
    return *this;
  }
};

}  // namespace horizel::host

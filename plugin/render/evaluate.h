// The per-ray callback: intersects the ray with the plane y = altitude and, on a hit inside
// the clip range, hands the host one sample with the shaded colour, its opacity and fog.
#pragma once

#include "lwsdk.h"

namespace horizel {

struct PlaneInstance;

// Always answers 1.0; adds at most one sample through the access record. Allocates nothing
// and takes no lock besides the item cache's.
double evaluate(LWInstance instance, LWVolumeAccess *access);

// Texture footprint at the hit P of the ray (unit direction D, normal N facing the ray).
double textureSpotSize(const PlaneInstance &plane, const LWVolumeAccess &access, const double *P,
                       double cosineVN);

// Opacity that blocks a channel completely: exp(-kOpaque) is 0 in double precision's eyes.
inline constexpr double kOpaque = 100000.0;

// Per-channel optical depth of the plane for transparency T, colour filter F and surface
// colour C. A channel that lets nothing through gets kOpaque, never inf or NaN.
void transmissionOpacity(double T, double F, const double C[3], double opacity[3]);

// The fog amount at distance t for fog `type` between distances minD..maxD and amounts
// minA..maxA. Equal distances give the maximum amount from minD on (a step, never NaN).
double fogAmount(int type, double t, double minD, double maxD, double minA, double maxA);

}  // namespace horizel

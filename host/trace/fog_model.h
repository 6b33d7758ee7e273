// The scene's fog amount at a distance, by the same formula as the module's.
#pragma once

#include <cmath>

#include "host/scene/vec3.h"
#include "lwsdk.h"

namespace horizel::host {

struct FogState {
  int type = LWFOG_NONE;
  double minDistance = 0, maxDistance = 100, minAmount = 0, maxAmount = 1;
  Vec3 color;

  // The fog amount at distance t: the minimum amount before the range, the maximum beyond it
  // (and from the distance on when both distances are equal); 0 without fog.
  double amount(double t) const {
    if (type == LWFOG_NONE) return 0;
    if (t < minDistance) return minAmount;
    if (t > maxDistance) return maxAmount;
    // Equal distances make the fog a step at that distance.
    if (!(maxDistance > minDistance)) return maxAmount;
    double a = (t - minDistance) / (maxDistance - minDistance);
    if (type == LWFOG_NONLINEAR1)
      a = a * (2 - a);
    else if (type == LWFOG_NONLINEAR2)
      a = std::sqrt(std::sin(a * kPi / 2));
    return minAmount + a * (maxAmount - minAmount);
  }
};

}  // namespace horizel::host

// Where a direction lands in a latitude-longitude (equirectangular) panorama, and back.
//
// The mapping, for a picture W pixels wide and H high, with image coordinates u (0 at the
// left edge, 1 at the right) and v (0 at the top edge, 1 at the bottom); pixel (x, y) covers
// u in [x/W, (x+1)/W) and v in [y/H, (y+1)/H):
//   - v is the polar angle from straight up: theta = pi·v. The top row looks straight up
//     (+Y), the bottom row straight down (-Y), the middle row at the horizon.
//   - u is the heading: phi = 2·pi·(u - 0.5) + h, with the panorama's rotation h (a heading,
//     radians, about +Y). At h = 0 the picture's horizontal centre (u = 0.5) looks along +Z
//     (forward) and u increases towards +X, so that a viewer inside the sphere sees the
//     picture unmirrored: looking along +Z, +X (right) shows the picture's right-hand side.
//     The left and right edges (u = 0 and 1) meet behind the viewer, along -Z; u is periodic.
//   - direction = (sin phi · sin theta, cos theta, cos phi · sin theta).
//   - Rotating by h turns the whole panorama by the heading h: its centre then looks along
//     (sin h, 0, cos h), as an item of heading h looks.
// coordinates() and direction() are exact inverses (to rounding) for every direction off the
// poles; at a pole u is arbitrary (whatever atan2 gives for x = z = 0).
#pragma once

#include "host/scene/vec3.h"

namespace horizel::host {

struct PanoramaPoint {
  double u = 0, v = 0;  // u in [0, 1), v in [0, 1]
};

class PanoramaMapping {
 public:
  explicit PanoramaMapping(double headingRadians = 0);

  double heading() const { return heading_; }

  // The image coordinates a direction looks at. `direction` need not be of unit length; its
  // components must be finite (the zero vector gives the top edge; callers that can meet it
  // test for it themselves).
  PanoramaPoint coordinates(Vec3 direction) const;
  // The unit direction image coordinates (u, v) look along; u may be any finite value (it is
  // periodic), v is clamped to [0, 1].
  Vec3 direction(double u, double v) const;
  // The same from u and the cosine of the polar angle (the y component), which keeps the
  // precision that going through an angle near the poles would lose.
  Vec3 directionFromCosine(double u, double cosTheta) const;
  // The image coordinates of that direction, from the same u and cosine, without going
  // through the direction (which gives them back only to within rounding).
  static PanoramaPoint pointFromCosine(double u, double cosTheta);

 private:
  double heading_, sinH_, cosH_;
};

// The rectangle of image coordinates that a cone of directions covers, for filtered lookups:
// the cone around the direction at (u, v) with full apex angle `spread` radians.
//   - v spans the cone's polar angles, clipped to [0, 1];
//   - u spans the cone's headings; when the cone holds a pole (or is a hemisphere or more),
//     every heading: `wholeCircle` is true and uLow, uHigh are 0 and 1.
// uLow may be negative and uHigh above 1 (u is periodic); uHigh - uLow <= 1.
struct PanoramaBox {
  double uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
  bool wholeCircle = false;
};
PanoramaBox coneBox(PanoramaPoint centre, double spread);

}  // namespace horizel::host

// What one camera ray meets first, for the render passes: an object the host traces, or a
// volumetric that reports a hit through "Horizel Passes 1".
#pragma once

#include "host/scene/vec3.h"
#include "hzpasses.h"

namespace horizel::host {

struct PassSample {
  bool hit = false;       // the ray met something
  bool reported = false;  // that something is a volumetric's report
  double depth = 0;       // distance from the camera along the ray, when hit
  Vec3 position, normal;  // world space; the normal faces the ray
  Vec3 albedo;            // colour before light
  // The volumetric's report as it gave it, when `reported`; zeros otherwise. The passes that
  // only a volumetric reports (shadow, reflection, coverage) read it here.
  HzPassSample report{};

  // A volumetric's report: kept when it is the first, or nearer than the report kept.
  void takeReport(const HzPassSample &s) {
    if (reported && !(s.distance < depth)) return;
    hit = reported = true;
    depth = s.distance;
    position = Vec3(s.position);
    normal = Vec3(s.normal);
    albedo = Vec3(s.albedo);
    report = s;
  }
  // An object hit at distance t, point P with geometric normal `normal` along the unit ray
  // direction `dir`; a volumetric's report, which lies in front of it, is kept instead.
  void takeObjectHit(double t, Vec3 P, Vec3 geometricNormal, Vec3 dir) {
    if (reported) return;
    hit = true;
    depth = t;
    position = P;
    normal = dot(dir, geometricNormal) > 0 ? -geometricNormal : geometricNormal;
  }
  // The object's colour where the ray met it, unless a volumetric stands in front.
  void takeObjectAlbedo(Vec3 color) {
    if (!reported) albedo = color;
  }
};

// What one camera ray brings back for the picture: its colour, how much of it something
// covers (for alpha) and what it met first (for the render passes).
struct CameraSample {
  Vec3 color;
  double coverage = 0;
  PassSample pass;
};

}  // namespace horizel::host

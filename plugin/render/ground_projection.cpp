#include "render/ground_projection.h"

#include "base/host_services.h"
#include "plane/plane_instance.h"
#include "render/shadow_catcher.h"

namespace horizel {

void placeProjectionCentre(PlaneInstance &plane, double time) {
  double centre[3] = {plane.projection_x, 0, plane.projection_z};
  if (plane.projection_centre == 0) {
    centre[0] = centre[2] = 0;
    const LWItemInfo *items = hostServices.itemInfo;
    if (items && items->first && items->param)
      if (LWItemID camera = items->first(LWI_CAMERA, nullptr)) {
        double position[3] = {0, 0, 0};
        items->param(camera, LWIP_W_POSITION, time, position);
        centre[0] = position[0];
        centre[2] = position[2];
      }
  }
  plane.projectionCentre[0] = centre[0];
  plane.projectionCentre[1] = plane.altitude + plane.projection_height;
  plane.projectionCentre[2] = centre[2];
}

bool projectsGround(const PlaneInstance &plane) {
  return plane.ground_projection && hostServices.environment && hostServices.environment->radiance;
}

SurfaceShade shadeProjectedGround(PlaneHit &hit) {
  const Vector3d Nb = bumpedNormal(hit);
  const CaughtShadow shadow = catchShadow(hit, Nb);
  // The footprint on the ground, seen from the projection centre, is the cone of directions
  // the panorama is averaged over: for a camera at the centre, exactly the filter of the
  // rays that miss the plane, so that ground and sky meet without a seam.
  const Vector3d fromCentre = hit.P - Vector3d::from(hit.plane.projectionCentre);
  const double distance = length(fromCentre);
  double g[3] = {0, 0, 0};
  if (distance > 0) {
    const double direction[3] = {fromCentre.x, fromCentre.y, fromCentre.z};
    hostServices.environment->radiance(direction, hit.mp.spotSize / distance, g);
  }
  const Vector3d G = Vector3d::from(g);
  const Vector3d reflected = geometryReflection(hit, Nb);
  const Vector3d R = shadow.color + (1.0 - shadow.density) * G + reflected;
  return {R, G, 0.0, 0.0, 1.0, reflected, shadow.density};
}

}  // namespace horizel

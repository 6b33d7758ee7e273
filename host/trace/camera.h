// The pinhole camera: a horizontal field of view, rays through pixel (x, y) with x to the
// right and y down, and the footprint growth per unit of distance handed to volumetrics.
#pragma once

#include "host/scene/scene.h"
#include "host/scene/vec3.h"

namespace horizel::host {

class CameraRays {
 public:
  CameraRays(const Camera &camera, double time, int width, int height);

  Vec3 origin() const { return frame_.position; }
  // Unit direction through the point (x + sx, y + sy) of the image.
  Vec3 direction(double x, double y) const {
    double a = (2 * x / width_ - 1) * tanHalf_;
    double b = (1 - 2 * y / height_) * tanHalf_ * height_ / width_;
    return normalized(frame_.forward + frame_.right * a + frame_.up * b);
  }
  double frustum() const { return 2 * tanHalf_ / width_; }
  // Where the point P appears in the image: the position (x, y) in pixels whose direction()
  // meets it; false for a point level with the camera or behind it.
  bool imagePosition(Vec3 P, double &x, double &y) const {
    const Vec3 d = P - frame_.position;
    const double ahead = dot(d, frame_.forward);
    if (!(ahead > 0)) return false;
    const double a = dot(d, frame_.right) / ahead, b = dot(d, frame_.up) / ahead;
    x = (a / tanHalf_ + 1) * width_ / 2;
    y = (1 - b / (tanHalf_ * height_ / width_)) * height_ / 2;
    return true;
  }

 private:
  ItemFrame frame_;
  int width_, height_;
  double tanHalf_;
};

// Offset in the pixel of sample k of n: the centre for one sample, otherwise a stratified
// pattern turned by a per-pixel hash, the same on every run.
void pixelSampleOffset(int x, int y, int k, int n, double &sx, double &sy);

}  // namespace horizel::host

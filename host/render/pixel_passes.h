// The render passes of one pixel, gathered over its samples as the colour is. Depth, normal
// and position come from one sample, the one nearest the pixel's centre, so that a pixel on
// an edge holds a point of one surface or the other, never a blend that lies on neither;
// albedo, shadow, reflection and coverage are averaged over the samples like the colour.
#pragma once

#include <vector>

#include "host/scene/picture.h"
#include "host/scene/render_passes.h"
#include "host/trace/pass_sample.h"

namespace horizel::host {

class PixelPasses {
 public:
  // Adds the sample at offset (sx, sy) inside the pixel.
  void add(const PassSample &s, double sx, double sy) {
    const double d2 = (sx - 0.5) * (sx - 0.5) + (sy - 0.5) * (sy - 0.5);
    if (!(d2 >= centreDistance2_)) {
      centreDistance2_ = d2;
      central_ = s;
    }
    albedo_ += s.albedo;
    shadow_ += s.shadow;
    reflection_ += s.reflection;
    coverage_ += s.coverage;
  }

  // Writes the pixel (x, y) of `picture`, whose pass channels were made by passChannelNames
  // for `passes`, as the average of `samples` samples; then starts the next pixel.
  void store(Picture &picture, unsigned passes, int x, int y, int samples) {
    const size_t at = size_t(y) * size_t(picture.width) + size_t(x);
    const double n = double(samples);
    std::vector<PassChannel>::iterator c = picture.passes.begin();
    auto put = [&](double v) { (c++)->values[at] = float(v); };
    auto put3 = [&](Vec3 v) {
      put(v.x);
      put(v.y);
      put(v.z);
    };
    const bool hit = central_.hit;
    if (passes & HZPASS_DEPTH) put(hit ? central_.depth : double(kBackdropDepth));
    if (passes & HZPASS_NORMAL) put3(hit ? central_.normal : Vec3{});
    if (passes & HZPASS_POSITION) put3(hit ? central_.position : Vec3{});
    if (passes & HZPASS_ALBEDO) put3(albedo_ / n);
    if (passes & HZPASS_SHADOW) put3(Vec3{1, 1, 1} * (shadow_ / n));
    if (passes & HZPASS_REFLECTION) put3(reflection_ / n);
    if (passes & HZPASS_COVERAGE) put(coverage_ / n);
    *this = PixelPasses();
  }

 private:
  double centreDistance2_ = 1e300;
  PassSample central_;
  Vec3 albedo_, reflection_;
  double shadow_ = 0, coverage_ = 0;
};

}  // namespace horizel::host

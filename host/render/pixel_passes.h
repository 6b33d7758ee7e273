// The render passes of one pixel, gathered over its samples as the colour is. Depth, normal
// and position come from one sample, the one nearest the pixel's centre, so that a pixel on
// an edge holds a point of one surface or the other, never a blend that lies on neither;
// albedo, shadow, reflection and coverage are averaged over the samples like the colour.
#pragma once

#include <cassert>
#include <cstddef>

#include "host/scene/picture.h"
#include "host/scene/render_passes.h"
#include "host/trace/pass_sample.h"

namespace horizel::host {

class PixelPasses {
 public:
  // For the pass channels of `picture`, made by passChannelNames(passes).
  PixelPasses(Picture &picture, unsigned passes) : passes_(passes), width_(size_t(picture.width)) {
    assert(picture.passes.size() <= kMaxChannels);
    for (size_t c = 0; c < picture.passes.size() && c < kMaxChannels; ++c)
      channels_[c] = picture.passes[c].values.data();
  }

  // Adds the sample at offset (sx, sy) inside the pixel.
  void add(const PassSample &s, double sx, double sy) {
    const double d2 = (sx - 0.5) * (sx - 0.5) + (sy - 0.5) * (sy - 0.5);
    if (!(d2 >= centreDistance2_)) {
      centreDistance2_ = d2;
      hit_ = s.hit;
      depth_ = s.depth;
      normal_ = s.normal;
      position_ = s.position;
    }
    albedo_ += s.albedo;
    shadow_ += s.shadow;
    reflection_ += s.reflection;
    coverage_ += s.coverage;
  }

  // Writes pixel (x, y) as the average of `samples` samples, then starts the next pixel.
  void store(int x, int y, int samples) {
    const size_t at = size_t(y) * width_ + size_t(x);
    float *const *c = channels_;
    auto put = [&](double v) { (*c++)[at] = float(v); };
    auto put3 = [&](Vec3 v) {
      put(v.x);
      put(v.y);
      put(v.z);
    };
    if (passes_ & HZPASS_DEPTH) put(hit_ ? depth_ : double(kBackdropDepth));
    if (passes_ & HZPASS_NORMAL) put3(hit_ ? normal_ : Vec3{});
    if (passes_ & HZPASS_POSITION) put3(hit_ ? position_ : Vec3{});
    if (passes_ & HZPASS_ALBEDO) put3(albedo_ / double(samples));
    if (passes_ & HZPASS_SHADOW) put3(Vec3{1, 1, 1} * (shadow_ / double(samples)));
    if (passes_ & HZPASS_REFLECTION) put3(reflection_ / double(samples));
    if (passes_ & HZPASS_COVERAGE) put(coverage_ / double(samples));
    centreDistance2_ = 1e300;
    albedo_ = reflection_ = Vec3{};
    shadow_ = coverage_ = 0;
  }

 private:
  static constexpr size_t kMaxChannels = 17;  // every pass at once: 1 + 5 × 3 + 1
  unsigned passes_;
  size_t width_;
  float *channels_[kMaxChannels] = {};
  double centreDistance2_ = 1e300;
  bool hit_ = false;
  double depth_ = 0;
  Vec3 normal_, position_, albedo_, reflection_;
  double shadow_ = 0, coverage_ = 0;
};

}  // namespace horizel::host

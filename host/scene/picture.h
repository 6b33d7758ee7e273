// A floating-point picture: linear RGB, with coverage (alpha) when a render asks for it.
// Colours are premultiplied by coverage, as compositing produces them. A picture may hold
// a rectangle of a larger frame (a piece of a frame rendered on its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scene/vec3.h"

namespace horizel::host {

// True when a picture of width × height holds more than `maxPixels` pixels. No product is
// formed, so that sizes read from a file cannot overflow it.
inline bool morePixelsThan(uint64_t width, uint64_t height, uint64_t maxPixels) {
  return height != 0 && width > maxPixels / height;
}

// The most pixels a picture file may claim before it is refused unread (16k × 16k).
inline constexpr uint64_t kMaxPicturePixels = uint64_t(16384) * 16384;

// Every channel a file holds counts, not only the pixels: a picture file may hold at most as
// many bytes of pixel data (pixels × channels × bytes a channel, as the file stores them) as
// its pixel limit's worth of pixels of four 32-bit channels.
inline constexpr uint64_t kMaxBytesPerPixel = 16;
inline uint64_t maxPictureBytes(uint64_t maxPixels) {
  return maxPixels > UINT64_MAX / kMaxBytesPerPixel ? UINT64_MAX : maxPixels * kMaxBytesPerPixel;
}
// True when width × height pixels of `bytesPerPixel` bytes each are more than `maxBytes`.
// No product that could overflow is formed.
inline bool moreBytesThan(uint64_t width, uint64_t height, uint64_t bytesPerPixel,
                          uint64_t maxBytes) {
  if (bytesPerPixel == 0 || width == 0 || height == 0) return false;
  if (morePixelsThan(width, height, maxBytes)) return true;
  return width * height > maxBytes / bytesPerPixel;
}

// A picture file over one of the limits above, in pixels or bytes; the message quotes the
// limit.
class PictureLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle of pixels: x0 and y0 included, x1 and y1 excluded.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelRect &) const = default;
};

// What a picture file says of its pixels before they are read: how many, the frame they
// belong to and where they lie in it, alpha, and the frame number.
struct PictureLayout {
  int width = 0, height = 0;
  int frameWidth = 0, frameHeight = 0;
  int originX = 0, originY = 0;
  bool alpha = false;
  std::optional<int> frame;
  std::vector<std::string> passChannels;  // names of the pass channels beside the colour
  PixelRect region() const { return {originX, originY, originX + width, originY + height}; }
  bool operator==(const PictureLayout &) const = default;
};

// "x0 x1 y0 y1", the order of --pixel-bounds.
inline std::string describePixels(const PixelRect &r) {
  return std::to_string(r.x0) + " " + std::to_string(r.x1) + " " + std::to_string(r.y0) + " " +
         std::to_string(r.y1);
}

// One channel of a render pass beside the colour ("Z", "N.X", ...): a value per pixel, row by
// row from the top left.
struct PassChannel {
  std::string name;
  std::vector<float> values;
};

struct Picture {
  int width = 0, height = 0;  // of the pixels held
  std::vector<float> pixels;  // RGB, row by row from the top left
  std::vector<float> alpha;   // one value per pixel; empty when the picture has no alpha
  // The whole frame the pixels belong to, and where they lie in it.
  int frameWidth = 0, frameHeight = 0;
  int originX = 0, originY = 0;
  std::optional<int> frame;         // the animation frame shown, when known
  std::vector<PassChannel> passes;  // render passes, when a render asks for them

  Picture() = default;
  Picture(int w, int h, bool withAlpha = false)
      : width(w),
        height(h),
        pixels(size_t(w) * size_t(h) * 3, 0.0f),
        alpha(withAlpha ? size_t(w) * size_t(h) : 0, 0.0f),
        frameWidth(w),
        frameHeight(h) {}

  bool hasAlpha() const { return !alpha.empty(); }
  PictureLayout layout() const {
    PictureLayout l{width,   height,     frameWidth, frameHeight, originX,
                    originY, hasAlpha(), frame,      {}};
    for (const PassChannel &c : passes) l.passChannels.push_back(c.name);
    return l;
  }
  // Adds a pass channel of zeros for every name.
  void addPassChannels(const std::vector<std::string> &names) {
    for (const std::string &name : names)
      passes.push_back({name, std::vector<float>(size_t(width) * size_t(height), 0.0f)});
  }
  // The pixels held, in frame coordinates.
  PixelRect region() const { return {originX, originY, originX + width, originY + height}; }
  bool isWholeFrame() const {
    return originX == 0 && originY == 0 && width == frameWidth && height == frameHeight;
  }

  Vec3 at(int x, int y) const {
    const float *p = &pixels[(size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  void set(int x, int y, Vec3 c) {
    float *p = &pixels[(size_t(y) * width + x) * 3];
    p[0] = float(c.x);
    p[1] = float(c.y);
    p[2] = float(c.z);
  }
  float alphaAt(int x, int y) const { return hasAlpha() ? alpha[size_t(y) * width + x] : 1.0f; }
  void setAlpha(int x, int y, double a) {
    if (hasAlpha()) alpha[size_t(y) * width + x] = float(a);
  }
};

// The sRGB encoding of a linear value, clamped to 0..1, and its inverse.
double srgbEncode(double linear);
double srgbDecode(double encoded);

}  // namespace horizel::host

// A floating-point RGB picture and the files it is written to. The file type follows the
// extension: .png is 8-bit sRGB-encoded, .exr and .pfm hold the linear values as they are.
#pragma once

#include <string>
#include <vector>

#include "host/scene/vec3.h"

namespace horizel::host {

struct Picture {
  int width = 0, height = 0;
  std::vector<float> pixels;  // RGB, row by row from the top left

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3, 0.0f) {}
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
};

// The sRGB encoding of a linear value, clamped to 0..1.
double srgbEncode(double linear);

// True when the extension of `path` names a format writePicture knows.
bool isKnownPictureFormat(const std::string &path);

// Writes the picture to `path`, by way of a temporary file beside it that is renamed into
// place, so that a failed write never leaves a partial file. Throws std::runtime_error with
// the path in the message.
void writePicture(const Picture &image, const std::string &path);

// Reads a picture that writePicture wrote (PNG values are decoded back to linear). Throws
// std::runtime_error when the file cannot be read.
Picture readPicture(const std::string &path);

// `pattern` with the frame number inserted before the extension: "out.png", 7 -> "out_0007.png".
std::string numberedPath(const std::string &pattern, int frame);

}  // namespace horizel::host

/*
 * Converts between linear float pictures, premultiplied when they have alpha, and 8-bit sRGB PNG
 * through libpng's simplified API. Writing divides colour by alpha before encoding, and reading
 * multiplies it back after decoding, so the sRGB curve is applied to straight colour both ways.
 * Errors carry the reason without the path, which is left to the caller to add.
 */
#include "host/output/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace horizel::host {

namespace {

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// srgbEncode returns 0..1 and maps NaN to 0, so the rounded value fits a byte.
uint8_t encode8(double linear) {
  return static_cast<uint8_t>(std::lround(srgbEncode(linear) * 255.0));
}

}  // namespace

// All samples are encoded in memory before the file is opened, since opening truncates whatever is
// there.
void writePng(const Picture &picture, const std::string &path) {
  const bool alpha = picture.hasAlpha();
  const int channels = alpha ? 4 : 3;
  const size_t count = size_t(picture.width) * size_t(picture.height);
  std::vector<uint8_t> bytes(count * channels);
  for (size_t p = 0; p < count; ++p) {
    const float *c = &picture.pixels[p * 3];
    uint8_t *out = &bytes[p * channels];
    if (!alpha) {
      for (int k = 0; k < 3; ++k) out[k] = encode8(c[k]);
      continue;
    }
    // PNG keeps colour apart from coverage: undo the premultiplication.
    double a = std::clamp(double(picture.alpha[p]), 0.0, 1.0);
    // Premultiplied 0.25 at alpha 0.5 is straight 0.5, stored as 188 with alpha 128. At alpha 0
    // there is no colour to recover, and the test avoids dividing by zero.
    for (int k = 0; k < 3; ++k) out[k] = a > 0 ? encode8(c[k] / a) : 0;
    out[3] = static_cast<uint8_t>(std::lround(a * 255.0));
  }

  File file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error(std::strerror(errno));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are tightly packed, as they are in bytes.
  int ok = png_image_write_to_stdio(&image, file.get(), 0, bytes.data(), 0, nullptr);
  std::string reason = image.message;
  png_image_free(&image);
  if (!ok) throw std::runtime_error(reason.empty() ? "cannot encode the PNG" : reason);
  // Cleared so that a stale error from an earlier call is not reported as the cause of this one.
  errno = 0;
  // Flushing pushes the buffered tail out now, so that a full disk shows up as an error here.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    throw std::runtime_error(errno ? std::strerror(errno) : "write failed");
  // Released from the owner first, so that the result of fclose can be checked and the file is not
  // closed a second time by FileCloser.
  std::FILE *raw = file.release();
  if (std::fclose(raw) != 0) throw std::runtime_error(std::strerror(errno));
}

Picture readPng(const std::string &path, uint64_t maxPixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG (" + reason + ")");
  }
  // Check the size the header claims before any pixel memory is taken.
  uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
  if (pixels > maxPixels) {
    png_image_free(&image);
    throw std::runtime_error("the PNG claims " + std::to_string(image.width) + "x" +
                             std::to_string(image.height) + " pixels, more than the limit of " +
                             std::to_string(maxPixels));
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Setting the format between the two read calls makes libpng convert grey, palette and other
  // layouts to plain 8-bit RGB or RGBA. PNG_IMAGE_SIZE depends on it, so it must be set before the
  // buffer is sized.
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG (" + reason + ")");
  }
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height), alpha);
  for (size_t p = 0; p < pixels; ++p) {
    const uint8_t *in = &bytes[p * channels];
    double a = alpha ? in[3] / 255.0 : 1.0;
    // Colour is made linear first and then multiplied by alpha; without alpha the factor is 1.
    for (int k = 0; k < 3; ++k) picture.pixels[p * 3 + k] = float(srgbDecode(in[k] / 255.0) * a);
    if (alpha) picture.alpha[p] = float(a);
  }
  return picture;
}

}  // namespace horizel::host

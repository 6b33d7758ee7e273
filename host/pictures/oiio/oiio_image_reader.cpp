#include "host/pictures/oiio/oiio_image_reader.h"

#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/c_guard.h"
#include "host/scene/picture.h"

namespace {

using horizel::host::moreBytesThan;
using horizel::host::morePixelsThan;

constexpr int kFailed = 1, kOverLimit = 2;

// A header claiming more pixels than this for each byte of its file belongs to a truncated or
// forged file: lossy codecs pack a flat colour tight, but not that tight.
constexpr uint64_t kMaxPixelsPerFileByte = uint64_t(1) << 20;

// The fewest bytes the pixels of a Radiance file of `width` × `height` take. Lines of 8 to
// 32767 pixels may be run-length coded: 4 bytes, then each of the 4 channels in runs of at
// most 127 equal values of 2 bytes each. Other lines, and lines not so coded, take 4 bytes a
// pixel.
uint64_t fewestRadianceBytes(uint64_t width, uint64_t height) {
  constexpr uint64_t kLongestRun = 127;
  const uint64_t line = width >= 8 && width <= 0x7fff
                            ? 4 + 4 * 2 * ((width + kLongestRun - 1) / kLongestRun)
                            : 4 * width;
  return line * height;  // no overflow: both sides were found within the pixel limit
}

// Whether `width` × `height` pixels are more than a file of `fileBytes` bytes can hold in
// `format`.
bool moreThanFileHolds(const std::string &format, uint64_t width, uint64_t height,
                       uint64_t fileBytes) {
  if (format == "hdr") return fewestRadianceBytes(width, height) > fileBytes;
  // A grey PFM (the one kind this reader is given) holds a raw float a pixel.
  if (format == "pnm") return width * height * sizeof(float) > fileBytes;
  return fileBytes <= UINT64_MAX / kMaxPixelsPerFileByte &&
         morePixelsThan(width, height, fileBytes * kMaxPixelsPerFileByte);
}

int fail(char *error, int errorSize, const std::string &why, int status = kFailed) {
  // Some of the library's readers refuse a damaged header without a word.
  std::snprintf(error, size_t(errorSize), "%s",
                why.empty() ? "the file is damaged (its reader gave no reason)" : why.c_str());
  return status;
}

std::string sizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int horizel_read_image(
    const char *file, const char *format, uint64_t fileBytes, uint64_t maxPixels, uint64_t maxBytes,
    int *width, int *height, float **rgb, int *encoded, char *error, int errorSize) {
  const int status = horizel::host::guarded(-1, [&] {
    // The reader of the format the caller found, never one chosen by the file's name.
    auto in = OIIO::ImageInput::create(format);
    if (!in) return fail(error, errorSize, OIIO::geterror());
    in->threads(1);
    OIIO::ImageSpec opened;
    if (!in->open(file, opened)) return fail(error, errorSize, in->geterror());
    const OIIO::ImageSpec &spec = in->spec();
    const int w = spec.width, h = spec.height, nc = spec.nchannels;
    if (w <= 0 || h <= 0 || nc <= 0) return fail(error, errorSize, "the image is empty");
    if (spec.depth > 1)
      return fail(error, errorSize,
                  "the image is a volume of " + std::to_string(spec.depth) + " slices");
    if (morePixelsThan(uint64_t(w), uint64_t(h), maxPixels))
      return fail(error, errorSize,
                  "the image claims " + sizeText(w, h) + " pixels, more than the limit of " +
                      std::to_string(maxPixels) + " pixels",
                  kOverLimit);
    const uint64_t bytesPerPixel = spec.pixel_bytes(true);
    if (moreBytesThan(uint64_t(w), uint64_t(h), bytesPerPixel, maxBytes))
      return fail(error, errorSize,
                  "the image holds " + sizeText(w, h) + " pixels of " + std::to_string(nc) +
                      " channels (" + std::to_string(uint64_t(w) * uint64_t(h) * bytesPerPixel) +
                      " bytes), more than the limit of " + std::to_string(maxBytes) + " bytes",
                  kOverLimit);
    if (moreThanFileHolds(format, uint64_t(w), uint64_t(h), fileBytes))
      return fail(error, errorSize,
                  "the image claims " + sizeText(w, h) + " pixels, more than its " +
                      std::to_string(fileBytes) + " bytes can hold (a truncated or damaged file)");
    // Colour from the first three channels, or grey from the first; only those are read.
    const int used = nc >= 3 ? 3 : 1;
    if (used == 1 && spec.alpha_channel == 0)
      return fail(
          error, errorSize,
          "the image has no colour channels: its channel is " + std::string(spec.channel_name(0)));
    std::vector<float> raw(size_t(w) * size_t(h) * size_t(used));
    if (!in->read_image(0, 0, 0, used, OIIO::TypeDesc::FLOAT, raw.data()))
      return fail(error, errorSize, in->geterror());
    // Decoders that go on over a damaged file (libjpeg fills what is cut off) say so here.
    if (in->has_error()) return fail(error, errorSize, in->geterror());
    std::string space = spec.get_string_attribute("oiio:ColorSpace");
    auto *out = static_cast<float *>(std::malloc(size_t(w) * size_t(h) * 3 * sizeof(float)));
    if (!out) return fail(error, errorSize, "out of memory");
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
      for (int c = 0; c < 3; ++c) out[i * 3 + size_t(c)] = raw[i * size_t(used) + size_t(c % used)];
    *width = w;
    *height = h;
    *rgb = out;
    *encoded = !spec.format.is_floating_point() && space != "Linear" && space != "linear";
    return 0;
  });
  if (status >= 0) return status;
  // Even a failure with no message of its own (memory ran out) gives a reason.
  std::snprintf(error, size_t(errorSize), "%s", "the image library failed while reading it");
  return 1;
}

/*
 * Reads one image file through OpenImageIO into a block of three floats per pixel, behind a C
 * interface that reports failure by status and text. It returns 0 on success and 1 on failure, and
 * sets the outputs only on success. The block comes from malloc, and the caller must release it
 * with free.
 */
#include "host/textures/oiio/oiio_image_reader.h"

#include <OpenImageIO/imageio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/c_guard.h"

namespace {

int fail(char *error, int errorSize, const std::string &why) {
  std::snprintf(error, size_t(errorSize), "%s", why.c_str());
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int horizel_read_image(
    const char *file, uint64_t maxPixels, int *width, int *height, float **rgb, int *encoded,
    char *error, int errorSize) {
  const int status = horizel::host::guarded(-1, [&] {
    auto in = OIIO::ImageInput::open(file);
    if (!in) return fail(error, errorSize, OIIO::geterror());
    const OIIO::ImageSpec &spec = in->spec();
    const int w = spec.width, h = spec.height, nc = spec.nchannels;
    if (w <= 0 || h <= 0 || nc <= 0) return fail(error, errorSize, "the image is empty");
    // Multiplied in 64 bits, since 65536x65536 would overflow an int, and checked before anything
    // is allocated for the pixels.
    if (uint64_t(w) * uint64_t(h) > maxPixels)
      return fail(error, errorSize,
                  "the image claims " + std::to_string(w) + "x" + std::to_string(h) +
                      " pixels, more than the limit of " + std::to_string(maxPixels));
    std::vector<float> raw(size_t(w) * size_t(h) * size_t(nc));
    if (!in->read_image(0, 0, 0, nc, OIIO::TypeDesc::FLOAT, raw.data()))
      return fail(error, errorSize, in->geterror());
    std::string space = spec.get_string_attribute("oiio:ColorSpace");
    // Allocated after the last read that can fail, so no error return has to free it.
    auto *out = static_cast<float *>(std::malloc(size_t(w) * size_t(h) * 3 * sizeof(float)));
    if (!out) return fail(error, errorSize, "out of memory");
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
      for (int c = 0; c < 3; ++c) {
        // With fewer than three channels, channel 0 fills all three; channels past the third are
        // dropped.
        float v = raw[i * size_t(nc) + size_t(nc >= 3 ? c : 0)];
        out[i * 3 + size_t(c)] = v;
      }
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

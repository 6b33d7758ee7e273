// Image files: texture images (readImageFile) and pictures read back for merging
// (readPicture). The first byte chooses the file name's extension, which readPicture goes
// by; readImageFile goes by the file's first bytes, and is given only the formats the host
// reads itself (every other format goes to OpenImageIO, which is not this project's code).
// Any file is either refused with a reason or read into as many pixels as it says it has.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "host/pictures/image_file.h"
#include "host/pictures/image_output.h"

using namespace horizel::host;

namespace {

constexpr uint64_t kMaxPixels = uint64_t(1) << 22;

void checkSize(int width, int height, size_t values, size_t perPixel, const char *what) {
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels ||
      values != size_t(width) * size_t(height) * perPixel)
    horizel::fuzz::fail(std::string(what) + " gave " + std::to_string(width) + "x" +
                        std::to_string(height) + " pixels in " + std::to_string(values) +
                        " values");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  horizel::fuzz::limitInputs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static const char *const kExtensions[] = {".png", ".exr", ".pfm"};
  const std::string &file =
      horizel::fuzz::writeInputFile(data + 1, size - 1, kExtensions[data[0] % 3]);

  if (readByHost(file)) {
    ImagePixels pixels;
    std::string error;
    if (readImageFile(file, size - 1, kMaxPixels, pixels, error))
      checkSize(pixels.width, pixels.height, pixels.rgb.size(), 3, "readImageFile");
    else if (error.empty())
      horizel::fuzz::fail("readImageFile refused the file without a reason");
  }

  try {
    Picture picture = readPicture(file, kMaxPixels);
    checkSize(picture.width, picture.height, picture.pixels.size(), 3, "readPicture");
    if (picture.hasAlpha())
      checkSize(picture.width, picture.height, picture.alpha.size(), 1, "readPicture's alpha");
  } catch (const std::runtime_error &) {
  }
  return 0;
}

// Image files: texture images and panoramas (every format a scene may name) and pictures read
// back for merging (readPicture). The first byte chooses the file name's extension, which
// readPicture goes by; the image readers go by the file's first bytes. PNG, OpenEXR and PFM
// go through readImageFile, the host's own readers; JPEG, TIFF, Radiance HDR, TGA and grey
// PFM through the OpenImageIO reader library called here, in the fuzzer's own process: the
// program reads them in a reader process, where a crash would be a refusal, but libFuzzer
// must see the crash. Any file is either refused with a reason or read into as many pixels
// as it says it has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/pictures/image_file.h"
#include "host/pictures/image_format.h"
#include "host/pictures/image_output.h"
#include "host/pictures/oiio/oiio_image_reader.h"
#include "host/scene/picture.h"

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

// The reader library on a file of a format the host does not read itself, as the reader
// process calls it.
void readThroughLibrary(const std::string &file, ImageFormat format, uint64_t fileBytes) {
  int width = 0, height = 0, encoded = 0;
  float *rgb = nullptr;
  char why[512] = {0};
  const int status = horizel_read_image(file.c_str(), oiioFormatName(format), fileBytes, kMaxPixels,
                                        maxPictureBytes(kMaxPixels), &width, &height, &rgb,
                                        &encoded, why, int(sizeof why));
  if (status == 0) {
    if (!rgb) horizel::fuzz::fail("the reader library read the file into no values");
    checkSize(width, height, size_t(width) * size_t(height) * 3, 3, "the reader library");
    // Every value is touched, so that a short buffer is an AddressSanitizer report.
    volatile float sum = 0;
    for (size_t i = 0; i < size_t(width) * size_t(height) * 3; ++i) sum = sum + rgb[i];
    std::free(rgb);
  } else if (status != 1 && status != 2) {
    horizel::fuzz::fail("the reader library answered " + std::to_string(status));
  } else if (why[0] == '\0') {
    horizel::fuzz::fail("the reader library refused the file without a reason");
  }
}

// OpenImageIO 2.4's TGA reader reads past a colour map when a pixel's index runs beyond it,
// which no check of the header can see: the program contains that crash in its reader process
// (ImageInputs.ATgaThatCrashesTheLibraryIsRefusedNamingTheFile), and the fuzzer passes over
// colour-mapped TGA files so as to look for faults not known yet.
bool knownLibraryCrash(ImageFormat format, std::string_view bytes) {
  return format == ImageFormat::Tga && bytes.size() > 2 && bytes[1] == 1 &&
         (bytes[2] == 1 || bytes[2] == 9);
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

  const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::optional<ImageFormat> format = imageFormatOf(bytes.substr(0, kImageHeadBytes));
  if (readByHost(file)) {
    ImagePixels pixels;
    std::string error;
    if (readImageFile(file, size - 1, kMaxPixels, pixels, error))
      checkSize(pixels.width, pixels.height, pixels.rgb.size(), 3, "readImageFile");
    else if (error.empty())
      horizel::fuzz::fail("readImageFile refused the file without a reason");
  } else if (format && !knownLibraryCrash(*format, bytes)) {
    readThroughLibrary(file, *format, size - 1);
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

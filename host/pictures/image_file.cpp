#include "host/pictures/image_file.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "host/pictures/display_window.h"
#include "host/pictures/exr_file.h"
#include "host/pictures/oiio/oiio_image_reader.h"
#include "host/pictures/pfm_file.h"
#include "host/pictures/picture_values.h"
#include "host/pictures/png_file.h"
#include "host/scene/picture.h"

namespace horizel::host {

namespace fs = std::filesystem;

namespace {

enum class Format { Png, Exr, Pfm, Other };

// By the file's first bytes, so that a misnamed file is still read by the right reader.
Format formatOf(const std::string &file) {
  char head[4] = {0, 0, 0, 0};
  std::ifstream in(file, std::ios::binary);
  in.read(head, sizeof head);
  if (in.gcount() >= 4 && std::string(head + 1, 3) == "PNG") return Format::Png;
  if (in.gcount() >= 4 && uint8_t(head[0]) == 0x76 && uint8_t(head[1]) == 0x2f &&
      uint8_t(head[2]) == 0x31 && uint8_t(head[3]) == 0x01)
    return Format::Exr;
  if (in.gcount() >= 3 && head[0] == 'P' && head[1] == 'F' && std::isspace(head[2]))
    return Format::Pfm;
  return Format::Other;
}

// The OpenImageIO reader library beside the program, opened once on first use.
HorizelReadImageFunc *oiioReader(std::string &error) {
  static std::once_flag once;
  static HorizelReadImageFunc *reader = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path library = (ec ? fs::path(".") : exe.parent_path()) / "horizel_oiio.so";
    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char *why = ::dlerror();
      failure =
          "cannot load the image reader " + library.string() + (why ? ": " + std::string(why) : "");
      return;
    }
    reader = reinterpret_cast<HorizelReadImageFunc *>(::dlsym(handle, "horizel_read_image"));
    if (!reader) failure = library.string() + " has no horizel_read_image";
  });
  error = failure;
  return reader;
}

// A PNG header claiming far more pixels than its file could hold is a truncated or forged
// file: PNG's deflate packs at most 1032:1.
constexpr uint64_t kMaxPngCompression = 2048;

std::string sizeText(uint64_t width, uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

constexpr const char *kRaiseLimit = " (raise it with HORIZEL_MAX_IMAGE_PIXELS)";

void keepColour(Picture &&picture, ImagePixels &out) {
  out.width = picture.width;
  out.height = picture.height;
  out.rgb = std::move(picture.pixels);
}

// Reads with the host's own readers; false for a format they do not read.
bool readOwnFormat(const std::string &file, uint64_t fileBytes, uint64_t maxPixels,
                   ImagePixels &out) {
  auto checkPng = [&](uint32_t width, uint32_t height, int channels) {
    const uint64_t pixels = uint64_t(width) * height;
    if (pixels > maxPixels)
      throw std::runtime_error("is " + sizeText(width, height) +
                               " pixels, more than the limit of " + std::to_string(maxPixels) +
                               " pixels" + kRaiseLimit);
    if (pixels * uint64_t(channels) / kMaxPngCompression > fileBytes)
      throw std::runtime_error("claims " + sizeText(width, height) + " pixels, more than its " +
                               std::to_string(fileBytes) +
                               " bytes can hold (a truncated or damaged file)");
  };
  switch (formatOf(file)) {
    case Format::Png:
      keepColour(readPng(file, checkPng, true), out);
      return true;
    case Format::Exr:
      // The whole frame: where the data window does not reach is black.
      keepColour(inDisplayWindow(readExr(file, maxPixels)), out);
      return true;
    case Format::Pfm:
      keepColour(readPfm(file, maxPixels), out);
      return true;
    case Format::Other:
      break;
  }
  return false;
}

// Reads with the OpenImageIO library.
bool readOtherFormat(const std::string &file, uint64_t fileBytes, uint64_t maxPixels,
                     ImagePixels &out, std::string &error) {
  HorizelReadImageFunc *reader = oiioReader(error);
  if (!reader) return false;
  int w = 0, h = 0;
  float *rgb = nullptr;
  int encoded = 0;
  char why[512] = {0};
  if (const int status = reader(file.c_str(), fileBytes, maxPixels, maxPictureBytes(maxPixels), &w,
                                &h, &rgb, &encoded, why, sizeof why);
      status != 0) {
    error = std::string(why) + (status == 2 ? kRaiseLimit : "");
    return false;
  }
  std::unique_ptr<float, decltype(&std::free)> owned(rgb, &std::free);
  out.width = w;
  out.height = h;
  out.rgb.assign(rgb, rgb + size_t(w) * size_t(h) * 3);
  if (encoded)
    for (float &v : out.rgb) v = float(srgbDecode(v));
  return true;
}

}  // namespace

bool readByHost(const std::string &file) {
  return formatOf(file) != Format::Other;
}

bool readImageFile(const std::string &file, uint64_t fileBytes, uint64_t maxPixels,
                   ImagePixels &out, std::string &error, ImageValues values) {
  try {
    if (!readOwnFormat(file, fileBytes, maxPixels, out) &&
        !readOtherFormat(file, fileBytes, maxPixels, out, error))
      return false;
  } catch (const PictureLimitError &e) {
    error = e.what() + std::string(kRaiseLimit);
    return false;
  } catch (const std::bad_alloc &) {
    throw;  // not the file's fault: the caller says memory ran out
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
  if (values == ImageValues::MadeFinite) out.madeFinite = makeFinite(out.rgb);
  return true;
}

}  // namespace horizel::host

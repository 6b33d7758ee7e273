#include "host/pictures/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

#include "host/files/program_files.h"
#include "host/pictures/display_window.h"
#include "host/pictures/exr_file.h"
#include "host/pictures/exr_header_check.h"
#include "host/pictures/image_format.h"
#include "host/pictures/pfm_file.h"
#include "host/pictures/picture_values.h"
#include "host/pictures/png_file.h"
#include "host/pictures/reader_process.h"
#include "host/scene/picture.h"

namespace horizel::host {

namespace {

// The first bytes of `file`, which say its format, read through the one opening of every
// image file: empty, with the system's reason in `error`, when it cannot be opened (no
// permission to read it).
std::optional<std::string> headOf(const std::string &file, std::string &error) {
  // Non-blocking, so that a name that became a pipe does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string head(kImageHeadBytes, '\0');
  size_t done = 0;
  while (done < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + done, head.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  ::close(fd);
  head.resize(done);
  return head;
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

// The frame an EXR is read as, checked against what its file can hold before the picture's
// memory is taken: where the data window does not reach is black, so that a few hundred bytes
// could otherwise claim a black frame of gigabytes.
void checkExrFrame(const std::string &file, uint64_t fileBytes, uint64_t maxPixels) {
  const PictureLayout layout = readExrLayout(file, maxPixels);
  if (morePixelsThan(uint64_t(layout.frameWidth), uint64_t(layout.frameHeight),
                     exrPixelsHeldBy(fileBytes)))
    throw std::runtime_error("the EXR's display window claims " +
                             sizeText(uint64_t(layout.frameWidth), uint64_t(layout.frameHeight)) +
                             " pixels, more than its " + std::to_string(fileBytes) +
                             " bytes can hold (a truncated or damaged file)");
}

// Reads with the host's own readers; false for a format they do not read.
bool readOwnFormat(const std::string &file, ImageFormat format, uint64_t fileBytes,
                   uint64_t maxPixels, ImagePixels &out) {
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
  switch (format) {
    case ImageFormat::Png:
      keepColour(readPng(file, checkPng, true), out);
      out.pastPalette = pngPixelsPastPalette(file);
      return true;
    case ImageFormat::Exr:
      checkExrFrame(file, fileBytes, maxPixels);
      // The whole frame: where the data window does not reach is black.
      keepColour(inDisplayWindow(readExr(file, maxPixels)), out);
      return true;
    case ImageFormat::Pfm:
      keepColour(readPfm(file, maxPixels), out);
      return true;
    default:
      return false;
  }
}

// Reads with the OpenImageIO library, with the reader of `format` whatever the file's name,
// in a reader process of its own: the library's decoders are not this project's, and one
// that crashes on a damaged file must not take the program with it.
bool readOtherFormat(const std::string &file, ImageFormat format, uint64_t fileBytes,
                     uint64_t maxPixels, ImagePixels &out, std::string &error) {
  ReaderRequest request;
  request.file = file;
  request.format = oiioFormatName(format);
  request.fileBytes = fileBytes;
  request.maxPixels = maxPixels;
  request.maxBytes = maxPictureBytes(maxPixels);
  const std::string program = imageReaderProgram();
  if (::access(program.c_str(), X_OK) != 0) {
    error = "cannot find the image reader horizel-image-reader, looked for " + programFilePlaces() +
            " (" + std::filesystem::path(program).parent_path().string() + ")";
    return false;
  }
  ReaderReply read = readInReaderProcess(program, request,
                                         std::string("the ") + imageFormatName(format) + " reader");
  if (read.notStarted) throw ReaderNotStarted(read.error);
  if (read.status != 0) {
    error = read.error + (read.status == 2 ? kRaiseLimit : "");
    return false;
  }
  out.width = read.width;
  out.height = read.height;
  out.rgb = std::move(read.rgb);
  if (read.encoded)
    for (float &v : out.rgb) v = float(srgbDecode(v));
  return true;
}

}  // namespace

std::string pastPaletteWarning(const std::string &file, uint64_t count) {
  return file + ": " + std::to_string(count) + (count == 1 ? " pixel holds" : " pixels hold") +
         " a palette index past the end of the PNG's palette, and read" + (count == 1 ? "s" : "") +
         " as black";
}

bool readByHost(const std::string &file) {
  std::string error;
  const std::optional<std::string> head = headOf(file, error);
  if (!head) return false;
  switch (imageFormatOf(*head).value_or(ImageFormat::Tga)) {
    case ImageFormat::Png:
    case ImageFormat::Exr:
    case ImageFormat::Pfm:
      return true;
    default:
      return false;
  }
}

bool readImageFile(const std::string &file, uint64_t fileBytes, uint64_t maxPixels,
                   ImagePixels &out, std::string &error, ImageValues values) {
  // Every image file is opened here first: one that cannot be read says why (no permission)
  // before any reader, which would give reasons of its own.
  const std::optional<std::string> head = headOf(file, error);
  if (!head) return false;
  const std::optional<ImageFormat> format = imageFormatOf(*head);
  if (!format) {
    error = imageFormatRefusal(*head);
    return false;
  }
  try {
    if (!readOwnFormat(file, *format, fileBytes, maxPixels, out) &&
        !readOtherFormat(file, *format, fileBytes, maxPixels, out, error))
      return false;
  } catch (const PictureLimitError &e) {
    error = e.what() + std::string(kRaiseLimit);
    return false;
  } catch (const std::bad_alloc &) {
    throw;  // not the file's fault: the caller says memory ran out
  } catch (const ReaderNotStarted &) {
    throw;  // nor is this
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
  if (values == ImageValues::MadeFinite) out.madeFinite = makeFinite(out.rgb);
  return true;
}

}  // namespace horizel::host

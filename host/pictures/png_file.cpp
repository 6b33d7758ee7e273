/*
 * Converts between pictures of linear floats and PNG files. Writing encodes the pixels to 8-bit
 * sRGB in one buffer and hands it to libpng; the in-memory variant runs the same writer on an
 * anonymous file and reads the bytes back. Reading goes through libpng's simplified API, lets a
 * caller's check see the header first, then converts to linear values. The classic libpng calls
 * report errors by longjmp, so they sit in helpers that own no C++ objects, while their callers
 * hold the buffers and files and turn a failure into an exception or a zero count.
 */
#include "host/pictures/png_file.h"

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/pictures/c_file.h"

namespace horizel::host {

namespace {

// The rows are packed without padding, and the bytes belong to the caller, who must keep them
// alive during the write.
struct PixelRows {
  int width, height, channels;
  const uint8_t *bytes;
};

// The 8-bit sRGB code of a linear value, lround(srgbEncode(v) * 255), found in a table of
// the values where the code steps up; values within a hair of a step take the formula.
class SrgbEncoder {
 public:
  SrgbEncoder() {
    // Entry k is the linear value halfway between codes k and k + 1, where rounding moves up. 256
    // codes have 255 such steps.
    for (int k = 0; k < 255; ++k) steps_[k] = srgbDecode((k + 0.5) / 255.0);
  }
  uint8_t operator()(double v) const {
    // Written as a negation so that NaN also gives 0.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // The number of steps at or below v is the code itself. For v = 0.5, steps 0 to 187 are at or
    // below it, which gives 188.
    const int code = int(std::upper_bound(steps_, steps_ + 255, v) - steps_);
    // Rounding in the table could put a value this close to a step on the other side from the
    // formula. The tests on code keep the lookups inside the table at both ends.
    const bool nearStep = (code < 255 && v > steps_[code] * (1 - 1e-9)) ||
                          (code > 0 && v < steps_[code - 1] * (1 + 1e-9));
    return nearStep ? static_cast<uint8_t>(std::lround(srgbEncode(v) * 255.0))
                    : static_cast<uint8_t>(code);
  }

 private:
  double steps_[255];
};

// The caller zeroes this, so an empty message afterwards means libpng gave no reason.
struct WriteFailure {
  jmp_buf jump;
  char message[256];
};

extern "C" void onPngError(png_structp png, png_const_charp message) {
  auto *failure = static_cast<WriteFailure *>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  // libpng requires that an error handler does not return, and a C++ exception must not be thrown
  // through its C frames.
  longjmp(failure->jump, 1);
}

// An empty handler is passed because libpng prints warnings to stderr when it is given none.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

// Writes the rows with libpng. Only plain data lives here, as libpng's errors jump out of
// it. Fast compression: a picture is written once and read rarely.
bool writeRows(std::FILE *file, const PixelRows &rows, WriteFailure &failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 when first called and 1 when an error jumps back here. It must run before any
  // later libpng call that can fail, since the handler jumps through this buffer. png and info are
  // not changed in between, so both are still valid for the cleanup.
  if (!info || setjmp(failure.jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(rows.width), png_uint_32(rows.height), 8,
               rows.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Besides the sRGB mark this stores matching gamma and chromaticity values, for readers that do
  // not know the mark.
  png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < rows.height; ++y)
    png_write_row(png, rows.bytes + size_t(y) * size_t(rows.width) * size_t(rows.channels));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct ReadFailure {
  jmp_buf jump;
};

extern "C" void onPngReadError(png_structp png, png_const_charp) {
  longjmp(static_cast<ReadFailure *>(png_get_error_ptr(png))->jump, 1);
}

// Counts the indices past the palette's end in the rows of the palette PNG `file` (one
// index a byte, each interlacing pass's rows as they are stored). Only plain data lives here,
// as libpng's errors jump out of it; `row` is freed by the caller.
bool countPastPalette(std::FILE *file, ReadFailure &failure, png_bytep &row, uint64_t &count) {
  // row and count are references to the caller's variables, so their values survive a jump; locals
  // changed after setjmp would be indeterminate, and the row could not be freed.
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngReadError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(failure.jump)) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  png_colorp palette = nullptr;
  int entries = 0;
  if (!png_get_PLTE(png, info, &palette, &entries)) entries = 0;
  png_set_packing(png);  // one index a byte
  // Must follow the packing request, so that the row size below is that of unpacked rows: ten
  // 4-bit pixels take 5 bytes as stored but 10 here.
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info),
                    height = png_get_image_height(png, info);
  row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(png, info)));
  // Jumps back to the setjmp above, which cleans up and returns false.
  if (!row) png_error(png, "out of memory");
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // Interlace handling is not asked for, so libpng gives each pass's own smaller rows. Each pixel
  // belongs to exactly one pass and is counted once.
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    // A narrow picture has passes without columns, and the file stores no rows for them: at width
    // 3 the second pass, which starts at column 4, is empty.
    if (columns == 0) continue;
    for (png_uint_32 y = 0; y < rows; ++y) {
      png_read_row(png, row, nullptr);
      // Valid indices run from 0 to entries - 1, so with 200 entries 199 passes and 200 counts.
      for (png_uint_32 x = 0; x < columns; ++x) count += row[x] >= entries;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

uint64_t pngPixelsPastPalette(const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "rbe");
  if (!file) return 0;
  ReadFailure failure{};
  png_bytep row = nullptr;
  uint64_t count = 0;
  const bool read = countPastPalette(file, failure, row, count);
  std::free(row);
  std::fclose(file);
  // A count cut short by an error is dropped, not returned as a partial result.
  return read ? count : 0;
}

void writePng(const Picture &picture, int fd) {
  static const SrgbEncoder encode8;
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
    // A pixel without coverage has no colour to recover, so it becomes black and the division by
    // zero is avoided. Colour 0.25 at alpha 0.5 gives 0.5, code 188, while alpha is stored without
    // the sRGB curve, as 128.
    for (int k = 0; k < 3; ++k) out[k] = a > 0 ? encode8(c[k] / a) : 0;
    out[3] = static_cast<uint8_t>(std::lround(a * 255.0));
  }

  File file = writeStream(fd);
  WriteFailure failure{};
  if (!writeRows(file.get(), {picture.width, picture.height, channels, bytes.data()}, failure))
    throw std::runtime_error(failure.message[0] ? failure.message : "cannot encode the PNG");
  // ferror may report an earlier failed write although this flush succeeds; clearing errno keeps
  // an unrelated old error out of the message.
  errno = 0;
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
    throw std::runtime_error(errno ? std::strerror(errno) : "write failed");
  // Released first so that the stream is closed only once, here, where a failing close can still
  // be reported.
  std::FILE *raw = file.release();
  if (std::fclose(raw) != 0) throw std::runtime_error(std::strerror(errno));
}

std::string encodePng(const Picture &picture) {
  // An anonymous file in memory, so that the encoder writes exactly as it writes to disk.
  const int fd = ::memfd_create("horizel-png", MFD_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error(std::string("cannot encode the PNG: ") + std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{fd};
  writePng(picture, fd);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  // Finding the size left the offset at the end, so it has to go back to the start before reading.
  if (size < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    throw std::runtime_error(std::string("cannot encode the PNG: ") + std::strerror(errno));
  std::string bytes(size_t(size), '\0');
  // read may return fewer bytes than asked for, so it repeats until the measured size is reached;
  // an early end counts as a failure.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot encode the PNG: its bytes could not be read back");
    done += size_t(n);
  }
  return bytes;
}

Picture readPng(const std::string &path, uint64_t maxPixels, bool straight) {
  return readPng(
      path,
      [maxPixels](uint32_t width, uint32_t height, int) {
        // The product of two 32-bit sizes fits in 64 bits. A picture of exactly maxPixels is
        // accepted.
        if (uint64_t(width) * uint64_t(height) > maxPixels)
          throw std::runtime_error("the PNG claims " + std::to_string(width) + "x" +
                                   std::to_string(height) + " pixels, more than the limit of " +
                                   std::to_string(maxPixels));
      },
      straight);
}

Picture readPng(const std::string &path, const PngHeaderCheck &check, bool straight) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG (" + reason + ")");
  }
  // Check the size the header claims before any pixel memory is taken.
  const uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
  try {
    check(image.width, image.height, int(PNG_IMAGE_SAMPLE_CHANNELS(image.format)));
  } catch (...) {
    // png_image has no destructor, so what libpng holds for it must be released before the
    // exception goes on.
    png_image_free(&image);
    throw;
  }
  // Both flags describe the file and must be read before format is overwritten below with the
  // layout wanted from libpng. Grey and palette files are expanded to RGB by that request.
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool wide = (image.format & PNG_FORMAT_FLAG_LINEAR) != 0;  // 16 bits per channel
  const int channels = alpha ? 4 : 3;
  // 8-bit files are decoded from sRGB here; libpng linearises 16-bit ones itself.
  image.format = wide ? (alpha ? PNG_FORMAT_LINEAR_RGB_ALPHA : PNG_FORMAT_LINEAR_RGB)
                      : (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
  // The size macro uses the format just set, so the buffer matches what finish_read writes. On
  // success finish_read also releases the image, so there is no free after it.
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error("not a readable PNG (" + reason + ")");
  }
  const bool keepAlpha = alpha && !straight;
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height), keepAlpha);
  const auto *wideValues = reinterpret_cast<const uint16_t *>(bytes.data());
  for (size_t p = 0; p < pixels; ++p) {
    double v[4];
    for (int k = 0; k < channels; ++k)
      v[k] = wide ? wideValues[p * channels + k] / 65535.0 : bytes[p * channels + k] / 255.0;
    // libpng hands 16-bit colour premultiplied by alpha already.
    double a = alpha ? v[3] : 1.0;
    for (int k = 0; k < 3; ++k) {
      // Wide values are linear and premultiplied, so only straight output needs a division: 0.25
      // at alpha 0.5 becomes 0.5. 8-bit values are straight and are decoded first, then multiplied
      // by alpha on the next line unless straight is asked for. Without an alpha channel a is 1
      // and changes nothing.
      double linear = wide ? (a > 0 && straight ? v[k] / a : v[k]) : srgbDecode(v[k]);
      picture.pixels[p * 3 + k] = float(wide || straight ? linear : linear * a);
    }
    if (keepAlpha) picture.alpha[p] = float(a);
  }
  return picture;
}

}  // namespace horizel::host

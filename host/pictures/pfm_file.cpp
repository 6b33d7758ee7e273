/*
 * Moves colour between a Picture and a PFM stream, one whole row per call, last row first in both
 * directions. The reader settles format, pixel limit and file length from the header before it
 * creates the Picture.
 */
#include "host/pictures/pfm_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host/pictures/c_file.h"

namespace horizel::host {

void writePfm(const Picture &picture, int fd) {
  File file = writeStream(fd);
  // Cleared so that a failure that sets no errno is reported as "write failed", not with a stale
  // reason.
  errno = 0;
  bool ok = std::fprintf(file.get(), "PF\n%d %d\n-1.0\n", picture.width, picture.height) > 0;
  const size_t rowValues = size_t(picture.width) * 3;
  for (int y = picture.height - 1; y >= 0 && ok; --y)
    ok = std::fwrite(&picture.pixels[size_t(y) * rowValues], sizeof(float), rowValues,
                     file.get()) == rowValues;
  // Buffered bytes reach the file here, so a full disk shows up while its errno can still be
  // saved.
  ok = ok && std::fflush(file.get()) == 0;
  int error = errno;
  std::FILE *raw = file.release();
  // Closing can fail too, but its reason is taken only when nothing failed earlier.
  if (std::fclose(raw) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) throw std::runtime_error(error ? std::strerror(error) : "write failed");
}

Picture readPfm(const std::string &path, uint64_t maxPixels) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw std::runtime_error(std::strerror(errno));
  char magic[3] = {0, 0, 0};
  long long w = 0, h = 0;
  double scale = 0;
  // A negative scale marks little-endian values; only its sign is used. Grey files ("Pf") are
  // refused.
  if (std::fscanf(file.get(), "%2s %lld %lld %lf", magic, &w, &h, &scale) != 4 ||
      std::string(magic) != "PF" || w <= 0 || h <= 0 || scale >= 0)
    throw std::runtime_error("not a little-endian colour PFM file");
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  if (morePixelsThan(uint64_t(w), uint64_t(h), maxPixels))
    throw PictureLimitError("the PFM claims " + size + " pixels, more than the limit of " +
                            std::to_string(maxPixels) + " pixels");
  // Skips the one whitespace byte after the scale; otherwise every float would be read a byte off.
  std::fgetc(file.get());
  // The values follow the header uncompressed: a file too short for them is cut, and is
  // refused before their memory is taken.
  struct stat status {};
  const long header = std::ftell(file.get());
  // A 2x2 picture needs 48 bytes after the header, so 47 are refused. If the size or position
  // cannot be had, the row loop below still catches a short file.
  if (::fstat(::fileno(file.get()), &status) == 0 && header >= 0 &&
      moreBytesThan(uint64_t(w), uint64_t(h), 3 * sizeof(float),
                    uint64_t(std::max<off_t>(status.st_size - header, 0))))
    throw std::runtime_error("the PFM claims " + size + " pixels, more than its " +
                             std::to_string(status.st_size) + " bytes can hold (a truncated file)");
  Picture picture(static_cast<int>(w), static_cast<int>(h));
  const size_t rowValues = size_t(w) * 3;
  for (long long y = h - 1; y >= 0; --y)
    if (std::fread(&picture.pixels[size_t(y) * rowValues], sizeof(float), rowValues, file.get()) !=
        rowValues)
      throw std::runtime_error("the file is truncated");
  return picture;
}

}  // namespace horizel::host

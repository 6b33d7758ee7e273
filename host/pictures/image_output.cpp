/*
 * Chooses the PNG, EXR or PFM code by a path's extension and puts the path in front of the reasons
 * that code throws. Writing goes from the path checks, through any symbolic link, to a temporary
 * file that is committed last. Reading goes through readingFile, which turns away anything but a
 * regular file before a format's reader sees it. Two separate functions handle file names that
 * carry a frame number.
 */
#include "host/pictures/image_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/files/temporary_file.h"
#include "host/pictures/display_window.h"
#include "host/pictures/exr_file.h"
#include "host/pictures/pfm_file.h"
#include "host/pictures/picture_values.h"
#include "host/pictures/png_file.h"

namespace horizel::host {

namespace fs = std::filesystem;

namespace {

// "A.PNG" and "a.png" both give ".png". To std::filesystem a file named just ".png" has no
// extension, so it is no known format.
std::string extensionOf(const std::string &path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Where the bytes of `path` land: the file a symbolic link points to, or `path` itself.
fs::path writtenPath(const std::string &path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return fs::path(path);
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (ec) throw OutputPathError(path + ": cannot follow the link: " + ec.message());
  return resolved;
}

}  // namespace

bool isKnownPictureFormat(const std::string &path) {
  std::string ext = extensionOf(path);
  return ext == ".png" || ext == ".exr" || ext == ".pfm";
}

bool pictureFormatHoldsAlpha(const std::string &path) {
  std::string ext = extensionOf(path);
  return ext == ".png" || ext == ".exr";
}

bool pictureFormatHoldsPieces(const std::string &path) {
  return extensionOf(path) == ".exr";
}

// writePicture leaves `withAlpha` false, so a caller that must keep alpha has to make this check
// itself beforehand.
void checkOutputPath(const std::string &path, bool withAlpha) {
  if (!isKnownPictureFormat(path))
    throw OutputPathError(path + ": unknown picture format (use .png, .exr or .pfm)");
  if (withAlpha && !pictureFormatHoldsAlpha(path))
    throw OutputPathError(path + ": a " + extensionOf(path) +
                          " file holds no alpha (use .png or .exr)");
  checkOutputPlace(path);
}

void checkOutputPlace(const std::string &path) {
  const fs::path target = writtenPath(path);
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw OutputPathError(
        path + (fs::is_directory(status) ? ": is a directory" : ": is not a regular file"));
  // A bare name such as "out.png" has no parent path, so the current folder is checked.
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0) {
    // Only a folder that is not there "does not exist"; otherwise the system says why.
    const int error = errno;
    throw OutputPathError(path + ": the folder " + dir.string() +
                          (error == ENOENT
                               ? " does not exist"
                               : " cannot be reached: " + std::string(std::strerror(error))));
  }
  if (!S_ISDIR(folder.st_mode))
    throw OutputPathError(path + ": " + dir.string() + " is not a folder");
  // The folder's permission matters, not the old file's: the new file is created in the folder and
  // renamed over the old one.
  if (::access(dir.c_str(), W_OK) != 0)
    throw OutputPathError(path + ": the folder " + dir.string() +
                          " cannot be written: " + std::strerror(errno));
}

void writePicture(const Picture &picture, const std::string &path) {
  checkOutputPath(path, false);
  const std::string ext = extensionOf(path);
  // The temporary file is renamed onto the link's target; given the link's own path, the rename
  // would replace the link.
  const std::string target = writtenPath(path).string();
  try {
    TemporaryFile temp(target);
    if (ext == ".png")
      writePng(picture, temp.descriptor());
    else if (ext == ".exr")
      writeExr(picture, temp.descriptor(), temp.path());
    else
      writePfm(picture, temp.descriptor());
    // Reached only when the format's writer returned; one that throws skips the commit, and the
    // previous file stays.
    temp.commit();
  } catch (const std::exception &e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

namespace {

// Runs `read` on `path`, a regular file, with its reason for refusing the file prefixed by the
// path (PictureLimitError kept as such).
template <class Read>
auto readingFile(const std::string &path, Read &&read) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) throw std::runtime_error(path + ": no such file");
  // Refused before opening, as opening a named pipe could wait for ever.
  if (!fs::is_regular_file(status)) throw std::runtime_error(path + ": not a regular file");
  try {
    return read(extensionOf(path));
  } catch (const PictureLimitError &e) {
    // Must stand before the general handler, which would turn it into a plain std::runtime_error
    // and hide that a limit was hit.
    throw PictureLimitError(path + ": " + e.what());
  } catch (const std::exception &e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace

Picture readPicture(const std::string &path, uint64_t maxPixels) {
  return readingFile(path, [&](const std::string &ext) {
    if (ext == ".exr") return readExr(path, maxPixels);
    if (ext == ".pfm") return readPfm(path, maxPixels);
    // Any other extension, or none, goes to the PNG reader: only writing insists on a known one.
    return readPng(path, maxPixels);
  });
}

PictureLayout readPictureLayout(const std::string &path, uint64_t maxPixels) {
  return readingFile(path, [&](const std::string &ext) {
    if (ext == ".exr") return readExrLayout(path, maxPixels);
    return (ext == ".pfm" ? readPfm(path, maxPixels) : readPng(path, maxPixels)).layout();
  });
}

Picture readWholePicture(const std::string &path, uint64_t maxPixels, uint64_t &madeFinite) {
  Picture picture = inDisplayWindow(readPicture(path, maxPixels));
  // Overwrites the caller's count instead of adding to it. Render passes are neither changed nor
  // counted.
  madeFinite = makeFinite(picture.pixels) + makeFinite(picture.alpha);
  return picture;
}

bool hasFrameNumberPattern(const std::string &pattern) {
  return fs::path(pattern).filename().string().find('#') != std::string::npos;
}

std::string numberedPath(const std::string &pattern, int frame) {
  fs::path p(pattern);
  std::string name = p.filename().string();
  const size_t end = name.find_last_of('#');
  // The digits padded with zeros to `width` characters, the sign (when negative) included.
  auto padded = [frame](size_t width) {
    const bool negative = frame < 0;
    // Widened first, since negating the lowest int would overflow. For -7 and width 4 the sign
    // uses one place, two zeros are inserted and "-007" results; 12345 is longer than 4 and stays
    // whole.
    std::string digits = std::to_string(negative ? -int64_t(frame) : int64_t(frame));
    const size_t used = digits.size() + (negative ? 1 : 0);
    if (used < width) digits.insert(0, width - used, '0');
    return negative ? "-" + digits : digits;
  };
  if (end == std::string::npos)
    return (p.parent_path() / (p.stem().string() + "_" + padded(4) + p.extension().string()))
        .string();
  // In "a#b##.png" `end` is 4 and `begin` stops at 3, so frame 7 gives "a#b07.png" and the earlier
  // '#' stays.
  size_t begin = end;
  while (begin > 0 && name[begin - 1] == '#') --begin;
  name.replace(begin, end - begin + 1, padded(end - begin + 1));
  return (p.parent_path() / name).string();
}

}  // namespace horizel::host

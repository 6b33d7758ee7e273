// The files a scene reads besides itself (images, OBJ meshes): only regular files, no larger
// than a size limit, and images of no more than a number of pixels. The defaults hold real
// 16k textures; the environment can raise them:
//   HORIZEL_MAX_INPUT_MB       largest input file, in MiB (default 8192)
//   HORIZEL_MAX_IMAGE_PIXELS   most pixels in one image (default 16384 × 16384, at most
//                              2^31 - 1, the most a picture's sides can be counted in)
#pragma once

#include <cstdint>
#include <string>

namespace horizel::host {

inline constexpr uint64_t kDefaultMaxInputBytes = uint64_t(8192) << 20;
// As many as a picture file may claim (kMaxPicturePixels in host/scene/picture.h).
inline constexpr uint64_t kDefaultMaxImagePixels = uint64_t(16384) * 16384;
inline constexpr uint64_t kLargestMaxImagePixels = uint64_t(INT32_MAX);

struct InputLimits {
  uint64_t maxFileBytes = kDefaultMaxInputBytes;
  uint64_t maxImagePixels = kDefaultMaxImagePixels;
};

// The limits in force: the defaults, raised or lowered by the environment variables above
// (a value that is not a positive whole number is ignored here: see inputLimitsProblem).
InputLimits inputLimits();

// Empty when the environment variables above are unset, empty or positive whole numbers
// (in MiB no more than fit 64 bits in bytes); otherwise a message naming the variable and
// its value, for the program to refuse at start.
std::string inputLimitsProblem();

// Why `path` cannot be read as a file: empty for a regular file (or a link to one),
// otherwise the reason: the system's ("No such file or directory"), "is a directory" or
// "is not a regular file".
std::string fileKindProblem(const std::string &path);

// As fileKindProblem, and also a file larger than the size limit. `size`, when given,
// receives the file's size in bytes.
std::string inputFileProblem(const std::string &path, uint64_t *size = nullptr);

// Reads the whole of `path` into `contents` with the checks of inputFileProblem, made on the
// file it opened (a name that changes to a device or a pipe in between is still refused,
// and opening never waits for a pipe's writer). Empty, or the reason it cannot be read.
std::string readInputFile(const std::string &path, std::string &contents);

}  // namespace horizel::host

// PFM files: a text header, then little-endian floats, rows from the bottom up. Colour only:
// the format has no alpha channel.
#pragma once

#include <cstdint>
#include <string>

#include "host/scene/picture.h"

namespace horizel::host {

// Writes the picture's colour to the file open for writing at `fd` (which stays open). Throws
// std::runtime_error with the reason.
void writePfm(const Picture &picture, int fd);

// Reads a colour PFM of at most `maxPixels` pixels. Throws std::runtime_error with the reason
// (PictureLimitError when over the limit); a header claiming more pixels than the file holds
// is refused before pixel memory is taken.
Picture readPfm(const std::string &path, uint64_t maxPixels);

}  // namespace horizel::host

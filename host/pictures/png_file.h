// PNG files through libpng: 8-bit sRGB-encoded RGB, or RGBA with straight (not premultiplied)
// alpha as PNG defines it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/scene/picture.h"

namespace horizel::host {

// Writes the picture to the file open for writing at `fd` (which stays open); with alpha when
// it has alpha. Throws std::runtime_error with the reason when the file cannot be written
// completely.
void writePng(const Picture &picture, int fd);
// The bytes writePng would write, kept in memory (no file is made). Throws
// std::runtime_error with the reason.
std::string encodePng(const Picture &picture);

// Reads a PNG of at most `maxPixels` pixels into linear values; colours are premultiplied by
// alpha unless `straight`, when alpha is dropped. 16-bit files keep their precision. Throws
// std::runtime_error with the reason.
Picture readPng(const std::string &path, uint64_t maxPixels, bool straight = false);

// How many pixels of the palette PNG at `path` hold an index past the end of its palette
// (libpng reads them as black, without a word); 0 for a PNG of another kind, and for a file
// libpng cannot read. The file is read row by row, taking memory for one row.
uint64_t pngPixelsPastPalette(const std::string &path);

// Called with the size a PNG's header claims, before any pixel memory is taken; throws
// std::runtime_error to refuse the file.
using PngHeaderCheck = std::function<void(uint32_t width, uint32_t height, int channels)>;
// As above, with the caller's own check of the header in place of a pixel limit.
Picture readPng(const std::string &path, const PngHeaderCheck &check, bool straight = false);

}  // namespace horizel::host

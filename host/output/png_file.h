// PNG files through libpng: 8-bit sRGB-encoded RGB, or RGBA with straight (not premultiplied)
// alpha as PNG defines it.
#pragma once

#include <cstdint>
#include <string>

#include "host/output/picture.h"

namespace horizel::host {

// Writes the picture to `path`; with alpha when it has alpha. Throws std::runtime_error with
// the reason (not the path) when the file cannot be written completely.
void writePng(const Picture &picture, const std::string &path);

// Reads a PNG of at most `maxPixels` pixels into linear values; colours are premultiplied by
// alpha unless `straight`, when alpha is dropped. 16-bit files keep their precision. Throws
// std::runtime_error with the reason.
Picture readPng(const std::string &path, uint64_t maxPixels, bool straight = false);

}  // namespace horizel::host

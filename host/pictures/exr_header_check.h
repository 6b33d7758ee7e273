// A look at an EXR file's headers before OpenEXR opens it. OpenEXR sets aside the memory that
// an attribute's size field claims, and buffers for whole rows of the data window, before it
// reads a single pixel: a few hundred forged bytes can make it ask for gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace horizel::host {

// Throws std::runtime_error when an attribute claims more bytes than follow it in the file,
// or a data window more pixels than the file could hold; PictureLimitError when a data or
// display window holds more than `maxPixels` pixels, or the data window's channels more
// bytes than maxPictureBytes(maxPixels). Files too short or malformed in other ways pass:
// OpenEXR then says what is wrong with them.
void checkExrHeader(const std::string &path, uint64_t maxPixels);

// The most pixels a window of an EXR of `fileBytes` bytes can hold, at the tightest any of
// OpenEXR's codecs packs them.
uint64_t exrPixelsHeldBy(uint64_t fileBytes);

}  // namespace horizel::host

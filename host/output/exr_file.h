// OpenEXR files through OpenEXR: linear float RGB, or RGBA with premultiplied alpha as EXR
// expects. A picture of a piece of a frame keeps its place: the data window is the piece,
// the display window the whole frame. The frame number, when the picture knows it, is kept in
// an integer attribute "frameNumber".
#pragma once

#include <cstdint>
#include <string>

#include "host/scene/picture.h"

namespace horizel::host {

// Writes the picture to the file open for writing at `fd` (which stays open); `name` stands
// for it in OpenEXR's messages. Throws std::runtime_error with the reason.
void writeExr(const Picture &picture, int fd, const std::string &name);

// Reads the data window of an EXR of at most `maxPixels` pixels (R, G, B and A when
// present; missing colour channels read 0). Throws std::runtime_error with the reason.
Picture readExr(const std::string &path, uint64_t maxPixels);

}  // namespace horizel::host

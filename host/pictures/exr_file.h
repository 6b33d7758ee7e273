// OpenEXR files through OpenEXR: linear float RGB, or RGBA with premultiplied alpha as EXR
// expects. A picture of a piece of a frame keeps its place: the data window is the piece,
// the display window the whole frame. The frame number, when the picture knows it, is kept in
// an integer attribute "frameNumber". Render passes are layers beside the colour, one float
// channel each under the names of host/film/film_outputs.h ("Z", "N.X", ...).
#pragma once

#include <cstdint>
#include <string>

#include "host/scene/picture.h"

namespace horizel::host {

// Writes the picture to the file open for writing at `fd` (which stays open); `name` stands
// for it in OpenEXR's messages. Throws std::runtime_error with the reason.
void writeExr(const Picture &picture, int fd, const std::string &name);

// Reads the data window of an EXR of at most `maxPixels` pixels (and maxPictureBytes of them
// in bytes, counting every channel), with its place in the display window. Colour comes
// from R, G and B (those missing read 0), else from lower-case r, g and b, else from Y (or
// y) as grey, or Y, RY and BY as luminance and chroma; alpha from A (or a); render passes
// from the channels named as passes, in the file's order. A file with none of these colour
// channels is refused. Throws std::runtime_error with the reason
// (PictureLimitError when over a limit).
Picture readExr(const std::string &path, uint64_t maxPixels);

// What readExr would read, from the header alone, with the same checks: no pixel memory is
// taken.
PictureLayout readExrLayout(const std::string &path, uint64_t maxPixels);

}  // namespace horizel::host

// Pictures in files. The file type follows the extension: .png is 8-bit sRGB-encoded (RGBA
// with straight alpha when the picture has alpha), .exr holds linear floats (RGBA
// premultiplied, the piece of the frame a picture holds and its render passes), .pfm linear
// colour only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/scene/picture.h"

namespace horizel::host {

// A picture that cannot be written where the user asked; the message names the user's path.
class OutputPathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the extension of `path` names a format writePicture knows.
bool isKnownPictureFormat(const std::string &path);
// True when the format of `path` can hold alpha.
bool pictureFormatHoldsAlpha(const std::string &path);
// True when the format of `path` can hold a piece of a frame and its place (EXR).
bool pictureFormatHoldsPieces(const std::string &path);

// Checks, before any work is done, that a picture can be written at `path`: a known format
// (one that holds alpha when `withAlpha`), an existing folder that may be written, and
// nothing but a regular file in the way. Symbolic links are followed: the picture replaces
// the file a link points to and the link stays. Throws OutputPathError.
void checkOutputPath(const std::string &path, bool withAlpha = false);
// The place alone, for any file written (a saved scene as well as a picture): an existing
// folder that may be written, and nothing but a regular file in the way. Throws
// OutputPathError.
void checkOutputPlace(const std::string &path);

// Writes the picture to `path` by way of a new temporary file beside it (see TemporaryFile)
// that is renamed into place, so that a failed or interrupted write never leaves a partial
// file or harms the previous one. Throws std::runtime_error naming `path` and the reason.
void writePicture(const Picture &picture, const std::string &path);

// Reads a picture file (PNG values are decoded back to linear), as it is: an EXR's data
// window with its place in the frame. Files claiming more than `maxPixels` pixels (or
// maxPictureBytes(maxPixels) bytes of pixel data) are refused before their pixels are read.
// Throws std::runtime_error naming `path` and the reason (PictureLimitError when over a
// limit).
Picture readPicture(const std::string &path, uint64_t maxPixels = kMaxPicturePixels);

// What readPicture would read, with the same checks; an EXR's pixels are not read (a PNG or
// PFM is read whole, as it is its whole frame).
PictureLayout readPictureLayout(const std::string &path, uint64_t maxPixels = kMaxPicturePixels);

// Reads a picture to be shown whole (a background plate): its whole frame (see
// inDisplayWindow), with values made finite (see makeFinite); `madeFinite` receives how
// many values were changed.
Picture readWholePicture(const std::string &path, uint64_t maxPixels, uint64_t &madeFinite);

// True when the file name of `pattern` holds a run of '#' for the frame number.
bool hasFrameNumberPattern(const std::string &pattern);

// The file of frame `frame`: the last run of '#' in the file name replaced by the number
// padded with zeros to the length of the run ("out_###.png", 7 -> "out_007.png"), or without
// '#' the number inserted before the extension ("out.png", 7 -> "out_0007.png").
std::string numberedPath(const std::string &pattern, int frame);

}  // namespace horizel::host

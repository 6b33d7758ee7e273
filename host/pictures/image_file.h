// Texture image files read into linear RGB, in the formats of host/pictures/image_format.h,
// known by their first bytes. PNG, OpenEXR and PFM are read by the host's own picture
// readers; JPEG, TIFF, HDR, TGA (and grey PFM) through OpenImageIO, which lives in a library
// of its own run by the image reader program in a process of its own for each file (see
// reader_process.h), so that a render without such images never loads it and a decoder's
// crash is a refusal.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace horizel::host {

struct ImagePixels {
  int width = 0, height = 0;
  std::vector<float> rgb;    // linear, row by row from the top left
  uint64_t madeFinite = 0;   // values that were NaN, infinite or too large (see makeFinite)
  uint64_t pastPalette = 0;  // pixels of a palette PNG whose index lies past its palette
};

// The warning for `count` pixels of the palette PNG `file` whose index lies past its
// palette, which read as black: "FILE: N pixels ...".
std::string pastPaletteWarning(const std::string &file, uint64_t count);

// No reader process could be started for a file (a limit on processes or memory): a failure
// while running, not the file's fault.
class ReaderNotStarted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the host's own readers take `file`: PNG, OpenEXR and PFM, known by their first
// bytes. Other files go to OpenImageIO, or are refused.
bool readByHost(const std::string &file);

// What readImageFile does with values that are not finite or beyond a scene's colours.
enum class ImageValues {
  MadeFinite,  // made finite (see makeFinite), counted in ImagePixels::madeFinite
  AsStored,    // left for the caller to judge
};

// Reads `file` of `fileBytes` bytes: the whole frame of an EXR (its display window), with
// values made finite (see makeFinite) unless `values` asks for them as stored. A file that
// cannot be opened gives the system's reason ("Permission denied"), and one of a format a
// scene may not name is refused, saying what it looks like, before any reader runs. A
// header claiming more than `maxPixels` pixels, more than maxPictureBytes(maxPixels) bytes of
// pixel data (every channel counted), or more than the file's bytes can hold (an EXR's frame
// too; a truncated or forged file), is refused before any pixel memory is taken; so is a file
// that has no colour channels, or that its decoder finds damaged (or crashes on: "the TIFF
// reader failed on it (killed by signal 11: Segmentation fault)"). False, with the reason in
// `error`, when it cannot be read. Memory running out throws std::bad_alloc, and a reader
// process that cannot be started for a limit throws ReaderNotStarted.
bool readImageFile(const std::string &file, uint64_t fileBytes, uint64_t maxPixels,
                   ImagePixels &out, std::string &error,
                   ImageValues values = ImageValues::MadeFinite);

}  // namespace horizel::host

// Image files made for tests, so that odd and hostile images need not be kept as binaries:
// OpenEXR files with any channels, windows and values (through OpenEXR's own API), PFM
// files written byte by byte, images of one value and a JPEG of noise (through OpenImageIO).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace horizel::test {

// A rectangle of pixels as OpenEXR gives windows: corners included.
struct ExrBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

struct ExrChannel {
  std::string name;
  // One value per pixel of the data window, row by row; a single value fills every pixel.
  std::vector<float> values;
  bool half = false;  // stored as 16-bit floats rather than 32-bit
};

// Writes `path` with the channels given over `data`, in the frame `display`.
void writeTestExr(const std::string &path, const ExrBox &data, const ExrBox &display,
                  const std::vector<ExrChannel> &channels);
// As above, data and display window alike: `width` × `height` from (0, 0).
void writeTestExr(const std::string &path, int width, int height,
                  const std::vector<ExrChannel> &channels);

// Writes a luminance-chroma EXR (channels Y, RY and BY, as OpenEXR's RGBA interface writes
// them) of one colour.
void writeLuminanceChromaExr(const std::string &path, int width, int height, float r, float g,
                             float b);

// Writes a colour PFM of `width` × `height` pixels whose RGB values are `rgb` (one triple
// repeated, or every pixel's, rows from the top).
void writeTestPfm(const std::string &path, int width, int height, const std::vector<float> &rgb);

// Writes `path` through OpenImageIO, in the format its extension names: `width` × `height`
// pixels of `channels` channels, each `value`, stored as floats or else as 8-bit values, with
// the writer's `compression` when one is named. Throws std::runtime_error when it cannot be
// written.
void writeOneValueImage(const std::string &path, int width, int height, float value,
                        int channels = 3, bool floats = false, const std::string &compression = "");

// Writes `path` (a name ending in .jpg) as a 64 × 64 RGB JPEG of noise, which compresses
// poorly, so that the file's first half ends inside the picture's data. Throws
// std::runtime_error when it cannot be written.
void writeNoiseJpeg(const std::string &path);

// Writes a palette PNG byte by byte, whatever its indices: `width` × `height` pixels of
// `bitDepth` (1, 2, 4 or 8) bits, each the index in `indices` (rows from the top), with a
// palette of `entries` grey colours, Adam7-interlaced when `interlaced`. Indices past the
// palette are written as they are, which libpng's own writer refuses.
void writePalettePng(const std::string &path, int width, int height, int bitDepth, int entries,
                     const std::vector<uint8_t> &indices, bool interlaced = false);

}  // namespace horizel::test

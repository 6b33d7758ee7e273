/*
 * Writes small image files for tests, by three routes. The EXR writers hand pixel buffers to
 * OpenEXR, and the one-value and JPEG writers go through OpenImageIO. The PFM and palette PNG
 * writers compose the bytes themselves; for PNG, packed rows go through storedZlib into a chunk
 * that pngChunk frames with its length and checksum. The writers share no state, so they can be
 * called in any order.
 */
#include "test_images.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace horizel::test {

namespace {

// Both box types include their far corner, so the coordinates carry over unchanged.
Imath::Box2i box(const ExrBox &b) {
  return Imath::Box2i({b.x0, b.y0}, {b.x1, b.y1});
}

}  // namespace

// Expands each channel to one value per pixel, points a frame buffer slice at the result, then
// writes all the rows in one call.
void writeTestExr(const std::string &path, const ExrBox &data, const ExrBox &display,
                  const std::vector<ExrChannel> &channels) {
  // OpenEXR's header takes the display window first, the reverse of this function's parameter
  // order.
  Imf::Header header(box(display), box(data));
  const size_t pixels = size_t(data.width()) * size_t(data.height());
  // Every channel's values spread over all pixels, as 32-bit floats or halves.
  std::vector<std::vector<float>> floats;
  // The frame buffer keeps bare pointers into these vectors, so they must live until writePixels
  // returns. Growing the outer vector moves the inner ones, which keep their storage, so earlier
  // pointers stay valid.
  std::vector<std::vector<half>> halves;
  Imf::FrameBuffer frame;
  for (const ExrChannel &c : channels) {
    // Checked before the output file is opened. For a 2 × 2 window, one or four values pass and
    // three throw.
    if (c.values.size() != 1 && c.values.size() != pixels)
      throw std::invalid_argument(c.name + ": one value or one per pixel");
    std::vector<float> values(pixels);
    for (size_t i = 0; i < pixels; ++i) values[i] = c.values[c.values.size() == 1 ? 0 : i];
    header.channels().insert(c.name, Imf::Channel(c.half ? Imf::HALF : Imf::FLOAT));
    char *base;
    size_t size;
    if (c.half) {
      halves.emplace_back(values.begin(), values.end());
      base = reinterpret_cast<char *>(halves.back().data());
      size = sizeof(half);
    } else {
      floats.push_back(std::move(values));
      base = reinterpret_cast<char *>(floats.back().data());
      size = sizeof(float);
    }
    // Make takes the address of the window's first pixel and works out the base for (0, 0) itself.
    // With floats, a window 4 wide starting at (2, 1) has strides of 4 and 16 bytes, so the base
    // lies 2·4 + 1·16 = 24 bytes before the data.
    frame.insert(c.name, Imf::Slice::Make(c.half ? Imf::HALF : Imf::FLOAT, base, box(data), size,
                                          size * size_t(data.width())));
  }
  Imf::OutputFile file(path.c_str(), header);
  file.setFrameBuffer(frame);
  // Counts rows of the data window, not of the display window.
  file.writePixels(data.height());
}

void writeTestExr(const std::string &path, int width, int height,
                  const std::vector<ExrChannel> &channels) {
  // The corners are included, hence the minus one: 4 × 2 pixels span (0, 0) to (3, 1).
  const ExrBox whole{0, 0, width - 1, height - 1};
  writeTestExr(path, whole, whole, channels);
}

void writeLuminanceChromaExr(const std::string &path, int width, int height, float r, float g,
                             float b) {
  std::vector<Imf::Rgba> pixels(size_t(width) * size_t(height), Imf::Rgba(r, g, b, 1));
  Imf::RgbaOutputFile file(path.c_str(), width, height, Imf::WRITE_YC);
  // These strides count pixels, unlike the byte strides of the slices above.
  file.setFrameBuffer(pixels.data(), 1, size_t(width));
  file.writePixels(height);
}

void writeTestPfm(const std::string &path, int width, int height, const std::vector<float> &rgb) {
  std::ofstream out(path, std::ios::binary);
  // The minus sign on the scale marks the floats as little-endian, which matches the raw memory
  // written below on a little-endian machine.
  out << "PF\n" << width << " " << height << "\n-1.0\n";
  // Rows from the bottom up, as the format stores them.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const size_t p = size_t(y) * size_t(width) + size_t(x);
      // Unless `rgb` is a single triple, it must hold three floats for every pixel. At width 4,
      // pixel (2, 1) has p = 6 and starts at rgb[18].
      const float *triple = &rgb[rgb.size() == 3 ? 0 : p * 3];
      out.write(reinterpret_cast<const char *>(triple), 3 * sizeof(float));
    }
}

void writeOneValueImage(const std::string &path, int width, int height, float value, int channels,
                        bool floats, const std::string &compression) {
  auto out = OIIO::ImageOutput::create(path);
  if (!out) throw std::runtime_error(path + ": no writer for its format");
  OIIO::ImageSpec spec(width, height, channels,
                       floats ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT8);
  if (!compression.empty()) spec.attribute("compression", compression);
  const std::vector<float> values(size_t(width) * size_t(height) * size_t(channels), value);
  // The values are passed as floats whatever the file stores; OpenImageIO converts them, so 1.0
  // becomes 255 in an 8-bit file.
  if (!out->open(path, spec) || !out->write_image(OIIO::TypeDesc::FLOAT, values.data()))
    throw std::runtime_error(path + ": " + out->geterror());
  out->close();
}

void writeNoiseJpeg(const std::string &path) {
  auto out = OIIO::ImageOutput::create(path);
  if (!out) throw std::runtime_error(path + ": no writer for its format");
  OIIO::ImageSpec spec(64, 64, 3, OIIO::TypeDesc::UINT8);
  std::vector<unsigned char> values(size_t(64) * 64 * 3);
  // A fixed formula, so the pixels are the same on every run. The cast keeps the low eight bits: i
  // = 1 gives 989, stored as 221.
  for (size_t i = 0; i < values.size(); ++i) values[i] = (unsigned char)((i * 7919u) >> 3);
  if (!out->open(path, spec) || !out->write_image(OIIO::TypeDesc::UINT8, values.data()))
    throw std::runtime_error(path + ": " + out->geterror());
  out->close();
}

namespace {

std::string bigEndian(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

uint32_t pngCrc(const std::string &bytes) {
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    // The subtraction yields all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied only for a set bit.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk such
// as IEND still has a checksum, over its four type letters.
std::string pngChunk(const std::string &type, const std::string &data) {
  return bigEndian(uint32_t(data.size())) + type + data + bigEndian(pngCrc(type + data));
}

// `data` in a zlib stream of stored (uncompressed) deflate blocks.
std::string storedZlib(const std::string &data) {
  std::string out("\x78\x01", 2);
  size_t at = 0;
  // Runs at least once, so empty data still gets a final block. A block's 16-bit length allows
  // 65535 bytes: 70000 bytes become blocks of 65535 and 4465, with only the second flagged as
  // last.
  do {
    const size_t n = std::min<size_t>(data.size() - at, 65535);
    const bool last = at + n == data.size();
    out += char(last ? 1 : 0);
    out += char(n & 0xff);
    out += char(n >> 8);
    // The length is repeated with its bits inverted, low byte first, as a stored block requires.
    out += char(~n & 0xff);
    out += char((~n >> 8) & 0xff);
    out.append(data, at, n);
    at += n;
  } while (at < data.size());
  // Adler-32 over the uncompressed data, stored high byte first, unlike the block lengths.
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return out + bigEndian((b << 16) | a);
}

}  // namespace

void writePalettePng(const std::string &path, int width, int height, int bitDepth, int entries,
                     const std::vector<uint8_t> &indices, bool interlaced) {
  if (indices.size() != size_t(width) * size_t(height))
    throw std::runtime_error("writePalettePng: one index a pixel");
  // Adam7's passes: the first column and row of each, and the steps between them.
  struct Pass {
    int x0, y0, dx, dy;
  };
  const Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass whole[] = {{0, 0, 1, 1}};
  std::string raw;
  for (const Pass &p : interlaced ? std::vector<Pass>(std::begin(adam7), std::end(adam7))
                                  : std::vector<Pass>(std::begin(whole), std::end(whole))) {
    // Without this, a 4-pixel-wide image would get filter bytes for the pass starting at column 4,
    // rows a decoder does not expect.
    if (p.x0 >= width || p.y0 >= height) continue;  // an empty pass has no rows
    for (int y = p.y0; y < height; y += p.dy) {
      raw += '\0';  // no filter
      uint32_t bits = 0;
      int held = 0;
      for (int x = p.x0; x < width; x += p.dx) {
        // The leftmost pixel ends up in the highest bits. At 2 bits, indices 1, 2, 3, 0 pack to
        // 0x6C; bits of an index above the depth are dropped.
        bits = (bits << bitDepth) |
               (indices[size_t(y) * size_t(width) + size_t(x)] & ((1u << bitDepth) - 1));
        held += bitDepth;
        if (held == 8) {
          raw += char(bits);
          bits = 0;
          held = 0;
        }
      }
      // Rows end on a whole byte, so leftover bits move to the top: 1, 2, 3 at 2 bits also give
      // 0x6C.
      if (held > 0) raw += char(bits << (8 - held));
    }
  }
  std::string palette;
  // A grey ramp ending at white: four entries give 63, 127, 191 and 255.
  for (int i = 0; i < entries; ++i) palette += std::string(3, char(255 * (i + 1) / entries));
  const std::string header = bigEndian(uint32_t(width)) + bigEndian(uint32_t(height)) +
                             char(bitDepth) + char(3) + char(0) + char(0) +
                             char(interlaced ? 1 : 0);
  std::ofstream out(path, std::ios::binary);
  out << std::string("\x89PNG\r\n\x1a\n", 8) << pngChunk("IHDR", header)
      << pngChunk("PLTE", palette) << pngChunk("IDAT", storedZlib(raw)) << pngChunk("IEND", "");
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace horizel::test

// Texture image files read into linear RGB: odd channel sets, windows, values that are not
// finite, sizes given in bytes, damaged files, and formats known by their first bytes.
#include "host/pictures/image_file.h"

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "file_bytes.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;
using test::ExrBox;
using test::ExrChannel;

class ImageFile : public test::TemporaryFolderTest {
 protected:
  // Reads `file` within `maxPixels`; false with the reason in `error`.
  bool read(const std::string &file, ImagePixels &pixels, std::string &error,
            uint64_t maxPixels = uint64_t(1) << 28) {
    return readImageFile(file, fs::file_size(file), maxPixels, pixels, error);
  }
};

// Writes `path` through OpenImageIO, in the format its extension names: 4 × 2 pixels of one
// colour.
void writeThroughOiio(const std::string &path, OIIO::TypeDesc type = OIIO::TypeDesc::UINT8,
                      int width = 4, int height = 2) {
  auto out = OIIO::ImageOutput::create(path);
  ASSERT_TRUE(out) << path << ": " << OIIO::geterror();
  OIIO::ImageSpec spec(width, height, 3, type);
  std::vector<float> values;
  for (int i = 0; i < width * height; ++i) values.insert(values.end(), {0.5f, 0.25f, 0.125f});
  ASSERT_TRUE(out->open(path, spec)) << path << ": " << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, values.data())) << path;
  out->close();
}

// A palette PNG's pixels whose index lies past its palette read as black, and are counted
// (libpng says nothing of them): 8-bit and packed indices, interlaced or not. A palette that
// covers every index counts none, and so do other PNGs.
TEST_F(ImageFile, PalettePngIndicesPastThePaletteAreCounted) {
  struct Case {
    const char *what;
    int width, height, bitDepth, entries;
    std::vector<uint8_t> indices;
    bool interlaced;
    uint64_t past;
  };
  const Case cases[] = {
      {"8-bit", 4, 2, 8, 2, {0, 1, 5, 1, 0, 255, 1, 1}, false, 2},
      {"2-bit", 4, 1, 2, 3, {0, 1, 2, 3}, false, 1},
      {"1-bit, odd width", 3, 2, 1, 1, {0, 1, 0, 1, 1, 0}, false, 3},
      {"interlaced", 9, 9, 4, 4, std::vector<uint8_t>(81, 2), true, 0},
      {"interlaced, past", 9, 9, 4, 4,
       [] {
         std::vector<uint8_t> v(81, 1);
         v[0] = v[40] = v[80] = v[13] = 9;  // in passes 1, 7, 7 and 6
         return v;
       }(),
       true, 4},
      {"every index covered", 4, 2, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, false, 0},
  };
  for (const Case &c : cases) {
    const std::string file = at("palette.png");
    test::writePalettePng(file, c.width, c.height, c.bitDepth, c.entries, c.indices, c.interlaced);
    ImagePixels pixels;
    std::string error;
    ASSERT_TRUE(read(file, pixels, error)) << c.what << ": " << error;
    EXPECT_EQ(pixels.pastPalette, c.past) << c.what;
    ASSERT_EQ(pixels.rgb.size(), c.indices.size() * 3) << c.what;
    for (size_t i = 0; i < c.indices.size(); ++i)
      if (c.indices[i] >= c.entries) {
        EXPECT_EQ(pixels.rgb[i * 3], 0.0f) << c.what << " " << i;
      }
  }
  const std::string rgb = at("rgb.png");
  writeThroughOiio(rgb);
  ImagePixels pixels;
  std::string error;
  ASSERT_TRUE(read(rgb, pixels, error)) << error;
  EXPECT_EQ(pixels.pastPalette, 0u);
  EXPECT_EQ(pastPaletteWarning("p.png", 2),
            "p.png: 2 pixels hold a palette index past the end of the PNG's palette, and read "
            "as black");
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// NaN reads as 0; infinities and values beyond the largest image value are clamped to it,
// keeping their sign; other values, negative ones too, are kept as they are. The count of
// values changed is given with the pixels.
TEST_F(ImageFile, ValuesAreMadeFiniteWhenRead) {
  const std::vector<float> written = {kNaN, kInf, -kInf, 1e38f, -1e38f, 0.5f, -0.25f, 2e6f};
  const std::vector<float> expected = {0, 1e6f, -1e6f, 1e6f, -1e6f, 0.5f, -0.25f, 1e6f};
  // Eight values per channel: 8 pixels of an EXR, and an 8-pixel PFM of the same values.
  std::vector<float> pfm;
  for (float v : written) pfm.insert(pfm.end(), {v, v, v});
  test::writeTestPfm(at("values.pfm"), 8, 1, pfm);
  test::writeTestExr(at("float.exr"), 8, 1, {{"R", written}, {"G", written}, {"B", written}});
  // Halves cannot hold ±1e38 or 2e6: they are written as infinities, read as the limit too.
  test::writeTestExr(at("half.exr"), 8, 1,
                     {{"R", written, true}, {"G", written, true}, {"B", written, true}});
  for (const char *name : {"values.pfm", "float.exr", "half.exr"}) {
    ImagePixels pixels;
    std::string error;
    ASSERT_TRUE(read(at(name), pixels, error)) << name << ": " << error;
    ASSERT_EQ(pixels.rgb.size(), 24u) << name;
    for (size_t i = 0; i < 8; ++i)
      for (size_t c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(pixels.rgb[i * 3 + c], expected[i]) << name << " value " << i;
    EXPECT_EQ(pixels.madeFinite, 3u * 6) << name;
  }
}

// Colour comes from R, G and B; without them from lower-case r, g and b; without either,
// Y (or y) is grey, and luminance with chroma (Y, RY, BY) is converted back to colour.
// Files with none of these are refused, naming the channels they have.
TEST_F(ImageFile, ExrChannelSetsGiveColourOrAreRefusedByName) {
  struct Case {
    const char *what;
    std::vector<ExrChannel> channels;
    float r, g, b;
    const char *refusal;  // when refused: what the reason says
  };
  const Case cases[] = {
      {"RGB", {{"R", {0.1f}}, {"G", {0.2f}}, {"B", {0.3f}}}, 0.1f, 0.2f, 0.3f, nullptr},
      {"R alone", {{"R", {0.4f}}}, 0.4f, 0, 0, nullptr},
      {"Y", {{"Y", {0.25f}}}, 0.25f, 0.25f, 0.25f, nullptr},
      {"Y and A", {{"Y", {0.5f}, true}, {"A", {0.5f}, true}}, 0.5f, 0.5f, 0.5f, nullptr},
      {"y", {{"y", {0.75f}}}, 0.75f, 0.75f, 0.75f, nullptr},
      {"r g b", {{"r", {0.1f}}, {"g", {0.2f}}, {"b", {0.3f}}}, 0.1f, 0.2f, 0.3f, nullptr},
      {"R and r", {{"R", {0.6f}}, {"r", {0.1f}}}, 0.6f, 0, 0, nullptr},
      {"A", {{"A", {1.0f}}}, 0, 0, 0, "has no colour channels (R, G, B or Y): its channels are A"},
      {"layers",
       {{"diffuse.R", {1.0f}}, {"diffuse.G", {1.0f}}, {"Z", {1.0f}}},
       0,
       0,
       0,
       "its channels are Z, diffuse.G, diffuse.R"},
  };
  for (const Case &c : cases) {
    test::writeTestExr(at("channels.exr"), 3, 2, c.channels);
    ImagePixels pixels;
    std::string error;
    const bool ok = read(at("channels.exr"), pixels, error);
    if (c.refusal) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
      continue;
    }
    ASSERT_TRUE(ok) << c.what << ": " << error;
    ASSERT_EQ(pixels.rgb.size(), 18u) << c.what;
    EXPECT_FLOAT_EQ(pixels.rgb[15], c.r) << c.what;
    EXPECT_FLOAT_EQ(pixels.rgb[16], c.g) << c.what;
    EXPECT_FLOAT_EQ(pixels.rgb[17], c.b) << c.what;
  }
  // Luminance and chroma, stored in halves and subsampled: back to the colour, closely.
  test::writeLuminanceChromaExr(at("yc.exr"), 4, 4, 0.6f, 0.3f, 0.1f);
  ImagePixels pixels;
  std::string error;
  ASSERT_TRUE(read(at("yc.exr"), pixels, error)) << error;
  EXPECT_NEAR(pixels.rgb[0], 0.6f, 0.01);
  EXPECT_NEAR(pixels.rgb[1], 0.3f, 0.01);
  EXPECT_NEAR(pixels.rgb[2], 0.1f, 0.01);
}

// The image is its display window: where the data window does not reach is black, and data
// outside the display window is left out.
TEST_F(ImageFile, ExrIsItsDisplayWindow) {
  struct Case {
    const char *what;
    ExrBox data;
    // Pixels of the 4×3 display window (0, 0)-(3, 2) that hold data: x0, y0, x1, y1 included.
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {"inside", {1, 1, 2, 1}, 1, 1, 2, 1},
      {"over the left and top edges", {-2, -1, 0, 0}, 0, 0, 0, 0},
      {"beyond every edge", {-1, -1, 4, 3}, 0, 0, 3, 2},
      {"outside", {5, 0, 6, 1}, 1, 1, 0, 0},
  };
  const ExrBox display{0, 0, 3, 2};
  for (const Case &c : cases) {
    test::writeTestExr(at("window.exr"), c.data, display,
                       {{"R", {1.0f}}, {"G", {0.5f}}, {"B", {0.25f}}});
    ImagePixels pixels;
    std::string error;
    ASSERT_TRUE(read(at("window.exr"), pixels, error)) << c.what << ": " << error;
    ASSERT_EQ(pixels.width, 4) << c.what;
    ASSERT_EQ(pixels.height, 3) << c.what;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        EXPECT_EQ(pixels.rgb[(size_t(y) * 4 + size_t(x)) * 3 + 1], inside ? 0.5f : 0.0f)
            << c.what << " at " << x << ", " << y;
      }
  }
}

// The limit is on bytes of pixel data, every channel counted (as many bytes as the pixel
// limit's worth of pixels of four 32-bit channels), not on pixels alone: a file of many
// channels is refused before its pixels are read, whoever reads it.
TEST_F(ImageFile, ManyChannelsCountAgainstTheLimitInBytes) {
  const uint64_t maxPixels = 64;  // 8 × 8: 1024 bytes
  auto channels = [](int n) {
    std::vector<ExrChannel> list;
    const char *names[] = {"R", "G", "B", "A", "Z", "u", "v", "w", "x"};
    for (int i = 0; i < n; ++i) list.push_back({names[i], {0.5f}});
    return list;
  };
  test::writeTestExr(at("four.exr"), 8, 8, channels(4));
  test::writeTestExr(at("five.exr"), 8, 8, channels(5));
  test::writeOneValueImage(at("four.tif"), 8, 8, 0.5f, 4, true);
  test::writeOneValueImage(at("five.tif"), 8, 8, 0.5f, 5, true);
  for (const char *name : {"four.exr", "four.tif"}) {
    ImagePixels pixels;
    std::string error;
    EXPECT_TRUE(read(at(name), pixels, error, maxPixels)) << name << ": " << error;
  }
  for (const char *name : {"five.exr", "five.tif"}) {
    ImagePixels pixels;
    std::string error;
    EXPECT_FALSE(read(at(name), pixels, error, maxPixels)) << name;
    EXPECT_NE(error.find("8x8 pixels of 5 channels (1280 bytes), more than the limit of 1024 "
                         "bytes"),
              std::string::npos)
        << name << ": " << error;
  }
}

// A limit quoted in a refusal is the pixel limit; a header claiming more than its file
// holds is called a truncated file, whatever the limit.
TEST_F(ImageFile, RefusalsQuoteThePixelLimitOrTheFileSize) {
  struct Case {
    const char *header;
    const char *message;
  };
  const Case cases[] = {
      {"PF\n20000 20000\n-1\n", "more than the limit of 268435456 pixels"},
      {"PF\n8000 8000\n-1\n", "claims 8000x8000 pixels, more than its 28 bytes can hold"},
  };
  for (const Case &c : cases) {
    std::ofstream(at("big.pfm"), std::ios::binary) << c.header << std::string(12, '\0');
    ImagePixels pixels;
    std::string error;
    EXPECT_FALSE(read(at("big.pfm"), pixels, error)) << c.header;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A JPEG cut short is refused, as a cut file of any other format is, with the reader's
// reason.
TEST_F(ImageFile, TruncatedJpegIsRefused) {
  const std::string whole = at("noise.jpg");
  test::writeNoiseJpeg(whole);
  ImagePixels pixels;
  std::string error;
  ASSERT_TRUE(read(whole, pixels, error)) << error;
  const std::string bytes = test::fileBytes(whole);
  writeFile("half.jpg", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(read(at("half.jpg"), pixels, error));
  EXPECT_NE(error.find("Premature end of JPEG file"), std::string::npos) << error;
}

// A scene may name the formats users bring (OpenEXR, Radiance HDR, PNG, JPEG, TIFF, PFM and
// TGA), known by their first bytes whatever the file's name: a JPEG named `.null` is read as
// the JPEG it is, not by the null reader that makes any file a black picture. Files of every
// other format are refused before any reader runs, saying what they look like.
TEST_F(ImageFile, OnlyTheCommonFormatsAreReadKnownByTheirFirstBytes) {
  for (const char *name : {"x.jpg", "x.tif", "x.tga", "x.hdr", "x.png"}) {
    writeThroughOiio(at(name));
    ImagePixels named, misnamed;
    std::string error;
    ASSERT_TRUE(read(at(name), named, error)) << name << ": " << error;
    fs::copy_file(at(name), at("as.null"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(read(at("as.null"), misnamed, error)) << name << " as .null: " << error;
    EXPECT_EQ(misnamed.width, 4) << name;
    EXPECT_EQ(misnamed.height, 2) << name;
    EXPECT_EQ(misnamed.rgb, named.rgb) << name;
    EXPECT_GT(misnamed.rgb.at(0), 0.1f) << name << ": the colour, not black";
  }
  struct Refused {
    const char *written;  // written in the format of its extension, then named `as.exr`
    const char *seen;     // what the refusal says it is
  };
  const Refused others[] = {
      {"x.bmp", "a BMP file"},   {"x.gif", "a GIF file"},   {"x.dpx", "a DPX file"},
      {"x.iff", "an IFF file"},  {"x.sgi", "an SGI file"},  {"x.ppm", "a PNM file"},
      {"x.fits", "a FITS file"}, {"x.ico", "an ICO file"},  {"x.jp2", "a JPEG 2000 file"},
      {"x.webp", "a WebP file"}, {"x.heic", "a HEIF file"},
  };
  const std::string accepted =
      "a scene's images may be OpenEXR, Radiance HDR, PNG, JPEG, TIFF, PFM or TGA files";
  for (const Refused &c : others) {
    // OpenImageIO's HEIF writer reads past its buffer (AddressSanitizer shows it): a HEIF
    // file's opening box, which is all that is looked at, is written by hand instead.
    if (std::string_view(c.written) == "x.heic")
      writeFile(c.written, std::string("\0\0\0\x18"
                                       "ftypheic\0\0\0\0mif1heic",
                                       24));
    else
      writeThroughOiio(at(c.written));
    fs::copy_file(at(c.written), at("as.exr"), fs::copy_options::overwrite_existing);
    for (const char *name : {c.written, "as.exr"}) {
      ImagePixels pixels;
      std::string error;
      EXPECT_FALSE(read(at(name), pixels, error)) << name;
      EXPECT_EQ(error, std::string("it is ") + c.seen + "; " + accepted) << name;
    }
  }
  // Files of no known format, whatever their name says; the null reader would make these
  // black pictures, the second one 16 × 16 as its name asks.
  struct Unknown {
    const char *name, *bytes, *says;
  };
  const Unknown unknown[] = {
      {"notes.null", "just words\n", "it is of no image format known by its first bytes"},
      {"big.null?RES=16x16", "just words\n", "it is of no image format known by its first bytes"},
      {"words.jpg", "just words\n", "it is of no image format known by its first bytes"},
      {"empty.tga", "", "it is empty"},
  };
  for (const Unknown &c : unknown) {
    writeFile(c.name, c.bytes);
    ImagePixels pixels;
    std::string error;
    EXPECT_FALSE(read(at(c.name), pixels, error)) << c.name;
    EXPECT_EQ(error, std::string(c.says) + "; " + accepted) << c.name;
  }
}

// The bytes of `file` with the EXR attribute `name` (a box2i) set to `box`.
std::string withExrBox(const std::string &file, const std::string &name, const ExrBox &box) {
  std::string bytes = test::fileBytes(file);
  const std::string key = name + std::string("\0box2i\0", 7) + std::string("\x10\0\0\0", 4);
  const size_t at = bytes.find(key);
  EXPECT_NE(at, std::string::npos) << name;
  const int32_t values[4] = {box.x0, box.y0, box.x1, box.y1};
  std::memcpy(&bytes[at + key.size()], values, sizeof values);
  return bytes;
}

// An EXR is read as its display window, black beyond the data window: a window, display or
// data, of more pixels than a file of its size could hold at any of OpenEXR's compressions
// is a forged file, refused before the picture's memory is taken (a 1 × 1 data window in an
// 8192 × 4096 frame would be a black panorama of over a gigabyte).
TEST_F(ImageFile, ExrWindowsLargerThanTheFileCanHoldAreRefused) {
  test::writeTestExr(at("dot.exr"), {0, 0, 0, 0}, {0, 0, 0, 0},
                     {{"R", {1.0f}}, {"G", {1.0f}}, {"B", {1.0f}}});
  const std::string dot = test::fileBytes(at("dot.exr"));
  struct Case {
    const char *what;
    std::string bytes;
    const char *refusal;  // empty when read
  };
  const Case cases[] = {
      {"a frame the file can hold", withExrBox(at("dot.exr"), "displayWindow", {0, 0, 1023, 511}),
       ""},
      {"a forged frame", withExrBox(at("dot.exr"), "displayWindow", {0, 0, 8191, 4095}),
       "the EXR's display window claims 8192x4096 pixels, more than its "},
      {"a forged frame far from the data",
       withExrBox(at("dot.exr"), "displayWindow", {-20000, 0, -20000 + 8191, 4095}),
       "the EXR's display window claims 8192x4096 pixels, more than its "},
      {"a forged data window", withExrBox(at("dot.exr"), "dataWindow", {0, 0, 8191, 4095}),
       "the EXR claims 8192x4096 pixels, more than its "},
  };
  for (const Case &c : cases) {
    writeFile("forged.exr", c.bytes);
    ImagePixels pixels;
    std::string error;
    const bool ok = read(at("forged.exr"), pixels, error);
    if (!*c.refusal) {
      ASSERT_TRUE(ok) << c.what << ": " << error;
      EXPECT_EQ(pixels.width, 1024) << c.what;
      EXPECT_EQ(pixels.rgb.at(0), 1.0f) << c.what;
      EXPECT_EQ(pixels.rgb.at(3), 0.0f) << c.what;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(error.find(c.refusal), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(std::to_string(c.bytes.size()) + " bytes can hold"), std::string::npos)
        << c.what << ": " << error;
  }
}

// A Radiance line of at least 8 pixels holds each channel in runs of at most 127 values of 2
// bytes (4 bytes a line more), a narrower one 4 bytes a pixel: a size line claiming more than
// the file can hold is refused before the picture's memory is taken. Files written as tightly
// as the format allows are read.
TEST_F(ImageFile, RadianceSizeLinesBeyondWhatTheFileCanHoldAreRefused) {
  const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
  struct Case {
    const char *what;
    std::string bytes;
    const char *refusal;  // empty when read
  };
  auto padded = [](std::string text, size_t size) {
    text.resize(size, '\x02');
    return text;
  };
  // One line of 8192 pixels of one colour takes 4 + 4 × 65 × 2 bytes.
  std::string line("\x02\x02\x20\x00", 4);
  for (int c = 0; c < 4; ++c)
    for (int run = 0; run < 65; ++run) line += run < 64 ? "\xff\x80" : "\xc0\x80";
  const Case cases[] = {
      {"8192x8192 in 435 bytes", padded(header + "-Y 8192 +X 8192\n", 435),
       "the image claims 8192x8192 pixels, more than its 435 bytes can hold"},
      {"narrow lines, flat", padded(header + "-Y 64 +X 4\n", 1000),
       "the image claims 4x64 pixels, more than its 1000 bytes can hold"},
      {"one line short", header + "-Y 3 +X 8192\n" + line + line,
       "the image claims 8192x3 pixels, more than its "},
      {"as tight as the format allows", header + "-Y 2 +X 8192\n" + line + line, ""},
  };
  for (const Case &c : cases) {
    writeFile("sky.hdr", c.bytes);
    ImagePixels pixels;
    std::string error;
    const bool ok = read(at("sky.hdr"), pixels, error);
    if (!*c.refusal) {
      ASSERT_TRUE(ok) << c.what << ": " << error;
      EXPECT_EQ(pixels.width, 8192) << c.what;
      EXPECT_EQ(pixels.height, 2) << c.what;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(error.find(c.refusal), 0u) << c.what << ": " << error;
  }
  // And what OpenImageIO writes, narrow and wide.
  writeThroughOiio(at("narrow.hdr"), OIIO::TypeDesc::FLOAT, 4, 64);
  writeThroughOiio(at("wide.hdr"), OIIO::TypeDesc::FLOAT, 8192, 3);
  for (const char *name : {"narrow.hdr", "wide.hdr"}) {
    ImagePixels pixels;
    std::string error;
    EXPECT_TRUE(read(at(name), pixels, error)) << name << ": " << error;
  }
}

}  // namespace
}  // namespace horizel::host

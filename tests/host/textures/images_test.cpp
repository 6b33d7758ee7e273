// Images through "LW Image List 3": loading, spot sampling and scene references.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "host/host.h"
#include "host/pictures/oiio/oiio_image_reader.h"
#include "host/scene/picture.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "host/textures/images.h"
#include "lwimage.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

// Gives w × h pixels of three floats each, row by row, with values from 0 up to but not including
// 1. The same seed always gives the same pixels, so a failure can be repeated.
std::vector<float> randomPixels(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<float> px(static_cast<size_t>(w) * h * 3);
  for (float &v : px) v = u(rng);
  return px;
}

// A PNG of a header, the size it claims, then a scrap of data and the end.
std::string forgedPng(uint32_t w, uint32_t h,
                      const std::string &data = std::string("\x78\x9c\x63\x60\x00\x00", 6)) {
  // The CRC-32 that PNG puts after each chunk, worked out bit by bit. It has to be right, or a
  // reader could refuse the file for its checksum before reaching the fault a case is about.
  auto crc = [](const std::string &bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
      c ^= b;
      // 0 minus the low bit is either no bits or all of them, so the polynomial is mixed in only
      // when a 1 is shifted out.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  // PNG stores its numbers with the high byte first. The braces build a string of exactly four
  // chars, zero bytes included.
  auto be = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // The length counts the data alone, while the checksum covers the type and the data. Each chunk
  // is therefore 12 bytes longer than its data.
  auto chunk = [&](const std::string &type, const std::string &data) {
    return be(uint32_t(data.size())) + type + data + be(crc(type + data));
  };
  // The length 5 is given because the literal holds NUL bytes, at which a plain C string would
  // end.
  std::string ihdr = be(w) + be(h) + std::string("\x08\x02\x00\x00\x00", 5);
  // With the default data the file has 8 + 25 + 18 + 12 = 63 bytes, the count that the refusal of
  // forged16k.png quotes. Changing the default data changes that message.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", data) +
         chunk("IEND", "");
}

// The index modulo 3 picks the channel, as the pixels are interleaved. `px` must not be empty, or
// the division is 0 by 0.
Vec3 meanOf(const std::vector<float> &px) {
  double s[3] = {0, 0, 0};
  for (size_t i = 0; i < px.size(); ++i) s[i % 3] += px[i];
  double n = px.size() / 3.0;
  return {s[0] / n, s[1] / n, s[2] / n};
}

void expectColor(const LWDVector got, Vec3 want, double tol, const std::string &what) {
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}

class ImageTest : public test::TemporaryFolderTest {
 protected:
  Host host;
  const LWImageList *il = host.services().lookupAs<const LWImageList>(LWIMAGELIST_GLOBAL);

  // Writes an 8-bit RGB file through OpenImageIO, in the format its name says.
  std::string writePng(const std::string &name, int w, int h, const std::vector<uint8_t> &px) {
    std::string file = at(name);
    auto out = OIIO::ImageOutput::create(file);
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::UINT8);
    EXPECT_TRUE(out->open(file, spec));
    EXPECT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, px.data()));
    out->close();
    return file;
  }
};

TEST_F(ImageTest, LoadsPngAsLinearAndListsIt) {
  std::string file = writePng("tiles.png", 2, 1, {255, 128, 0, 0, 64, 255});
  LWImageID img = il->load(file.c_str());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(il->load(file.c_str()), img) << "the same file is loaded once";
  EXPECT_STREQ(il->name(img), "tiles");
  EXPECT_EQ(fs::path(il->filename(img, 0)), fs::absolute(file).lexically_normal());
  int w = 0, h = 0;
  il->size(img, &w, &h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  double rgb[3];
  il->RGB(img, 0, 0, rgb);
  expectColor(rgb, {1.0, srgbDecode(128 / 255.0), 0.0}, 1e-6, "pixel 0");
  il->RGB(img, 1, 0, rgb);
  expectColor(rgb, {0.0, srgbDecode(64 / 255.0), 1.0}, 1e-6, "pixel 1");
  EXPECT_NEAR(srgbDecode(0.5), 0.214041, 1e-6);

  EXPECT_EQ(il->first(), img);
  EXPECT_EQ(il->next(img), nullptr);
  EXPECT_EQ(il->load(at("missing.png").c_str()), nullptr);
  std::string error;
  EXPECT_EQ(imageStore().load(at("missing.png"), "", &error), nullptr);
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

// Files that are no images, or claim more pixels than they hold or than the limit allows,
// are refused before any pixel memory is taken, with the reason and the file in the error.
TEST_F(ImageTest, RefusesWhatCannotBeReadBeforeTakingMemory) {
  makeFolder("folder.png");
  struct Case {
    std::string file, reason;
  };
  const Case cases[] = {
      {"/dev/zero", "is not a regular file"},
      {at("folder.png"), "is a directory"},
      {at("missing.png"), "No such file or directory"},
      // A real 16k texture stays within the pixel limit: this one is refused for its bytes.
      {writeFile("forged16k.png", forgedPng(16384, 16384)),
       "claims 16384x16384 pixels, more than its 63 bytes can hold"},
      {writeFile("forged12k.png", forgedPng(12000, 12000)), "claims 12000x12000 pixels"},
      {writeFile("forged100k.png", forgedPng(100000, 100000)),
       "is 100000x100000 pixels, more than the limit of 268435456 pixels"},
      {writeFile("bad.png", forgedPng(4, 4, "garbage")), "incorrect header check"},
      // A grey PFM whose size line is missing, which the library's reader refuses without a
      // word (found by the image fuzz target).
      {writeFile("blank.pfm", std::string("Pf\n\0\0\0\0\0\0\0\x1c", 11)),
       "the file is damaged (its reader gave no reason)"},
      // A 37-byte grey PFM claiming 3231087 pixels in one line: the library's reader took 3.3
      // GB for it (found by the image fuzz target).
      {writeFile("long.pfm", "Pf\n03231087 1\n23108\n755lineOrder6 1-1"),
       "claims 3231087x1 pixels, more than its 37 bytes can hold"},
  };
  for (const Case &c : cases) {
    std::string error;
    // libpng prints complaints of its own; they belong in the message, not on the terminal.
    ::testing::internal::CaptureStderr();
    Image *image = imageStore().load(c.file, "", &error);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(image, nullptr) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_EQ(printed, "") << c.file;
  }
}

// The image has 3 pixels, so a limit of 2 refuses it and a limit of 3 lets it in: the limit itself
// is allowed. Both loads use one path in one process, so the variable must be read again for each
// load and a refusal must not be remembered. The variable belongs to the whole process and is
// removed at the end, so that later tests get the default limit.
TEST_F(ImageTest, PixelLimitCanBeChangedThroughTheEnvironment) {
  std::string file = writePng("three.png", 3, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  ::setenv("HORIZEL_MAX_IMAGE_PIXELS", "2", 1);
  std::string error;
  EXPECT_EQ(imageStore().load(file, "", &error), nullptr);
  EXPECT_NE(error.find("more than the limit of 2 pixels (raise it with HORIZEL_MAX_IMAGE_PIXELS)"),
            std::string::npos)
      << error;
  ::setenv("HORIZEL_MAX_IMAGE_PIXELS", "3", 1);
  EXPECT_NE(imageStore().load(file, "", &error), nullptr) << error;
  ::unsetenv("HORIZEL_MAX_IMAGE_PIXELS");
}

TEST_F(ImageTest, OtherFormatsLoadThroughTheReaderLibrary) {
  // Formats the host does not read itself go through the library opened on first use; those
  // a scene may not name are refused, naming the file.
  for (const char *name : {"tiles.tga", "tiles.tif"}) {
    std::string file = writePng(name, 2, 1, {255, 128, 0, 0, 64, 255});
    std::string error;
    Image *img = imageStore().load(file, "", &error);
    ASSERT_NE(img, nullptr) << name << ": " << error;
    double rgb[3];
    il->RGB(toId(img), 1, 0, rgb);
    expectColor(rgb, {0.0, srgbDecode(64 / 255.0), 1.0}, 1e-6, name);
  }
  writeFile("garbage.jpg", "not a picture");
  std::string error;
  EXPECT_EQ(imageStore().load(at("garbage.jpg"), "", &error), nullptr);
  EXPECT_NE(error.find("garbage.jpg"), std::string::npos) << error;
  const std::string bmp = writePng("tiles.bmp", 2, 1, {255, 128, 0, 0, 64, 255});
  EXPECT_EQ(imageStore().load(bmp, "", &error), nullptr);
  EXPECT_EQ(error, "cannot read image \"" + bmp +
                       "\": it is a BMP file; a scene's images may be OpenEXR, Radiance HDR, PNG, "
                       "JPEG, TIFF, PFM or TGA files");
}

// The reader library's entry gives a reason with every failure, also when memory runs out and
// the library has no message of its own.
TEST_F(ImageTest, TheReaderLibraryGivesAReasonWhenMemoryRunsOut) {
  const std::string file = writePng("tiles.tga", 2, 1, {255, 128, 0, 0, 64, 255});
  const fs::path library = fs::path(HORIZEL_MODULE_PATH).parent_path() / "horizel_oiio.so";
  void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << library;
  auto *read = reinterpret_cast<HorizelReadImageFunc *>(::dlsym(handle, "horizel_read_image"));
  ASSERT_NE(read, nullptr);
  int w = 0, h = 0, encoded = 0;
  float *rgb = nullptr;
  char why[256] = {0};
  int status = 0;
  const uint64_t bytes = fs::file_size(file);
  {
    test::AllocationFailure noMemory;
    status = read(file.c_str(), "targa", bytes, 1 << 20, uint64_t(16) << 20, &w, &h, &rgb, &encoded,
                  why, sizeof why);
  }
  EXPECT_NE(status, 0);
  EXPECT_STRNE(why, "");
  std::free(rgb);
}

TEST_F(ImageTest, SmallSpotIsThePixelAndWholeImageSpotIsTheMean) {
  struct Case {
    int w, h;
  } sizes[] = {{8, 8}, {6, 6}, {5, 5}, {1, 1}, {64, 64}};
  // The sizes take in powers of two, an even and an odd size that are not, and a single pixel,
  // where the small spot and the whole image are the same thing.
  for (size_t s = 0; s < std::size(sizes); ++s) {
    int w = sizes[s].w, h = sizes[s].h;
    std::vector<float> px = randomPixels(w, h, 7 + s);
    LWImageID img = toId(imageStore().add("R" + std::to_string(s), w, h, px));
    for (int blend : {0, 1}) {
      // Samples about three or four rows and columns: for 64 the step is 21, giving 0, 21, 42 and
      // 63. The step is kept at 1 or more because h / 3 is 0 for the 1 × 1 image and the loop
      // would never end.
      for (int y = 0; y < h; y += std::max(1, h / 3))
        for (int x = 0; x < w; x += std::max(1, w / 3)) {
          double rgb[3];
          // Adding 0.5 aims at the pixel's centre: x = 2 of 8 is 0.3125. The spot is one pixel
          // wide, so no neighbour may mix in, with or without blending.
          il->RGBSpot(img, (x + 0.5) / w, (y + 0.5) / h, 1.0 / std::max(w, h), blend, rgb);
          const float *p = &px[(static_cast<size_t>(y) * w + x) * 3];
          expectColor(rgb, {p[0], p[1], p[2]}, 1e-6,
                      "size " + std::to_string(s) + " pixel " + std::to_string(x) + "," +
                          std::to_string(y) + " blend " + std::to_string(blend));
        }
      double rgb[3];
      il->RGBSpot(img, 0.5, 0.5, 1.0, blend, rgb);
      expectColor(rgb, meanOf(px), 1e-5, "mean of size " + std::to_string(s));
    }
  }
}

TEST_F(ImageTest, AlignedSpotsAverageTheirPixels) {
  const int w = 16, h = 16;
  std::vector<float> px = randomPixels(w, h, 3);
  LWImageID img = toId(imageStore().add("R", w, h, px));
  struct Case {
    int x0, y0, n;  // an n × n block starting at a multiple of n
  } cases[] = {{0, 0, 2}, {6, 10, 2}, {4, 8, 4}, {8, 0, 8}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto [x0, y0, n] = cases[i];
    double s[3] = {0, 0, 0};
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x)
        for (int c = 0; c < 3; ++c) s[c] += px[(static_cast<size_t>(y) * w + x) * 3 + c];
    double rgb[3];
    // The block {6, 10, 2} has its centre at 7 / 16 = 0.4375 and 11 / 16 = 0.6875, and a spot of 2
    // / 16 = 0.125 that covers just its four pixels.
    il->RGBSpot(img, (x0 + 0.5 * n) / w, (y0 + 0.5 * n) / h, double(n) / w, 0, rgb);
    expectColor(rgb, {s[0] / (n * n), s[1] / (n * n), s[2] / (n * n)}, 1e-5,
                "case " + std::to_string(i));
  }
}

TEST_F(ImageTest, BlendChangesSmoothlyWithTheSpot) {
  const int w = 32;
  Image *img = imageStore().add("R", w, w, randomPixels(w, w, 11));
  double prev = img->spot(0.37, 0.61, 1.0 / w, 1.0 / w, true, false).x;
  for (int i = 1; i <= 400; ++i) {
    // The spot grows by a twentieth of a pixel each step, from 1 pixel to 21, so a jump at some
    // size would show as a large difference between neighbouring steps.
    double spot = (1.0 + i * 0.05) / w;
    double v = img->spot(0.37, 0.61, spot, spot, true, false).x;
    EXPECT_LT(std::fabs(v - prev), 0.05) << "step " << i;
    prev = v;
  }
}

TEST_F(ImageTest, SpotCostDoesNotGrowWithTheSpot) {
  const int w = 1024;
  Image *img = imageStore().add("Big", w, w, randomPixels(w, w, 5));
  for (double spot : {0.0, 1.0 / w, 3.0 / w, 50.0 / w, 0.3, 1.0, 4.0}) {
    int read = 0;
    img->spot(0.43, 0.57, spot, spot, true, false, &read);
    // The bound is the same for all the spots, from none to four times the image. Averaging a spot
    // of 50 pixels directly would read about 2500.
    EXPECT_LE(read, 2 * 16) << "spot " << spot;
    EXPECT_GE(read, 1) << "spot " << spot;
  }
}

TEST_F(ImageTest, StrangeInputGivesFiniteColours) {
  LWImageID img = toId(imageStore().add("R", 4, 4, randomPixels(4, 4, 1)));
  const double cases[][3] = {{NAN, 0.5, 0.1}, {0.5, 0.5, NAN},  {0.5, 0.5, INFINITY},
                             {-3, 7, 0.1},    {0.5, 0.5, -0.2}, {1e300, 0.5, 0.1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Starts as NaN, so a channel the call leaves unwritten fails the check too.
    double rgb[3] = {NAN, NAN, NAN};
    il->RGBSpot(img, cases[i][0], cases[i][1], cases[i][2], 1, rgb);
    for (double c : rgb) EXPECT_TRUE(std::isfinite(c)) << "case " << i;
  }
}

// A point sample (no spot) on a tiled image takes the texel of its place in the tile, however
// many tiles away, and far out on either axis stays finite.
TEST_F(ImageTest, TiledPointSamplesWrapIntoTheTile) {
  const Image *img = imageStore().add("T", 4, 4, randomPixels(4, 4, 9));
  // On 4 pixels, 0.3 and 0.6 fall at 1.2 and 2.4, well away from pixel edges. Rounding after whole
  // tiles are added cannot reach another texel, so the results can be compared exactly.
  const Vec3 inTile = img->spot(0.3, 0.6, 0, 0, false, true);
  for (double tiles : {1.0, -1.0, 7.0, -3.0})
    EXPECT_EQ(img->spot(0.3 + tiles, 0.6 - tiles, 0, 0, false, true), inTile) << tiles;
  // At this size a double has no fraction left to give a place in the tile, so only finiteness is
  // checked.
  const Vec3 far = img->spot(1e300, -1e300, 0, 0, false, true);
  EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
}

TEST_F(ImageTest, SceneReferenceIsRelativeAndFindsTheLoadedImage) {
  std::string file = writePng("tiles.png", 1, 1, {10, 20, 30});
  host.scene().filename = at("scene.json");
  LWImageID img = il->load(file.c_str());
  imageStore().findByFile(file)->setName("Tiles");

  SaveState save(IoEncoding::Text);
  il->sceneSave(save.record(), img);
  EXPECT_NE(save.data().find("\"tiles.png\""), std::string::npos) << save.data();
  EXPECT_EQ(save.data().find(dir_.string()), std::string::npos) << "stored relative";
  {
    LoadState load(IoEncoding::Text, save.data());
    EXPECT_EQ(il->sceneLoad(load.record()), img);
  }
  // Another host (a fresh session) loads it again, under its stored name.
  Host other;
  other.scene().filename = host.scene().filename;
  const LWImageList *il2 = other.services().lookupAs<const LWImageList>(LWIMAGELIST_GLOBAL);
  LoadState load(IoEncoding::Text, save.data());
  LWImageID again = il2->sceneLoad(load.record());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, img);
  EXPECT_STREQ(il2->name(again), "Tiles");
  host.makeCurrent();
}

}  // namespace
}  // namespace horizel::host

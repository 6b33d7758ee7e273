// Panoramas read from files: the eight CC0 worlds Debian's blender-data ships, Radiance
// .hdr through OpenImageIO, and files that cannot be used.
#include "host/environment/environment_file.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

// The closing slash matters, as file names are appended directly.
const std::string kWorlds = "/usr/share/blender/datafiles/studiolights/world/";

// Sets an environment variable while it lives.
class ScopedVariable {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not survive
  // the change. had_ tells a variable that was set but empty from one that was not set.
  ScopedVariable(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value, 1);
  }
  // Restoring in the destructor also covers a test that leaves its block early on a failed
  // assertion.
  ~ScopedVariable() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char *name_;
  std::string old_;
  bool had_ = false;
};

class EnvironmentFileTest : public test::TemporaryFolderTest {
 protected:
  // Writes float RGB pixels through OpenImageIO, in the format the name's extension says.
  std::string write(const std::string &name, int w, int h, const std::vector<float> &rgb) {
    const std::string file = at(name);
    auto out = OIIO::ImageOutput::create(file);
    EXPECT_TRUE(out) << file;
    if (!out) return file;
    OIIO::ImageSpec spec(w, h, 3, OIIO::TypeDesc::FLOAT);
    EXPECT_TRUE(out->open(file, spec)) << out->geterror();
    EXPECT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, rgb.data())) << out->geterror();
    out->close();
    return file;
  }
};

// Values climb from 0 to 96 / 8 = 12 in steps of 1/8, then start again. The period of 97 is not a
// multiple of 3, so each restart falls on a different channel from the last.
std::vector<float> ramp(int w, int h) {
  std::vector<float> rgb(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = float(i % 97) / 8;
  return rgb;
}

// Every world loads whole; the bad pixels the warning counts are those in the file (read
// here through OpenImageIO), and the brightest pixel is seen where it lies. The worlds hold
// values a little below zero (courtyard.exr down to 0.6% of its mean brightness, night.exr
// to 2.5%), a capture's noise around black, which no warning counts.
TEST_F(EnvironmentFileTest, BlenderWorlds) {
  const char *names[] = {"city.exr",  "courtyard.exr", "forest.exr",  "interior.exr",
                         "night.exr", "studio.exr",    "sunrise.exr", "sunset.exr"};
  if (!fs::exists(kWorlds + "forest.exr")) GTEST_SKIP() << "blender-data is not installed";
  for (const char *name : names) {
    const std::string file = kWorlds + name;
    auto in = OIIO::ImageInput::open(file);
    ASSERT_TRUE(in) << file;
    const int w = in->spec().width, h = in->spec().height, nc = in->spec().nchannels;
    std::vector<float> raw(size_t(w) * size_t(h) * size_t(nc));
    ASSERT_TRUE(in->read_image(0, 0, 0, nc, OIIO::TypeDesc::FLOAT, raw.data()));
    double sum = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
      for (int c = 0; c < 3; ++c)
        if (const float v = raw[i * nc + c]; v > 0 && !std::isinf(v)) sum += v;
    const double lowest = -kSlightlyNegative * sum / (double(w) * double(h) * 3);
    size_t bad = 0, negative = 0, brightest = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
      bool any = false, below = false;
      for (int c = 0; c < 3; ++c) {
        any |= !(raw[i * nc + c] >= lowest) || std::isinf(raw[i * nc + c]);
        below |= raw[i * nc + c] < 0;
      }
      bad += any;
      negative += below;
      if (raw[i * nc] > raw[brightest * nc]) brightest = i;
    }
    EXPECT_EQ(bad, 0u) << name;
    if (std::string(name) == "courtyard.exr") {
      EXPECT_EQ(negative, 1188u) << "courtyard.exr's noise below zero";
    }

    const EnvironmentFileResult loaded = loadEnvironmentFile(file, {});
    ASSERT_TRUE(loaded.environment) << loaded.error;
    const Environment &env = *loaded.environment;
    EXPECT_EQ(env.width(), 1024) << name;
    EXPECT_EQ(env.height(), 512) << name;
    if (bad == 0) {
      EXPECT_TRUE(loaded.warnings.empty()) << name << ": " << loaded.warnings.front();
    } else {
      ASSERT_EQ(loaded.warnings.size(), 1u) << name;
      EXPECT_EQ(loaded.warnings[0], "panorama \"" + file + "\": " + std::to_string(bad) +
                                        " pixels are negative, not a number or infinite, and "
                                        "taken as black");
    }
    const int bx = int(brightest % size_t(w)), by = int(brightest / size_t(w));
    const Vec3 at = env.mapping().direction((bx + 0.5) / w, (by + 0.5) / h);
    EXPECT_NEAR(env.radiance(at).x, raw[brightest * nc], 1e-4 * raw[brightest * nc]) << name;
    if (std::string(name) == "forest.exr") {
      EXPECT_GT(negative, 0u) << "forest.exr has a few negative pixels";
      EXPECT_GT(raw[brightest * nc], 900) << "and a sun of about 1000";
    }
  }
}

// Radiance .hdr files are read by OpenImageIO's library; OpenEXR by the host's own reader.
TEST_F(EnvironmentFileTest, RadianceHdrAndOpenExr) {
  // Twice as wide as high, so no warning about stretching is due.
  const int w = 16, h = 8;
  std::vector<float> rgb = ramp(w, h);
  for (const char *name : {"sky.hdr", "sky.exr"}) {
    const std::string file = write(name, w, h, rgb);
    const EnvironmentFileResult loaded = loadEnvironmentFile(file, {2.0, 90});
    ASSERT_TRUE(loaded.environment) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty());
    const Environment &env = *loaded.environment;
    ASSERT_EQ(env.width(), w);
    ASSERT_EQ(env.height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // pixel() gives the picture as stored: intensity 2 is not applied, so the ramp itself is
        // expected. The tolerance is 1 % of the ramp's largest value, 12.
        const float *want = &rgb[(size_t(y) * w + x) * 3];
        const Vec3 got = env.pixel(x, y);
        // RGBE keeps 8 bits of mantissa under a shared exponent.
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(got[c], want[c], 0.01 * 12) << name << " pixel " << x << ", " << y;
      }
    // Intensity 2, turned by 90 degrees: the picture's centre (between four pixels) now
    // looks along +X.
    const Vec3 centre = (env.pixel(w / 2 - 1, h / 2 - 1) + env.pixel(w / 2, h / 2 - 1) +
                         env.pixel(w / 2 - 1, h / 2) + env.pixel(w / 2, h / 2)) /
                        4;
    // radiance() does apply the intensity, hence the factor 2. At the corner shared by four pixels
    // each weighs 1/4, which is their plain mean.
    EXPECT_NEAR(env.radiance({1, 0, 0}).x, 2 * centre.x, 1e-5) << name;
    // A direction of length 5 must give the same as a unit one.
    EXPECT_NEAR(env.radiance({5, 0, 0}).z, 2 * centre.z, 1e-5) << name;
  }
}

TEST_F(EnvironmentFileTest, FilesThatCannotBeUsed) {
  // A real EXR, cut in half.
  const std::string whole = write("whole.exr", 64, 32, ramp(64, 32));
  const std::string bytes = test::fileBytes(whole);
  struct Case {
    std::string what, file, reason;
    EnvironmentSettings settings;
  };
  const std::vector<Case> cases = {
      {"missing", at("missing.exr"), "No such file or directory", {}},
      {"a folder", dir_.string(), "is a directory", {}},
      {"truncated EXR", writeFile("cut.exr", bytes.substr(0, bytes.size() / 2)), "", {}},
      {"empty", writeFile("empty.exr", ""), "", {}},
      {"not a picture", writeFile("notes.hdr", "#?RADIANCE\nthis is not a picture\n"), "", {}},
      {"text", writeFile("sky.txt", "just words\n"), "", {}},
      {"bad intensity", whole, "the intensity must be a finite number of 0 or more", {-1, 0}},
      {"bad rotation", whole, "the rotation must be a finite number", {1, std::nan("")}},
  };
  for (const Case &c : cases) {
    const EnvironmentFileResult loaded = loadEnvironmentFile(c.file, c.settings);
    EXPECT_FALSE(loaded.environment) << c.what;
    const std::string prefix = "cannot read panorama \"" + c.file + "\": ";
    EXPECT_EQ(loaded.error.substr(0, prefix.size()), prefix) << c.what << ": " << loaded.error;
    EXPECT_GT(loaded.error.size(), prefix.size() + 3) << c.what << ": a reason";
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << c.what << ": " << loaded.error;
    EXPECT_EQ(loaded.error.find('\n'), std::string::npos) << c.what << ": one line";
  }
  // A picture larger than the pixel limit is refused, as other images are.
  {
    ScopedVariable limit("HORIZEL_MAX_IMAGE_PIXELS", "2047");
    const EnvironmentFileResult loaded = loadEnvironmentFile(whole, {});
    EXPECT_FALSE(loaded.environment);
    EXPECT_NE(loaded.error.find("limit of 2047"), std::string::npos) << loaded.error;
  }
  {
    ScopedVariable limit("HORIZEL_MAX_IMAGE_PIXELS", "2048");
    EXPECT_TRUE(loadEnvironmentFile(whole, {}).environment) << "64 x 32 is within 2048";
  }
}

TEST_F(EnvironmentFileTest, Warnings) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> rgb = ramp(8, 4);
  rgb[3] = -1;
  rgb[10] = nan;
  rgb[11] = -0.5f;
  rgb[40] = inf;
  // Finite values beyond the colour limit: the largest float, which both formats hold.
  std::vector<float> huge = ramp(8, 4);
  huge[6] = std::numeric_limits<float>::max();
  huge[50] = huge[51] = 3e38f;
  std::vector<float> hugeAndBad = ramp(8, 4);
  hugeAndBad[0] = 2e6f;
  hugeAndBad[30] = -1000;  // below zero by more than 5% of a mean that the 2e6 raises
  // Values below zero by at most 5% of the mean brightness (here 94/96 of 1, negative values
  // counting as 0) are a capture's noise, taken as black without a word; beyond it they warn.
  std::vector<float> noise(8 * 4 * 3, 1.0f), dark(8 * 4 * 3, 1.0f);
  noise[4] = dark[4] = -0.045f;
  noise[40] = -0.048f;
  dark[40] = -0.05f;
  struct Case {
    std::string name;
    int w, h;
    std::vector<float> rgb;
    std::vector<std::string> warnings;  // after `panorama "FILE"`
  };
  const std::vector<Case> cases = {
      {"bad.exr",
       8,
       4,
       rgb,
       {": 3 pixels are negative, not a number or infinite, and taken as black"}},
      {"one.exr",
       1,
       1,
       {0.5f, 1, 2},
       {" is a single pixel: it gives the same light from every direction"}},
      {"one_bad.exr",
       1,
       1,
       {0.5f, -1, 2},
       {": 1 pixel is negative, not a number or infinite, and taken as black",
        " is a single pixel: it gives the same light from every direction"}},
      {"photo.exr",
       30,
       20,
       ramp(30, 20),
       {" is 30x20, not twice as wide as high: it is stretched over the sphere"}},
      {"odd.exr", 9, 4, ramp(9, 4), {}},
      {"huge.exr", 8, 4, huge, {": 3 pixels are brighter than 1000000 and held to 1000000"}},
      {"noise.exr", 8, 4, noise, {}},
      {"dark.exr",
       8,
       4,
       dark,
       {": 1 pixel is negative, not a number or infinite, and taken as black"}},
      {"huge_and_bad.exr",
       8,
       4,
       hugeAndBad,
       {": 1 pixel is negative, not a number or infinite, and taken as black",
        ": 1 pixel is brighter than 1000000 and held to 1000000"}},
  };
  for (const Case &c : cases) {
    const std::string file = write(c.name, c.w, c.h, c.rgb);
    const EnvironmentFileResult loaded = loadEnvironmentFile(file, {});
    ASSERT_TRUE(loaded.environment) << c.name << ": " << loaded.error;
    ASSERT_EQ(loaded.warnings.size(), c.warnings.size()) << c.name;
    for (size_t i = 0; i < c.warnings.size(); ++i)
      EXPECT_EQ(loaded.warnings[i], "panorama \"" + file + "\"" + c.warnings[i]) << c.name;
  }
  // A Radiance .hdr written byte by byte, flat RGBE pixels, two of them the largest it holds
  // (about 1.7e38).
  std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n";
  for (int i = 0; i < 32; ++i) hdr += i == 2 || i == 16 ? "\xff\xff\xff\xff" : "\x80\x40\x20\x81";
  const std::string hugeHdr = writeFile("huge.hdr", hdr);
  const EnvironmentFileResult fromHdr = loadEnvironmentFile(hugeHdr, {});
  ASSERT_TRUE(fromHdr.environment) << fromHdr.error;
  EXPECT_EQ(fromHdr.warnings,
            std::vector<std::string>{"panorama \"" + hugeHdr +
                                     "\": 2 pixels are brighter than 1000000 and held to 1000000"});
  EXPECT_NEAR(fromHdr.environment->pixel(1, 0).x, 1.0, 0.01);
  // Held values are at the limit, and what the sky gives stays finite.
  for (const char *name : {"huge.exr", "huge.hdr"}) {
    const EnvironmentFileResult loaded = loadEnvironmentFile(at(name), {1e6, 0});
    ASSERT_TRUE(loaded.environment) << name;
    EXPECT_EQ(loaded.environment->pixel(2, 0).x, 1e6) << name;
    EXPECT_EQ(loaded.environment->pixel(0, 2)[name[5] == 'e' ? 2 : 0], 1e6) << name;
    for (double spread : {0.0, 0.1, 1.0, 2.0}) {
      const Vec3 l = loaded.environment->radiance({0, 1, 0.1}, spread);
      EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z))
          << name << ", spread " << spread;
    }
  }
  // A single pixel is the same light from every direction.
  const EnvironmentFileResult one = loadEnvironmentFile(at("one.exr"), {});
  for (Vec3 d : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0.3, -0.8, -0.2}})
    EXPECT_NEAR(one.environment->radiance(d).z, 2, 1e-6);
  EXPECT_NEAR(one.environment->irradiance({0, 0, 1}).y, kPi, 1e-6);
}

}  // namespace
}  // namespace horizel::host

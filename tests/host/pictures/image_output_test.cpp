// Picture files: every format round-trips what it can hold, pieces of a frame keep their
// place, and a write never leaves a partial or temporary file where the user looks.
#include "host/pictures/image_output.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file_bytes.h"
#include "host/files/temporary_file.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

namespace fs = std::filesystem;

class PictureFiles : public test::TemporaryFolderTest {
 protected:
  // Files in the folder other than `keep`.
  std::vector<std::string> othersThan(const std::string &keep) const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_))
      if (e.path().filename() != keep) names.push_back(e.path().filename().string());
    return names;
  }
};

// A 5×3 picture with values across the range, and coverage from 0 to 1 when asked for.
Picture sample(bool withAlpha) {
  Picture p(5, 3, withAlpha);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double a = withAlpha ? (x + y * p.width) / 14.0 : 1.0;
      p.set(x, y, Vec3{0.1 * x, 0.3 * y, 0.9} * a);
      p.setAlpha(x, y, a);
    }
  return p;
}

TEST_F(PictureFiles, EachFormatRoundTripsWhatItHolds) {
  struct Case {
    const char *name;
    bool alpha;
    double tolerance;  // 8-bit sRGB steps for PNG, exact for float formats
  };
  const Case cases[] = {{"rgb.png", false, 0.01},
                        {"rgba.png", true, 0.01},
                        {"rgb.exr", false, 0},
                        {"rgba.exr", true, 0},
                        {"rgb.pfm", false, 0}};
  for (const Case &c : cases) {
    Picture written = sample(c.alpha);
    writePicture(written, at(c.name));
    Picture read = readPicture(at(c.name));
    ASSERT_EQ(read.width, written.width) << c.name;
    ASSERT_EQ(read.height, written.height) << c.name;
    ASSERT_EQ(read.hasAlpha(), c.alpha) << c.name;
    for (size_t i = 0; i < written.pixels.size(); ++i)
      EXPECT_NEAR(read.pixels[i], written.pixels[i], c.tolerance) << c.name << " value " << i;
    for (size_t i = 0; i < written.alpha.size(); ++i)
      EXPECT_NEAR(read.alpha[i], written.alpha[i], c.tolerance) << c.name << " alpha " << i;
  }
}

TEST_F(PictureFiles, PngKeepsColourApartFromCoverage) {
  // Premultiplied 0.25 at coverage 0.5 is a straight 0.5 in the file.
  Picture p(1, 1, true);
  p.set(0, 0, Vec3{0.25, 0.25, 0.25});
  p.setAlpha(0, 0, 0.5);
  writePicture(p, at("half.png"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, at("half.png").c_str()));
  image.format = PNG_FORMAT_RGBA;
  uint8_t rgba[4] = {};
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba, 0, nullptr));
  EXPECT_EQ(rgba[0], std::lround(srgbEncode(0.5) * 255));
  EXPECT_EQ(rgba[3], 128);
}

TEST_F(PictureFiles, ExrPieceKeepsItsPlaceInTheFrame) {
  Picture piece = sample(true);
  piece.frameWidth = 10;
  piece.frameHeight = 8;
  piece.originX = 3;
  piece.originY = 4;
  piece.frame = -12;
  writePicture(piece, at("piece.exr"));
  Picture read = readPicture(at("piece.exr"));
  EXPECT_EQ(read.frameWidth, 10);
  EXPECT_EQ(read.frameHeight, 8);
  EXPECT_EQ(read.region(), (PixelRect{3, 4, 8, 7}));
  EXPECT_EQ(read.frame, -12);
  EXPECT_EQ(read.pixels, piece.pixels);
  EXPECT_EQ(read.alpha, piece.alpha);
  // A picture that knows no frame number reads back without one.
  writePicture(sample(false), at("still.exr"));
  EXPECT_FALSE(readPicture(at("still.exr")).frame.has_value());
}

// Render passes are layers of the EXR beside the colour: each pass channel reads back, in
// the file's (alphabetical) order, with the layout naming them; channels that are no pass
// are not taken for one.
TEST_F(PictureFiles, ExrKeepsRenderPassesAsLayers) {
  Picture p = sample(true);
  p.addPassChannels({"Z", "N.X", "N.Y", "N.Z", "plane.A"});
  for (size_t c = 0; c < p.passes.size(); ++c)
    for (size_t i = 0; i < p.passes[c].values.size(); ++i)
      p.passes[c].values[i] = float(c * 100 + i) + 0.5f;
  p.passes[0].values[2] = 1e10f;  // the backdrop's depth
  writePicture(p, at("passes.exr"));
  const Picture read = readPicture(at("passes.exr"));
  const std::vector<std::string> order = {"N.X", "N.Y", "N.Z", "Z", "plane.A"};
  EXPECT_EQ(readPictureLayout(at("passes.exr")).passChannels, order);
  ASSERT_EQ(read.passes.size(), order.size());
  for (const PassChannel &c : read.passes) {
    const auto written = std::find_if(p.passes.begin(), p.passes.end(),
                                      [&](const PassChannel &w) { return w.name == c.name; });
    ASSERT_NE(written, p.passes.end()) << c.name;
    EXPECT_EQ(c.values, written->values) << c.name;
  }
  EXPECT_EQ(read.pixels, p.pixels);
  EXPECT_EQ(read.alpha, p.alpha);
  // A picture without passes has none when read.
  writePicture(sample(false), at("plain.exr"));
  EXPECT_TRUE(readPicture(at("plain.exr")).passes.empty());
}

TEST(NumberedPaths, HashesTakeTheNumberElseItGoesBeforeTheExtension) {
  struct Case {
    const char *pattern;
    int frame;
    const char *expected;
    bool hashes;  // the file name holds a run of '#'
  };
  const Case cases[] = {
      {"out.png", 7, "out_0007.png", false},
      {"out.png", -2147483648, "out_-2147483648.png", false},
      {"dir/out.exr", 12345, "dir/out_12345.exr", false},
      {"out_###.png", 7, "out_007.png", true},
      {"#.exr", 42, "42.exr", true},
      {"out_##.png", 2147483647, "out_2147483647.png", true},
      {"out_####.png", -3, "out_-003.png", true},
      // Runs longer than any number: padded all the way, never cut.
      {"f_################################.png", 7, "f_00000000000000000000000000000007.png", true},
      {"f_########################################.png", -2147483648,
       "f_-000000000000000000000000000002147483648.png", true},
      // Only the file name, and in it only the last run, holds the number.
      {"take#2/shot_##_v#.exr", 5, "take#2/shot_##_v5.exr", true},
      {"take#2/shot.exr", 5, "take#2/shot_0005.exr", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(numberedPath(c.pattern, c.frame), c.expected) << c.pattern;
    EXPECT_EQ(hasFrameNumberPattern(c.pattern), c.hashes) << c.pattern;
  }
}

TEST_F(PictureFiles, OutputPathsAreCheckedBeforeAnyWork) {
  makeFolder("folder");
  fs::create_symlink("/dev/null", dir_ / "device.png");
  struct Case {
    std::string path;
    bool alpha;
    const char *reason;
  };
  const Case cases[] = {
      {at("nodir/x.png"), false, "does not exist"},
      {at("folder"), false, "unknown picture format"},
      {at("x.tga"), false, "unknown picture format"},
      {at("x.pfm"), true, "holds no alpha"},
      {at("device.png"), false, "not a regular file"},
  };
  for (const Case &c : cases) {
    try {
      checkOutputPath(c.path, c.alpha);
      ADD_FAILURE() << c.path << " was accepted";
    } catch (const OutputPathError &e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  makeFolder("d.png");
  EXPECT_THROW(checkOutputPath(at("d.png")), OutputPathError);
  EXPECT_NO_THROW(checkOutputPath(at("fine.exr"), true));
}

TEST_F(PictureFiles, LinksAreFollowedAndStay) {
  makeFolder("real");
  writePicture(sample(false), at("real/x.pfm"));
  fs::create_symlink(dir_ / "real/x.pfm", dir_ / "link.pfm");
  Picture changed = sample(false);
  changed.set(0, 0, Vec3{7, 7, 7});
  writePicture(changed, at("link.pfm"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.pfm"));
  EXPECT_EQ(readPicture(at("real/x.pfm")).at(0, 0).x, 7);
}

// The host part of this machine's temporary names, as a temporary file made here carries it
// ("<target>.tmp<host>.<pid>.<random>"); "" (with a failure) when the name is not so made.
std::string thisHostPart(const std::string &target) {
  TemporaryFile probe(target);
  const std::string prefix = target + ".tmp";
  const std::string tail = "." + std::to_string(::getpid()) + ".";
  const std::string name = probe.path();
  const size_t pid = name.rfind(tail);
  if (name.compare(0, prefix.size(), prefix) != 0 || pid == std::string::npos ||
      pid <= prefix.size() || name.size() != pid + tail.size() + 8) {
    ADD_FAILURE() << "a temporary named " << name;
    return "";
  }
  return name.substr(prefix.size(), pid - prefix.size());
}

// A temporary file is stale when its writer is provably gone: one of this machine whose
// process no longer runs, or any (another machine's, or one named as earlier versions named
// them, without the machine) untouched for more than a day. A 9-digit process number above
// any the kernel hands out stands for a killed writer. Another machine's process number
// says nothing here: its file stays while it is younger than a day (two renders of one
// output on machines sharing a folder). Other names, links, and other targets' files are
// not ours.
TEST_F(PictureFiles, TemporaryFilesOfDeadWritersAreRemovedByTheNextWrite) {
  const std::string host = thisHostPart(at("probe"));
  ASSERT_FALSE(host.empty());
  ASSERT_NE(host, "farm-node-2");
  ASSERT_EQ(
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"),
      std::string::npos)
      << host;
  const std::string mine = "x.exr.tmp" + host + ".";
  const std::string live = std::to_string(::getppid());
  struct Case {
    std::string name;
    int hoursOld;
    bool removed;
  };
  const Case cases[] = {
      {mine + "999999999.k3v9a0qz", 0, true},
      {mine + live + ".k3v9a0qz", 0, false},
      {mine + live + ".k3v9a0qy", 25, true},
      {"x.exr.tmpfarm-node-2.999999999.k3v9a0qz", 0, false},
      {"x.exr.tmpfarm-node-2.999999998.k3v9a0qz", 23, false},
      {"x.exr.tmpfarm-node-2.999999997.k3v9a0qz", 25, true},
      {"x.exr.tmp999999999", 0, false},
      {"x.exr.tmp999999998.k3v9a0qz", 0, false},
      {"x.exr.tmp999999995", 25, true},
      {"x.exr.tmp999999994.k3v9a0qz", 25, true},
      {"x.exr.tmpabc", 25, false},
      {"x.exr.tmp999999997.K3", 25, false},
      {mine + "999999999.K3", 25, false},
      {"x.exr.tmp" + host + "..999999999.k3v9a0qz", 25, false},
      {"y.exr.tmp" + host + ".999999999.k3v9a0qz", 25, false},
  };
  const auto now = fs::file_time_type::clock::now();
  for (const Case &c : cases) {
    std::ofstream(at(c.name)) << "partial";
    fs::last_write_time(dir_ / c.name, now - std::chrono::hours(c.hoursOld));
  }
  fs::create_symlink(dir_ / "x.exr.tmpabc", dir_ / (mine + "999999996.aaaaaaaa"));
  writePicture(sample(false), at("x.exr"));
  for (const Case &c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(dir_ / (mine + "999999996.aaaaaaaa")));
}

// Temporary files are made new, under names no one can foresee, and never through a link:
// a link planted at the name an earlier version would have used ("OUT.tmp<pid>") keeps its
// file as it was, and none is made where a dangling one points (at a name of this version
// too, with a guessed random part).
TEST_F(PictureFiles, TemporaryFilesAreMadeNewAndNeverThroughALink) {
  const fs::path victim = dir_ / "victim";
  auto victimText = [&] { return test::fileBytes(victim); };
  std::ofstream(victim) << "precious";
  const std::string pid = std::to_string(::getpid());
  for (const std::string name : {"x.png", "x.exr", "x.pfm"}) {
    fs::create_symlink(victim, dir_ / (name + ".tmp" + pid));
    fs::create_symlink(dir_ / ("ghost" + name), dir_ / (name + ".tmp" + pid + ".aaaaaaaa"));
    fs::create_symlink(dir_ / ("ghost" + name),
                       dir_ / (name + ".tmp" + temporaryHostPart() + "." + pid + ".aaaaaaaa"));
    writePicture(sample(false), at(name));
    EXPECT_EQ(readPicture(at(name)).width, 5) << name;
    EXPECT_EQ(victimText(), "precious") << name;
    EXPECT_FALSE(fs::exists(dir_ / ("ghost" + name))) << name;
  }
  // The creation itself: any name that is taken is refused, a link above all.
  fs::create_symlink(victim, dir_ / "to_victim");
  fs::create_symlink(dir_ / "nothing", dir_ / "to_nothing");
  for (const char *name : {"to_victim", "to_nothing", "victim"}) {
    errno = 0;
    EXPECT_EQ(createNewFile(at(name)), -1) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));
  EXPECT_EQ(victimText(), "precious");
  const int fd = createNewFile(at("fresh"));
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST_F(PictureFiles, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
  writePicture(sample(false), at("keep.exr"));
  Picture huge(1, 1);
  huge.frameWidth = 0;  // an empty display window cannot be written
  EXPECT_THROW(writePicture(huge, at("keep.exr")), std::runtime_error);
  EXPECT_EQ(readPicture(at("keep.exr")).pixels, sample(false).pixels);
  EXPECT_TRUE(othersThan("keep.exr").empty());
}

TEST_F(PictureFiles, ClaimedSizesBeyondTheLimitAreRefusedUnread) {
  Picture p(300, 200);
  for (const char *name : {"big.png", "big.exr", "big.pfm"}) {
    writePicture(p, at(name));
    EXPECT_THROW(readPicture(at(name), 300 * 200 - 1), std::runtime_error) << name;
    EXPECT_NO_THROW(readPicture(at(name), 300 * 200)) << name;
  }
  EXPECT_THROW(readPicture(dir_.string()), std::runtime_error);
  EXPECT_THROW(readPicture(at("missing.png")), std::runtime_error);
  // Sides whose product wraps around in 64 bits: 2^32 × 2^32 is 0, and the second is 2^63 + 2.
  for (const char *header :
       {"PF\n4294967296 4294967296\n-1\n", "PF\n2 4611686018427387905\n-1\n"}) {
    std::ofstream(at("wrap.pfm"), std::ios::binary) << header << std::string(64, '\0');
    EXPECT_THROW(readPicture(at("wrap.pfm")), std::runtime_error) << header;
  }
}

// An EXR whose attribute sizes disagree with the file or with the attribute's own value is
// refused before OpenEXR sets memory aside by them; the same file with its true sizes reads.
TEST_F(PictureFiles, ExrAttributeSizesThatDisagreeAreRefused) {
  writePicture(sample(false), at("forged.exr"));
  std::fstream file(at("forged.exr"), std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  // "channels", its type "chlist", then the value's size.
  const size_t sizeAt = bytes.find(std::string("chlist") + '\0') + 7;
  ASSERT_NE(sizeAt, std::string::npos + 7);
  const std::string trueSize = bytes.substr(sizeAt, 4);
  auto sized = [](uint32_t n) {
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
  };
  const uint32_t size = uint8_t(trueSize[0]) | uint8_t(trueSize[1]) << 8;
  const struct {
    std::string size;
    const char *message;
  } cases[] = {{sized(0x70000000), "\"channels\" claims 1879048192 bytes"},
               {sized(0xffffffff), "\"channels\" claims -1 bytes"},
               {sized(size - 1), "\"channels\" holds a channel list that never ends"},
               {sized(size + 4), "but its value takes"}};
  for (const auto &c : cases) {
    file.seekp(std::streamoff(sizeAt));
    file.write(c.size.data(), 4);
    file.flush();
    try {
      readPicture(at("forged.exr"));
      ADD_FAILURE() << "read with a forged size: " << c.message;
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  file.seekp(std::streamoff(sizeAt));
  file.write(trueSize.data(), 4);
  file.close();
  EXPECT_EQ(readPicture(at("forged.exr")).pixels, sample(false).pixels);
}

}  // namespace
}  // namespace horizel::host

// Odd and hostile images given to the program: textures and background plates with values
// that are not finite, channel sets other than R, G, B, data windows smaller than the frame,
// a cut JPEG, pieces for `merge` that hold NaN or claim a huge frame, files that cannot be
// read, and panoramas whose headers claim far more than their files hold.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "file_bytes.h"
#include "render_support.h"
#include "sanitizers.h"
#include "shell_command.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ImageInputs : public TemporaryFolderTest {
 protected:
  // Renders `scene` (8×6, one sample) to `out` (an EXR); the exit status, with the output.
  int render(json scene, const std::string &out, std::string &output) {
    scene["render"] = {{"width", 8}, {"height", 6}, {"samples", 1}, {"threads", 1}};
    return runProgram("render " + writeFile("scene.json", scene.dump()) + " -q -o " + at(out),
                      output);
  }
  // A plane textured with the image named `image` in `images`, the plate behind it.
  static json texturedScene(const json &images, const std::string &image) {
    return {{"camera", {{"position", {0, 2, -6}}, {"target", {0, 0, 0}}}},
            {"images", images},
            {"lights", {{{"type", "distant"}, {"rotation", {0, 60, 0}}}}},
            {"volumetrics",
             {{{"server", "Vethra_Horizel"},
               {"settings",
                {{"color",
                  {{"value", {1, 1, 1}},
                   {"texture",
                    {{{"type", "image"}, {"image", image}, {"size", 4}, {"axis", "y"}}}}}}}}}}}};
  }
  static json plateScene(const std::string &plate) { return {{"backdrop", {{"image", plate}}}}; }
};

// Values that are not finite in any channel, as many as the picture holds.
size_t nonFinite(const host::Picture &p) {
  size_t n = 0;
  for (float v : p.pixels) n += !std::isfinite(v);
  for (float v : p.alpha) n += !std::isfinite(v);
  return n;
}

size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Textures and plates with NaN, infinite and huge values render a finite picture, exit 0,
// with one warning for each file that names it and how many values were changed.
TEST_F(ImageInputs, NonFiniteImageValuesAreMadeFiniteWithOneWarningAFile) {
  const std::vector<float> bad = {kNaN, kInf, -1e38f, 0.5f};  // four pixels: three bad
  writeTestExr(at("bad.exr"), 2, 2, {{"R", bad}, {"G", bad}, {"B", bad}});
  std::vector<float> rgb;
  for (float v : bad) rgb.insert(rgb.end(), {v, 0.25f, v});
  writeTestPfm(at("bad.pfm"), 2, 2, rgb);
  // The EXR twice (under two names) and as the plate: still one warning for it.
  json scene = texturedScene({{{"name", "A"}, {"file", at("bad.exr")}},
                              {{"name", "B"}, {"file", at("bad.exr")}},
                              {{"name", "C"}, {"file", at("bad.pfm")}}},
                             "A");
  scene["volumetrics"][0]["settings"]["color"]["texture"].push_back(
      {{"type", "image"}, {"image", "C"}, {"size", 3}, {"blend", "additive"}});
  scene["backdrop"] = {{"image", at("bad.exr")}};
  std::string output;
  ASSERT_EQ(render(scene, "out.exr", output), 0) << output;
  EXPECT_EQ(nonFinite(host::readPicture(at("out.exr"))), 0u);
  EXPECT_EQ(occurrences(output, "warning: "), 2u) << output;
  EXPECT_EQ(occurrences(output, at("bad.exr") + ": 9 image values"), 1u) << output;
  EXPECT_EQ(occurrences(output, at("bad.pfm") + ": 6 image values"), 1u) << output;
}

// A palette PNG texture or panorama whose indices run past its palette renders (those pixels
// black) with a warning naming the file and how many pixels.
TEST_F(ImageInputs, PalettePngIndicesPastThePaletteAreWarnedNamingTheFile) {
  const std::string png = at("palette.png");
  test::writePalettePng(png, 4, 2, 8, 2, {0, 1, 5, 1, 0, 7, 1, 1});
  const json scenes[] = {texturedScene({{{"name", "P"}, {"file", png}}}, "P"),
                         {{"environment", {{"file", png}}}}};
  const std::string named[] = {png, "panorama \"" + png + "\""};
  for (size_t i = 0; i < std::size(scenes); ++i) {
    std::string output;
    ASSERT_EQ(render(scenes[i], "out.exr", output), 0) << output;
    EXPECT_EQ(occurrences(output, named[i] + ": 2 pixels hold a palette index past the end of "
                                             "the PNG's palette, and read as black"),
              1u)
        << output;
  }
}

// A plate of only Y (greyscale) or lower-case r, g, b shows its values; one with no colour
// channel at all is refused, naming its channels; the same goes for pieces to merge.
TEST_F(ImageInputs, GreyAndLowerCaseChannelsAreReadAndNoColourIsRefused) {
  writeTestExr(at("grey.exr"), 8, 6, {{"Y", {0.5f}, true}});
  writeTestExr(at("lower.exr"), 8, 6, {{"r", {0.75f}}, {"g", {0.5f}}, {"b", {0.25f}}});
  writeTestExr(at("alpha.exr"), 8, 6, {{"A", {1.0f}}});
  struct Case {
    const char *file;
    float r, g, b;
  };
  for (const Case &c :
       {Case{"grey.exr", 0.5f, 0.5f, 0.5f}, Case{"lower.exr", 0.75f, 0.5f, 0.25f}}) {
    std::string output;
    ASSERT_EQ(render(plateScene(at(c.file)), "plate.exr", output), 0) << c.file << output;
    const host::Vec3 seen = host::readPicture(at("plate.exr")).at(4, 3);
    EXPECT_FLOAT_EQ(float(seen.x), c.r) << c.file;
    EXPECT_FLOAT_EQ(float(seen.y), c.g) << c.file;
    EXPECT_FLOAT_EQ(float(seen.z), c.b) << c.file;
    ASSERT_EQ(runProgram("merge " + at(c.file) + " -q -o " + at("merged.exr"), output), 0)
        << c.file << output;
    EXPECT_FLOAT_EQ(host::readPicture(at("merged.exr")).at(4, 3).y, c.g) << c.file;
  }
  std::string output;
  EXPECT_EQ(render(plateScene(at("alpha.exr")), "plate.exr", output), 2) << output;
  EXPECT_NE(output.find(at("alpha.exr") + ": the EXR has no colour channels (R, G, B or Y): its "
                                          "channels are A"),
            std::string::npos)
      << output;
  EXPECT_EQ(runProgram("merge " + at("alpha.exr") + " -o " + at("merged2.exr"), output), 1);
  EXPECT_NE(output.find(at("alpha.exr") + ": the EXR has no colour channels"), std::string::npos)
      << output;
}

// A plate whose data window covers part of its display window shows its pixels where they
// lie in the frame, and nothing (black) around them; it is not stretched over the frame.
TEST_F(ImageInputs, PlateKeepsItsDataWindowInPlace) {
  writeTestExr(at("window.exr"), {2, 1, 5, 3}, {0, 0, 7, 5},
               {{"R", {1.0f}}, {"G", {0.5f}}, {"B", {0.25f}}});
  std::string output;
  ASSERT_EQ(render(plateScene(at("window.exr")), "plate.exr", output), 0) << output;
  const host::Picture seen = host::readPicture(at("plate.exr"));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
      EXPECT_EQ(seen.at(x, y).x, inside ? 1.0 : 0.0) << x << ", " << y;
    }
}

// A texture image cut in half is refused like any damaged file, naming it.
TEST_F(ImageInputs, CutJpegTextureIsRefused) {
  const std::string whole = at("whole.jpg");
  writeNoiseJpeg(whole);
  const std::string bytes = fileBytes(whole);
  writeFile("cut.jpg", bytes.substr(0, bytes.size() / 2));
  std::string output;
  ASSERT_EQ(render(texturedScene({{{"name", "T"}, {"file", whole}}}, "T"), "whole.exr", output), 0)
      << output;
  EXPECT_EQ(
      render(texturedScene({{{"name", "T"}, {"file", at("cut.jpg")}}}, "T"), "cut.exr", output), 2);
  EXPECT_NE(output.find("cannot read image \"" + at("cut.jpg") + "\""), std::string::npos)
      << output;
  EXPECT_NE(output.find("Premature end of JPEG file"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(at("cut.exr")));
}

// A reader that crashes on a texture or panorama (the library's TIFF reader on a strip whose
// size lies) is refused by name, exit 2, leaving nothing behind. The crash is made by the
// test's signal in the reader process: no damaged file crashes every version of the library.
TEST_F(ImageInputs, AReaderThatCrashesIsARefusalNamingTheFile) {
  const std::string tiff = at("strips.tif");
  test::writeOneValueImage(tiff, 8, 4, 0.5f);
  const json panorama = {{"environment", {{"file", tiff}}}};
  const json scenes[] = {texturedScene({{{"name", "T"}, {"file", tiff}}}, "T"), panorama};
  const std::string what[] = {"image", "panorama"};
  for (size_t i = 0; i < std::size(scenes); ++i) {
    std::string output;
    ASSERT_EQ(render(scenes[i], "read.exr", output), 0) << output;
    fs::remove(at("read.exr"));
    ::setenv("HORIZEL_TEST_READER_SIGNAL", std::to_string(SIGSEGV).c_str(), 1);
    const int status = render(scenes[i], "crashed.exr", output);
    ::unsetenv("HORIZEL_TEST_READER_SIGNAL");
    EXPECT_EQ(status, 2) << output;
    EXPECT_EQ(output.rfind("horizel: ", 0), 0u) << output;
    EXPECT_NE(output.find("cannot read " + what[i] + " \"" + tiff +
                          "\": the TIFF reader failed on it (killed by signal 11"),
              std::string::npos)
        << output;
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(at("")))
      left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"scene.json", "strips.tif"})) << what[i];
  }
}

// A program started with child processes' ends ignored (SIGCHLD set to be ignored, which a
// started program inherits from a daemon or a job runner that set it) still learns how its
// image reader ended: the file reads, rather than being refused as if the reader had failed.
TEST_F(ImageInputs, ImagesReadWhenStartedWithChildEndsIgnored) {
  const std::string tiff = at("pano.tif");
  test::writeOneValueImage(tiff, 8, 4, 0.5f);
  json scene = {{"environment", {{"file", tiff}}}};
  scene["render"] = {{"width", 8}, {"height", 6}, {"samples", 1}, {"threads", 1}};
  std::string output;
  const int status =
      runShell("env --ignore-signal=CHLD " HORIZEL_PROGRAM_PATH " render " +
                   writeFile("scene.json", scene.dump()) + " -q -o " + at("out.exr") + " 2>&1",
               output);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_EQ(output, "");
  EXPECT_TRUE(fs::exists(at("out.exr")));
}

// A damaged TGA found by the image fuzz target: a colour-mapped picture whose indices run far
// past its colour map, on which OpenImageIO 2.4's TGA reader dies of a segmentation fault
// (the program died with it). As a texture or a panorama it is refused, exit 2, naming the
// file, whatever the reader does with it.
TEST_F(ImageInputs, ATgaThatCrashesTheLibraryIsRefusedNamingTheFile) {
  const std::string tga = at("overrun.tga");
  fs::copy_file(HORIZEL_TEST_DATA "/tga_colour_map_overrun.tga", tga);
  const json scenes[] = {texturedScene({{{"name", "T"}, {"file", tga}}}, "T"),
                         {{"environment", {{"file", tga}}}}};
  const std::string what[] = {"image", "panorama"};
  for (size_t i = 0; i < std::size(scenes); ++i) {
    std::string output;
    EXPECT_EQ(render(scenes[i], "out.exr", output), 2) << output;
    EXPECT_EQ(output.rfind("horizel: ", 0), 0u) << output;
    EXPECT_NE(output.find("cannot read " + what[i] + " \"" + tga + "\": "), std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(at("out.exr")));
  }
}

// A piece holding NaN or infinite values is refused by name (exit 2) instead of being
// passed into the frame.
TEST_F(ImageInputs, MergeRefusesPiecesWithValuesThatAreNotFinite) {
  const ExrBox frame{0, 0, 3, 1};
  writeTestExr(at("top.exr"), {0, 0, 3, 0}, frame, {{"R", {0.5f}}, {"G", {0.5f}}, {"B", {0.5f}}});
  writeTestExr(at("bottom.exr"), {0, 1, 3, 1}, frame,
               {{"R", {0.5f, kNaN, 0.5f, 0.5f}}, {"G", {kInf}}, {"B", {0.5f}}});
  std::string output;
  EXPECT_EQ(
      runProgram("merge " + at("top.exr") + " " + at("bottom.exr") + " -o " + at("m.exr"), output),
      2);
  EXPECT_NE(output.find(at("bottom.exr") + " holds 5 values that are not finite numbers"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(at("m.exr")));
}

// A piece of a few hundred bytes claiming a 16384 × 16384 frame it does not cover is refused
// for the gap before the frame's memory is taken: within a 1 GiB address space.
TEST_F(ImageInputs, MergeFindsTheGapBeforeTakingTheFramesMemory) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the cap";
  writeTestExr(at("corner.exr"), {0, 0, 3, 3}, {0, 0, 16383, 16383},
               {{"R", {0.5f}}, {"G", {0.5f}}, {"B", {0.5f}}, {"A", {1.0f}}});
  ASSERT_LT(fs::file_size(at("corner.exr")), 1000u);
  std::string output;
  const int status = runShell("ulimit -v 1048576; exec " HORIZEL_PROGRAM_PATH " merge " +
                                  at("corner.exr") + " -o " + at("m.exr") + " 2>&1",
                              output);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
  EXPECT_NE(output.find("no piece covers the pixels 4 16384 0 16384 of the 16384x16384 frame"),
            std::string::npos)
      << output;
}

// The uid and gid of `nobody`, whom file permissions bind.
constexpr uid_t kNobody = 65534;

// Runs the program with `arguments` as `nobody` (when the test runs as root, which file
// permissions do not bind), in a forked child that drops root before it starts the program.
// The exit status (-1 when it did not exit), with what it wrote in `output`; -2 when the
// child could not become `nobody`.
int runProgramAsNobody(const std::string &arguments, std::string &output) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                             ::setuid(kNobody) != 0 || ::setuid(0) == 0))
      ::_exit(125);
    const std::string command = HORIZEL_PROGRAM_PATH " " + arguments;
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  output.clear();
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
    if (n > 0)
      output.append(buffer, size_t(n));
    else if (errno != EINTR)
      break;
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A panorama, texture or plate that cannot be read for its permissions says so, naming the
// file, as a scene or an OBJ mesh does: not that it is of another format, nor that the reader
// "could not open" it.
TEST_F(ImageInputs, UnreadableImagesSayPermissionDenied) {
  // The folder is open to `nobody`, who must write the picture (there is none: each render is
  // refused) and read the scenes.
  fs::permissions(dir_, fs::perms::all);
  writeTestExr(at("p.exr"), 4, 2, {{"R", {0.5f}}, {"G", {0.5f}}, {"B", {0.5f}}});
  writeNoiseJpeg(at("p.jpg"));
  writeFile("p.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x80");
  for (const char *name : {"p.exr", "p.jpg", "p.hdr"}) fs::permissions(at(name), fs::perms::none);
  auto withPanorama = [](const std::string &file) {
    return json{{"environment", {{"file", file}}}};
  };
  struct Case {
    json scene;
    std::string message;
  };
  const Case cases[] = {
      {withPanorama(at("p.exr")),
       "cannot read panorama \"" + at("p.exr") + "\": Permission denied"},
      {withPanorama(at("p.hdr")),
       "cannot read panorama \"" + at("p.hdr") + "\": Permission denied"},
      {texturedScene({{{"name", "T"}, {"file", at("p.exr")}}}, "T"),
       "cannot read image \"" + at("p.exr") + "\": Permission denied"},
      {texturedScene({{{"name", "T"}, {"file", at("p.jpg")}}}, "T"),
       "cannot read image \"" + at("p.jpg") + "\": Permission denied"},
      // The plate is read as pieces are, through OpenEXR, which says so in its own words.
      {plateScene(at("p.exr")), "cannot read the picture " + at("p.exr")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    json scene = c.scene;
    scene["render"] = {{"width", 8}, {"height", 6}, {"samples", 1}, {"threads", 1}};
    const std::string sceneFile = writeFile("scene" + std::to_string(i) + ".json", scene.dump());
    std::string output;
    const int status = runProgramAsNobody(
        "render " + sceneFile + " -q -o " + at("out" + std::to_string(i) + ".exr"), output);
    if (status == -2) GTEST_SKIP() << "this test cannot drop root to run the program as nobody";
    EXPECT_EQ(status, 2) << i << ": " << output;
    EXPECT_NE(output.find("horizel: "), std::string::npos) << i << ": " << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << i << ": " << output;
    EXPECT_NE(output.find("Permission denied"), std::string::npos) << i << ": " << output;
  }
}

// Panoramas of a few hundred bytes whose headers claim a huge picture are refused before the
// picture's memory is taken, within a 1 GiB address space: an EXR whose display window is a
// frame far larger than its bytes could fill, a Radiance file whose size line claims more
// lines than it holds, and a file the null reader would make 16384 × 16384 of black.
TEST_F(ImageInputs, PanoramaHeadersClaimingHugePicturesAreRefusedWithinAGibibyte) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the cap";
  writeTestExr(at("frame.exr"), {0, 0, 0, 0}, {0, 0, 8191, 4095},
               {{"R", {0.5f}}, {"G", {0.5f}}, {"B", {0.5f}}});
  ASSERT_LT(fs::file_size(at("frame.exr")), 500u);
  std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8192 +X 8192\n";
  hdr.resize(435, '\x02');
  writeFile("tall.hdr", hdr);
  writeFile("sky.null?RES=16384x16384", std::string(256, 'x'));
  struct Case {
    std::string file, reason;
  };
  const Case cases[] = {
      {at("frame.exr"), "the EXR's display window claims 8192x4096 pixels, more than its " +
                            std::to_string(fs::file_size(at("frame.exr"))) + " bytes can hold"},
      {at("tall.hdr"), "the image claims 8192x8192 pixels, more than its 435 bytes can hold"},
      {at("sky.null?RES=16384x16384"), "it is of no image format known by its first bytes"},
  };
  for (const Case &c : cases) {
    const json scene = {{"environment", {{"file", c.file}}},
                        {"render", {{"width", 8}, {"height", 6}, {"samples", 1}, {"threads", 1}}}};
    std::string output;
    const int status =
        runShell("ulimit -v 1048576; exec " HORIZEL_PROGRAM_PATH " render '" +
                     writeFile("scene.json", scene.dump()) + "' -q -o " + at("out.exr") + " 2>&1",
                 output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.file << ": " << output;
    EXPECT_NE(output.find("cannot read panorama \"" + c.file + "\": " + c.reason),
              std::string::npos)
        << output;
  }
}

}  // namespace
}  // namespace horizel::test

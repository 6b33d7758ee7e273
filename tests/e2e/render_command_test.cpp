// `horizel render` as a user runs it: numbered pictures for a frame range, the saved scene
// that renders the same picture, and the file formats.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "file_bytes.h"
#include "render_support.h"
#include "shell_command.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class RenderCommand : public TemporaryFolderTest {
 protected:
  std::string run(const std::string &arguments, int expectedStatus = 0) {
    std::string output;
    EXPECT_EQ(runProgram(arguments, output), expectedStatus) << arguments << "\n" << output;
    return output;
  }
};

TEST_F(RenderCommand, FrameRangeWritesNumberedPicturesThatAnimate) {
  std::string scene = std::string(HORIZEL_SOURCE_DIR) + "/examples/animated.json";
  // The output name has no #, so an underscore and a four-digit frame number go before the
  // extension: frame 3 becomes anim_0003.pfm.
  run("render " + scene + " --frames 3-5 --width 24 --height 16 -q -o " +
      (dir_ / "anim.pfm").string());
  host::Picture first = host::readPicture((dir_ / "anim_0003.pfm").string());
  host::Picture last = host::readPicture((dir_ / "anim_0005.pfm").string());
  EXPECT_TRUE(fs::exists(dir_ / "anim_0004.pfm"));
  EXPECT_FALSE(fs::exists(dir_ / "anim_0002.pfm"));
  // The fraction counts pixels where a channel differs by more than 0.001; over a tenth of 24x16
  // pixels means at least 39 must change between frames 3 and 5.
  EXPECT_GT(compare(first, last, 1e-3).fractionOver, 0.1) << "the frames do not change";
}

TEST_F(RenderCommand, StepsAndHashesNameTheFramesUpToTheLastInt) {
  const std::string small = "render --width 4 --height 3 -q --frames ";
  // Start 2 and step 3 give frames 2, 5 and 8, and two # give two digits.
  run(small + "2-8:3 -o " + (dir_ / "a_##.pfm").string());
  run(small + "2147483647-2147483647 -o " + (dir_ / "b.pfm").string());
  // 2147483640 + 5 is 2147483645, and the next step would pass the largest 32-bit int, 2147483647,
  // so the range has to end without overflowing. One # sets a least width and cuts no digits.
  run(small + "2147483640-2147483647:5 -o " + (dir_ / "c_#.pfm").string());
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  // Comparing the whole set catches an extra picture as well as a missing one, in whatever order
  // the folder lists them.
  EXPECT_EQ(names, (std::set<std::string>{"a_02.pfm", "a_05.pfm", "a_08.pfm", "b_2147483647.pfm",
                                          "c_2147483640.pfm", "c_2147483645.pfm"}));
}

TEST_F(RenderCommand, SkipExistingRendersOnlyWhatIsMissing) {
  const std::string args =
      "render --width 8 --height 6 --frames 1-3 -o " + (dir_ / "f.pfm").string();
  run(args + " -q");
  // An earlier picture stays as it is; a missing one is rendered again.
  std::ofstream(dir_ / "f_0001.pfm") << "kept";
  fs::remove(dir_ / "f_0002.pfm");
  std::string out = run(args + " --skip-existing");
  EXPECT_NE(out.find("1 frame, 2 skipped"), std::string::npos) << out;
  EXPECT_EQ(host::readPicture((dir_ / "f_0002.pfm").string()).width, 8);
  EXPECT_EQ(fileBytes(dir_ / "f_0001.pfm"), "kept");
  out = run(args + " --skip-existing");
  EXPECT_EQ(out, "horizel: every picture exists already; nothing rendered\n");
}

// An option given twice takes its last value, so that a later word overrides an earlier one.
TEST_F(RenderCommand, RepeatedOptionsTakeTheirLastValue) {
  run("render --width 4 --height 3 --width 6 --samples 1 -q -o " + (dir_ / "x.pfm").string() +
      " -o " + (dir_ / "a.pfm").string());
  EXPECT_FALSE(fs::exists(dir_ / "x.pfm"));
  EXPECT_EQ(host::readPicture((dir_ / "a.pfm").string()).width, 6);
  run("render --width 8 --height 4 --samples 1 -q --pixel-bounds 0 1 0 1 --pixel-bounds 2 5 1 3 "
      "-o " +
      (dir_ / "b.exr").string());
  const host::Picture piece = host::readPicture((dir_ / "b.exr").string());
  EXPECT_EQ(piece.width, 3);
  EXPECT_EQ(piece.height, 2);
  EXPECT_EQ(piece.originX, 2);
}

// "-" reads the scene from standard input; its relative file names are then taken from the
// current folder, and --save-scene rewrites them for the saved file's folder as it does for a
// file. An output that is one of its files is refused as for a scene file.
TEST_F(RenderCommand, SceneFromStandardInputReadsFilesFromTheCurrentFolder) {
  const fs::path work = makeFolder("work"), elsewhere = makeFolder("elsewhere");
  fs::copy_file(HORIZEL_SOURCE_DIR "/examples/projector.png", work / "slide.png");
  const fs::path scene = elsewhere / "scene.json";
  std::ofstream(scene) << R"({"render": {"width": 16, "height": 9, "samples": 1},
    "images": [{"name": "Slide", "file": "slide.png"}],
    "lights": [{"type": "spot", "position": [0, 6, -1], "projection_image": "Slide"}],
    "volumetrics": [{"settings": {}}]})";
  auto inWork = [&](const std::string &arguments, std::string &output) {
    const int status = runShell("cd " + work.string() + " && " HORIZEL_PROGRAM_PATH " " +
                                    arguments + " < " + scene.string() + " 2>&1",
                                output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  ASSERT_EQ(
      inWork("render - -q -o out.png --save-scene " + (elsewhere / "saved.json").string(), output),
      0)
      << output;
  EXPECT_TRUE(fs::exists(work / "out.png"));
  const nlohmann::json saved = nlohmann::json::parse(std::ifstream(elsewhere / "saved.json"));
  EXPECT_EQ(saved["images"][0]["file"], "../work/slide.png") << saved.dump();
  EXPECT_EQ(inWork("render - -q -o slide.png", output), 2);
  EXPECT_NE(output.find("slide.png: is the same file as the image file"), std::string::npos)
      << output;
  EXPECT_EQ(inWork("panel -", output), 0) << output;
  // A fault names standard input.
  std::ofstream(scene) << "{\"render\": {\"width\": 0}}";
  EXPECT_EQ(inWork("render - -q -o out.png", output), 2);
  EXPECT_EQ(output,
            "horizel: <standard input>:1:13: render.width: expected a whole number "
            "from 1 to 16384\n");
}

TEST_F(RenderCommand, PiecesAndRangesThatCannotBeRenderedAreRefused) {
  struct Case {
    const char *arguments;
    const char *message;
    const char *output = "piece.exr";
  };
  const Case cases[] = {
      {"--tile 0/4", "--tile expects I/N with 1 <= I <= N"},
      {"--tile 5/4", "--tile expects I/N"},
      {"--tile 2", "--tile expects I/N"},
      {"--tile 1/200", "200 pieces are more than the 16x8 frame has pixels"},
      {"--tile 1/4", "a piece of a frame is written as .exr", "piece.png"},
      {"--pixel-bounds 0 10 5 5", "--pixel-bounds 0 10 5 5 is not a rectangle inside the 16x8"},
      {"--pixel-bounds 0 17 0 8", "is not a rectangle inside"},
      {"--pixel-bounds -1 4 0 8", "is not a rectangle inside"},
      {"--tile 1/2 --pixel-bounds 0 1 0 1",
       "horizel: --tile and --pixel-bounds cannot go together"},
      {"--frames 5-3", "--frames expects A, A-B or A-B:STEP"},
      {"--frames 1-5:0", "--frames expects"},
  };
  for (const Case &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(std::string("render --width 16 --height 8 ") + c.arguments + " -o " +
                             (dir_ / c.output).string(),
                         output),
              2)
        << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

// --check goes as far as a render goes before its first pixel, then stops: what would render
// says so and writes nothing; what a render would refuse is refused with the same status.
TEST_F(RenderCommand, CheckRefusesAsTheRenderWouldAndWritesNothing) {
  const std::string small = "render --check --width 16 --height 8 ";
  std::string out = run(small + "--frames 1-3 --save-scene " + (dir_ / "saved.json").string() +
                        " -o " + (dir_ / "f_#.png").string());
  EXPECT_NE(out.find("checked: 16x8, 4 samples, 3 frames -> " + (dir_ / "f_1.png").string() +
                     " to " + (dir_ / "f_3.png").string() + "; nothing rendered"),
            std::string::npos)
      << out;
  EXPECT_EQ(run(small + "-q --tile 2/2 -o " + (dir_ / "piece.exr").string()), "");
  EXPECT_TRUE(fs::is_empty(dir_));

  std::ofstream(dir_ / "bad.json") << R"({"render": {"width": "wide"}})";
  const struct {
    std::string arguments, message;
  } refused[] = {
      {"--samples 0 -o a.png", "--samples"},
      {"--passes depth -o a.png", "--passes needs an .exr output"},
      {"--alpha -o a.pfm", "a .pfm file holds no alpha"},
      {"--tile 1/2 -o piece.png", "a piece of a frame is written as .exr"},
      {"-o no-such-folder/a.png", "does not exist"},
      {"--module no-such.p -o a.png", "no-such.p: no such file"},
      {(dir_ / "bad.json").string() + " -o a.png", "bad.json:1:"},
  };
  for (const auto &c : refused) {
    std::string output;
    EXPECT_EQ(runProgram("render --check " + c.arguments, output), 2) << c.arguments;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
  }
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"bad.json"});
}

TEST_F(RenderCommand, SavedSceneRendersTheSamePicture) {
  std::string saved = (dir_ / "saved.json").string();
  std::string common = " --width 48 --height 27 --samples 1 --threads 1 -q -o ";
  run("render" + common + (dir_ / "a.exr").string() + " --save-scene " + saved);
  run("render " + saved + common + (dir_ / "b.exr").string());
  // The saved volumetric carries "data" in place of "settings", so the second render also tests
  // reading that form back.
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(saved));
  EXPECT_TRUE(scene["volumetrics"][0].contains("data"));
  EXPECT_FALSE(scene["volumetrics"][0].contains("settings"));
  PictureDifference d = compare(host::readPicture((dir_ / "a.exr").string()),
                                host::readPicture((dir_ / "b.exr").string()), 0.0);
  EXPECT_EQ(d.fractionOver, 0.0) << "first difference at (" << d.firstX << ", " << d.firstY << ")";
}

// examples/ice_saved.json is said to be what --save-scene writes of examples/ice.json: a
// setting added to the plane changes the saved data, and must change the example with it.
TEST_F(RenderCommand, IceSavedExampleIsWhatSaveSceneWritesOfIce) {
  const std::string examples = std::string(HORIZEL_SOURCE_DIR) + "/examples/";
  const fs::path saved = dir_ / "ice_saved.json";
  run("render " + examples + "ice.json --pixel-bounds 0 1 0 1 -q -o " + (dir_ / "p.exr").string() +
      " --save-scene " + saved.string());
  EXPECT_EQ(fileBytes(saved), fileBytes(examples + "ice_saved.json"))
      << "rewrite it: horizel render examples/ice.json --save-scene examples/ice_saved.json";
}

// A scene saved into another folder still finds its files: relative names are rewritten
// for the new folder. It is written only after a render that succeeded.
TEST_F(RenderCommand, SavedSceneInAnotherFolderFindsItsFilesAndComesLast) {
  fs::create_directories(dir_ / "examples");
  fs::create_directories(dir_ / "other");
  std::string examples = std::string(HORIZEL_SOURCE_DIR) + "/examples/";
  fs::copy_file(examples + "projector.png", dir_ / "examples" / "projector.png");
  // The same picture as the plate and the panorama, named by the scene's own objects.
  fs::copy_file(examples + "projector.png", dir_ / "examples" / "plate.png");
  fs::copy_file(examples + "projector.png", dir_ / "examples" / "sky.png");
  nlohmann::json scene = nlohmann::json::parse(std::ifstream(examples + "projector.json"));
  scene["backdrop"]["image"] = "plate.png";
  scene["environment"] = {{"file", "sky.png"}};
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program reads it.
  std::ofstream(dir_ / "examples" / "in.json") << scene.dump(2);
  const std::string input = (dir_ / "examples" / "in.json").string();
  const std::string saved = (dir_ / "other" / "p.json").string();
  const std::string small = " --width 16 --height 9 -q -o ";

  run("render " + input + small + (dir_ / "a.png").string() + " --save-scene " + saved);
  nlohmann::json written = nlohmann::json::parse(std::ifstream(saved));
  // The folders other and examples are siblings, so each rewritten name climbs one level first.
  EXPECT_EQ(written["images"][0]["file"], "../examples/projector.png");
  EXPECT_EQ(written["backdrop"]["image"], "../examples/plate.png");
  EXPECT_EQ(written["environment"]["file"], "../examples/sky.png");
  run("render " + saved + small + (dir_ / "b.png").string());

  // A render that fails (here: its picture's folder is missing) leaves the input untouched.
  run("render " + input + small + (dir_ / "none" / "c.png").string() + " --save-scene " + input, 2);
  // The input is also the save target here, so saving before the picture was written would have
  // changed it. The loop after this also catches a leftover file of another kind.
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(input)), scene);
  for (auto &entry : fs::directory_iterator(dir_ / "examples"))
    EXPECT_TRUE(entry.path().filename() == "in.json" || entry.path().extension() == ".png")
        << entry.path();
}

TEST_F(RenderCommand, SummaryNamesSizeAndRaysPerSecond) {
  std::string out = run("render --width 16 --height 8 -o " + (dir_ / "s.png").string());
  EXPECT_NE(out.find("16x8"), std::string::npos) << out;
  EXPECT_NE(out.find("rays/s"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir_ / "s.png"));
  // A range names the pictures by their pattern, from the first to the last written.
  const std::string pattern = (dir_ / "r_###.png").string();
  // Frames 0, 10 and 20 make the three in the summary, and ### pads them to r_000 and r_020.
  out = run("render --width 16 --height 8 --frames 0-20:10 -o " + pattern);
  EXPECT_NE(out.find(" 3 frames in "), std::string::npos) << out;
  EXPECT_NE(out.find("-> " + pattern + ": " + (dir_ / "r_000.png").string() + " to " +
                     (dir_ / "r_020.png").string() + "\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace horizel::test

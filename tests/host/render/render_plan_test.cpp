// A render planned from the command line's request: frames, times and pictures, the piece,
// the options over the scene's settings, and the files no output may be.
#include "host/render/render_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/pictures/image_output.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

class RenderPlanTest : public test::TemporaryFolderTest {
 protected:
  // A scene in the folder that names an image, a mesh and a backdrop picture, all there.
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    writePicture(Picture(2, 2), at("tex.png"));
    writePicture(Picture(4, 2), at("plate.png"));
    std::ofstream(at("m.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::ofstream(at("scene.json")) << R"({
      "render": {"width": 64, "height": 32, "fps": 24, "time": 0.5},
      "backdrop": {"image": "plate.png"},
      "images": [{"name": "T", "file": "tex.png"}],
      "objects": [{"shape": "mesh", "file": "m.obj"}]})";
  }

  RenderRequest request(const std::string &output) const {
    RenderRequest r;
    r.scene = at("scene.json");
    r.output = output;
    return r;
  }
  // The plan applied to a session of the scene; the session stays for the test to look at.
  RenderPlan planned(const RenderRequest &r) {
    session_ = std::make_unique<RenderSession>(SceneSource::fromFile(r.scene), "no-module.p");
    RenderPlan plan(r);
    plan.applyTo(*session_);
    return plan;
  }
  // The message a plan of `r` is refused with, or "" when it is not.
  std::string refusal(const RenderRequest &r) {
    try {
      planned(r);
    } catch (const RenderPlanError &e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<RenderSession> session_;
};

TEST_F(RenderPlanTest, ARangeNumbersItsPicturesAndTakesItsTimesFromTheFrames) {
  RenderRequest r = request(at("out_##.png"));
  r.frames = "3-7:2";
  const RenderPlan plan = planned(r);
  ASSERT_EQ(plan.frameCount(), 3);
  const PlannedFrame f = plan.frameAt(1);
  EXPECT_EQ(f.frame, 5);
  EXPECT_DOUBLE_EQ(f.time, 5.0 / 24);
  EXPECT_EQ(f.output, at("out_05.png"));
  EXPECT_EQ(plan.frameAt(2).output, at("out_07.png"));
}

TEST_F(RenderPlanTest, OneTimeIsOneFrameNamedByItsNumberOnlyWhenTheNameAsks) {
  RenderRequest r = request(at("out.png"));
  RenderPlan plain = planned(r);
  ASSERT_EQ(plain.frameCount(), 1);
  EXPECT_EQ(plain.frameAt(0).frame, 12);  // 0.5 s at 24 frames a second
  EXPECT_EQ(plain.frameAt(0).output, at("out.png"));
  r.output = at("out_###.png");
  r.time = 1.0;
  RenderPlan numbered = planned(r);
  EXPECT_EQ(numbered.frameAt(0).frame, 24);
  EXPECT_DOUBLE_EQ(numbered.frameAt(0).time, 1.0);
  EXPECT_EQ(numbered.frameAt(0).output, at("out_024.png"));
}

TEST_F(RenderPlanTest, TheOptionsOverrideTheScenesSettings) {
  RenderRequest r = request(at("out.exr"));
  r.width = 20;
  r.height = 10;
  r.samples = 3;
  r.threads = 2;
  r.alpha = true;
  r.passes = "depth,albedo";
  planned(r);
  const RenderSettings &s = session_->scene().render;
  EXPECT_EQ(s.width, 20);
  EXPECT_EQ(s.height, 10);
  EXPECT_EQ(s.samples, 3);
  EXPECT_EQ(s.threads, 2);
  EXPECT_TRUE(s.alpha);
  EXPECT_EQ(s.passes, HZPASS_DEPTH | HZPASS_ALBEDO);
}

TEST_F(RenderPlanTest, APieceIsABandOrTheGivenPixelsAndTheWholeFrameIsNoPiece) {
  RenderRequest r = request(at("piece.exr"));
  r.tile = "2/4";
  EXPECT_EQ(planned(r).region(), (PixelRect{0, 8, 64, 16}));
  r.tile.clear();
  r.pixelBounds = {0, 64, 0, 32};
  EXPECT_FALSE(planned(r).region());
  r.pixelBounds = {10, 20, 5, 6};
  EXPECT_EQ(planned(r).region(), (PixelRect{10, 5, 20, 6}));
}

TEST_F(RenderPlanTest, RequestsThatCannotBeRenderedAreRefusedSayingWhy) {
  struct Case {
    const char *output, *frames, *tile, *passes;
    std::vector<int> bounds;
    const char *says;
  };
  const Case cases[] = {
      {"a.png", "5-1", "", "", {}, "--frames expects A, A-B or A-B:STEP"},
      {"a.png", "0-1000000", "", "", {}, "more than the 1000000 one range may hold"},
      {"a.exr", "", "", "depth,nope", {}, "--passes depth,nope: no pass is named \"nope\""},
      {"a.exr", "", "3/2", "", {}, "--tile expects I/N with 1 <= I <= N, got \"3/2\""},
      {"a.exr", "", "1/5000", "", {}, "--tile 1/5000: "},
      {"a.png", "", "", "depth", {}, "render passes are written as layers of an .exr"},
      {"a.png", "", "1/2", "", {}, "a piece of a frame is written as .exr"},
      {"a.exr", "", "", "", {0, 65, 0, 32}, "--pixel-bounds 0 65 0 32 is not a rectangle"},
      {"a.txt", "", "", "", {}, "a.txt"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    RenderRequest r = request(at(c.output));
    r.frames = c.frames;
    r.tile = c.tile;
    r.passes = c.passes;
    r.pixelBounds = c.bounds;
    EXPECT_NE(refusal(r).find(c.says), std::string::npos)
        << "case " << i << ": " << refusal(r) << "\n  expected: " << c.says;
  }
}

TEST_F(RenderPlanTest, NoOutputIsAFileTheRenderReadsOrAnotherOutput) {
  std::filesystem::create_symlink(at("scene.json"), at("link.png"));
  struct Case {
    std::string output, saveScene, says;
  };
  const Case cases[] = {
      {at("tex.png"), "", "is the same file as the image file " + at("tex.png")},
      {at("plate.exr"), "", ""},
      {at("m.obj.png"), "", ""},
      {at("link.png"), "", "is the same file as the scene file " + at("scene.json")},
      {at("a.png"), at("a.png"), "is the same file as the picture " + at("a.png")},
      {at("a.png"), at("plate.png"),
       "is the same file as the backdrop image " + at("plate.png") + " the scene reads"},
      {at("a.png"), at("m.obj"), "is the same file as the OBJ file " + at("m.obj")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    RenderRequest r = request(cases[i].output);
    r.saveScene = cases[i].saveScene;
    const std::string said = refusal(r);
    if (cases[i].says.empty())
      EXPECT_EQ(said, "") << "case " << i;
    else
      EXPECT_NE(said.find(cases[i].says), std::string::npos) << "case " << i << ": " << said;
  }
}

TEST_F(RenderPlanTest, SkippingExistingPicturesSkipsOnlyFinishedOnes) {
  RenderRequest r = request(at("f#.png"));
  r.frames = "1-3";
  r.skipExisting = true;
  writePicture(Picture(1, 1), at("f1.png"));
  writePicture(Picture(1, 1), at("f2.png"));
  EXPECT_FALSE(RenderPlan(r).everyPictureExists());
  const RenderPlan plan = planned(r);
  EXPECT_TRUE(plan.skips(plan.frameAt(0).output));
  EXPECT_TRUE(plan.skips(plan.frameAt(1).output));
  EXPECT_FALSE(plan.skips(plan.frameAt(2).output));
  writePicture(Picture(1, 1), at("f3.png"));
  EXPECT_TRUE(RenderPlan(r).everyPictureExists());
  // A folder in a picture's place is neither a finished picture nor a place to write one.
  std::filesystem::remove(at("f3.png"));
  std::filesystem::create_directory(at("f3.png"));
  try {
    RenderPlan{r};
    ADD_FAILURE() << "a folder in a picture's place was taken";
  } catch (const RenderPlanError &e) {
    EXPECT_NE(std::string(e.what()).find("--skip-existing takes only a regular file"),
              std::string::npos)
        << e.what();
  }
}

// A picture left by --skip-existing is still an output: one that is a file the render
// reads (or another output) is refused as it is without the flag, even when every picture
// is there already and nothing would be rendered.
TEST_F(RenderPlanTest, SkippedPicturesThatAreInputsAreRefusedAsWithoutSkipping) {
  struct Case {
    std::string output, frames, saveScene;
    std::string link;  // the picture made a hard link to this file of the folder
    std::string says;
  };
  const Case cases[] = {
      {"f#.png", "1-2", "", "tex.png", "is the same file as the image file"},
      {"plate.png", "", "", "", "is the same file as the backdrop image"},
      {"g#.png", "1-2", "g2.png", "", "is the same file as the picture of frame 2"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    RenderRequest r = request(at(c.output));
    r.frames = c.frames;
    if (!c.saveScene.empty()) r.saveScene = at(c.saveScene);
    // Every picture there, the last made the file named.
    const RenderPlan plain(r);
    for (int64_t f = 0; f < plain.frameCount(); ++f) {
      const std::string picture = plain.frameAt(f).output;
      if (std::filesystem::exists(picture)) continue;
      if (f + 1 == plain.frameCount() && !c.link.empty())
        std::filesystem::create_hard_link(at(c.link), picture);
      else
        writePicture(Picture(1, 1), picture);
    }
    for (bool skip : {false, true}) {
      r.skipExisting = skip;
      EXPECT_NE(refusal(r).find(c.says), std::string::npos)
          << "case " << i << (skip ? " with" : " without") << " --skip-existing: " << refusal(r);
    }
  }
}

}  // namespace
}  // namespace horizel::host

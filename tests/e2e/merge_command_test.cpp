// `horizel merge` on pieces rendered by `horizel render --tile` and `--pixel-bounds`: the
// whole frame in each format, and pieces that do not make one frame refused with the files
// named and exit status 2 (1 when a file cannot be read).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

// Drives merge from both sides: most pieces come from the program's own renders, others are
// written straight from a Picture where a test needs known alpha and frame values. merge() returns
// the exit status and hands back the printed text, so one helper serves the runs that must succeed
// and those that must be refused. Successful results are read back and compared with a frame
// rendered in one go, or with the values written into the pieces. Pieces have to exist in the
// temporary folder before merge() is called on them.
class MergeCommand : public TemporaryFolderTest {
 protected:
  // Renders the animated example small (40x24 unless `size` says otherwise), with extra
  // arguments, into `name`.
  void render(const std::string &arguments, const std::string &name,
              const std::string &size = "--width 40 --height 24") {
    std::string output;
    // ASSERT_EQ leaves only this helper when a render fails; the calling test carries on with its
    // next step.
    ASSERT_EQ(runProgram("render " HORIZEL_SOURCE_DIR "/examples/animated.json --samples 2 -q " +
                             size + " " + arguments + " -o " + at(name),
                         output),
              0)
        << arguments << "\n"
        << output;
  }
  // Runs merge on pieces into `out`; returns the exit status, with the program's output.
  int merge(const std::vector<std::string> &pieces, const std::string &out, std::string &output) {
    std::string arguments = "merge";
    for (const std::string &p : pieces) arguments += " " + at(p);
    return runProgram(arguments + " -o " + at(out), output);
  }
};

bool sameBits(const host::Picture &a, const host::Picture &b) {
  // The equal pixel counts have to be checked before memcmp, which reads as many bytes from b as a
  // holds. Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different.
  return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(float)) == 0;
}

TEST_F(MergeCommand, TilesMergeIntoTheWholeFrameInEveryFormat) {
  render("--time 0.5", "whole.exr");
  render("--time 0.5", "whole.png");
  std::vector<std::string> pieces;
  for (int i = 1; i <= 4; ++i) {
    pieces.push_back("tile" + std::to_string(i) + ".exr");
    render("--time 0.5 --tile " + std::to_string(i) + "/4", pieces.back());
  }
  std::string output;
  for (const char *out : {"merged.exr", "merged.pfm", "merged.png"})
    ASSERT_EQ(merge(pieces, out, output), 0) << out << "\n" << output;
  const host::Picture whole = host::readPicture(at("whole.exr"));
  host::Picture merged = host::readPicture(at("merged.exr"));
  EXPECT_TRUE(merged.isWholeFrame());
  EXPECT_EQ(merged.frame, 5);  // 0.5 s at 10 frames per second
  EXPECT_TRUE(sameBits(merged, whole));
  // PFM stores 32-bit floats, so the merged file can be held to the same bits as the EXR.
  EXPECT_TRUE(sameBits(host::readPicture(at("merged.pfm")), whole));
  // PNG stores integer samples, so its counterpart is the whole frame written as PNG, not the
  // float picture.
  EXPECT_TRUE(sameBits(host::readPicture(at("merged.png")), host::readPicture(at("whole.png"))));
}

TEST_F(MergeCommand, FrameNumberFillsTheHashesAndAlphaIsKept) {
  // Pieces with alpha, as a render with coverage writes them.
  for (int i = 0; i < 2; ++i) {
    host::Picture piece(6, 2, true);
    piece.frameWidth = 6;
    piece.frameHeight = 4;
    // Piece 0 holds rows 0 and 1 of the 6x4 frame, piece 1 rows 2 and 3.
    piece.originY = 2 * i;
    piece.frame = 42;
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 2; ++y) {
        piece.set(x, y, host::Vec3{0.1 * x, 0.2 * y, 0.25} * 0.5);
        // Alpha is 0.25 throughout the upper piece and 0.75 throughout the lower, so a sample
        // tells which piece it came from.
        piece.setAlpha(x, y, 0.5 * i + 0.25);
      }
    host::writePicture(piece, at("alpha" + std::to_string(i) + ".exr"));
  }
  std::string output;
  ASSERT_EQ(merge({"alpha0.exr", "alpha1.exr"}, "frame_###.exr", output), 0) << output;
  // Three hashes and frame 42 give the padded number 042.
  const host::Picture merged = host::readPicture(at("frame_042.exr"));
  ASSERT_TRUE(merged.hasAlpha());
  // Rows 1 and 2 lie on either side of the seam: the last row of piece 0 and the first of piece 1.
  EXPECT_FLOAT_EQ(merged.alphaAt(3, 1), 0.25f);
  EXPECT_FLOAT_EQ(merged.alphaAt(3, 2), 0.75f);
  ASSERT_EQ(merge({"alpha0.exr", "alpha1.exr"}, "frame.png", output), 0) << output;
  EXPECT_TRUE(host::readPicture(at("frame.png")).hasAlpha());
}

TEST_F(MergeCommand, PiecesThatDoNotMakeOneFrameAreRefusedByName) {
  for (int i = 1; i <= 3; ++i)
    render("--tile " + std::to_string(i) + "/3", "t" + std::to_string(i) + ".exr");
  // Rows 6 to 12 reach into the first third, which ends at row 8, so the overlap to be reported is
  // rows 6 to 8.
  render("--pixel-bounds 0 40 6 12", "middle.exr");
  // Upper halves here, lower halves next: f_1 and g_2 would fill a frame together, and only their
  // frame numbers disagree.
  render("--frames 1-2 --tile 1/2", "f_#.exr");
  render("--frames 1-2 --tile 2/2", "g_#.exr");
  // The middle third again, but of a frame twice as large, so the frame size is what sets it apart
  // from t1 and t3.
  render("--tile 2/3", "big.exr", "--width 80 --height 48");
  struct Case {
    const char *what;
    std::vector<std::string> pieces;
    int status;
    std::string message;
  };
  const std::string t1 = at("t1.exr"), t2 = at("t2.exr"), t3 = at("t3.exr");
  const Case cases[] = {
      {"gap", {"t1.exr", "t3.exr"}, 2, "no piece covers the pixels 0 40 8 16 of the 40x24 frame"},
      {"overlap",
       {"t1.exr", "middle.exr"},
       2,
       at("middle.exr") + " overlaps " + t1 + " in the pixels 0 40 6 8"},
      {"other frame",
       {"f_1.exr", "g_2.exr"},
       2,
       at("g_2.exr") + " is frame 2, " + at("f_1.exr") + " is frame 1"},
      {"other size",
       {"t1.exr", "big.exr", "t3.exr"},
       2,
       at("big.exr") + " is a piece of a 80x48 frame, " + t1 + " of a 40x24 frame"},
      {"not a picture", {"t1.exr", "missing.exr"}, 1, at("missing.exr") + ": no such file"},
  };
  for (const Case &c : cases) {
    std::string output;
    // The cases share one output name; a file left by one refusal would also fail the existence
    // check of the cases after it.
    EXPECT_EQ(merge(c.pieces, "out.exr", output), c.status) << c.what << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
    EXPECT_FALSE(fs::exists(at("out.exr"))) << c.what;
  }
}

}  // namespace
}  // namespace horizel::test

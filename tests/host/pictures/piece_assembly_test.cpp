// Putting pieces of a frame together: the frame comes back exactly, and pieces that do not
// make one frame are refused with the files at fault named, from their layouts alone.
#include "host/pictures/piece_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace horizel::host {
namespace {

// A 7×5 frame whose every value is distinct, with alpha when asked for.
Picture wholeFrame(bool withAlpha = false) {
  Picture p(7, 5, withAlpha);
  p.frame = 3;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The fractions 0.25, 0.5 and 0.75 are exact in binary, so the tests can compare pixels with
      // EXPECT_EQ instead of a tolerance. They also differ per channel, so swapped channels show
      // up.
      p.set(x, y, Vec3{x + 0.25, y + 0.5, x * y + 0.75});
      // Runs from 0 at the top left to (6 + 4) / 10 = 1 at the bottom right, which keeps coverage
      // within 0 to 1.
      p.setAlpha(x, y, (x + y) / 10.0);
    }
  return p;
}

// Cuts the half-open rectangle r, given as x0, y0, x1, y1, out of the whole picture: {4, 2, 7, 5}
// takes columns 4 to 6 and rows 2 to 4. Render passes are not copied; a test that needs them adds
// them to the piece itself.
Picture cut(const Picture &whole, PixelRect r) {
  Picture piece(r.width(), r.height(), whole.hasAlpha());
  piece.frameWidth = whole.width;
  piece.frameHeight = whole.height;
  piece.originX = r.x0;
  piece.originY = r.y0;
  piece.frame = whole.frame;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      // The piece counts its pixels from its own corner, the whole from the frame's, hence the
      // subtraction.
      piece.set(x - r.x0, y - r.y0, whole.at(x, y));
      piece.setAlpha(x - r.x0, y - r.y0, whole.alphaAt(x, y));
    }
  return piece;
}

// The pieces' layouts added, then the frame made and their pixels placed into it.
Picture assemble(const std::vector<std::pair<Picture, std::string>> &pieces) {
  PieceAssembly assembly;
  for (const auto &[piece, name] : pieces) assembly.add(piece.layout(), name);
  // Coverage is checked here, so every layout has to be added first; a gap throws before any pixel
  // is placed.
  Picture frame = assembly.frame();
  for (const auto &[piece, name] : pieces) assembly.place(piece, name, frame);
  return frame;
}

TEST(PieceAssembly, PiecesInAnyOrderMakeTheFrameExactly) {
  for (bool alpha : {false, true}) {
    Picture whole = wholeFrame(alpha);
    // The bottom right piece comes first and the top one second, so nothing may depend on reading
    // order. The areas 9 + 14 + 4 + 8 add up to the 35 pixels of the frame.
    Picture frame = assemble({{cut(whole, {4, 2, 7, 5}), "d.exr"},
                              {cut(whole, {0, 0, 7, 2}), "a.exr"},
                              {cut(whole, {0, 2, 4, 3}), "b.exr"},
                              {cut(whole, {0, 3, 4, 5}), "c.exr"}});
    EXPECT_TRUE(frame.isWholeFrame());
    EXPECT_EQ(frame.frame, 3);
    EXPECT_EQ(frame.pixels, whole.pixels);
    EXPECT_EQ(frame.alpha, whole.alpha);
  }
}

// Render passes go with their pixels into the frame, channel by channel.
TEST(PieceAssembly, RenderPassesArePutTogetherWithThePixels) {
  Picture whole = wholeFrame();
  whole.addPassChannels({"Z", "plane.A"});
  // With 35 pixels, Z holds 0 to 34 and plane.A 1000 to 1034, so a value that lands in the wrong
  // channel or pixel is noticed.
  for (size_t c = 0; c < whole.passes.size(); ++c)
    for (size_t i = 0; i < whole.passes[c].values.size(); ++i)
      whole.passes[c].values[i] = float(c * 1000 + i);
  auto piece = [&](PixelRect r) {
    Picture p = cut(whole, r);
    p.addPassChannels({"Z", "plane.A"});
    // Both buffers are row by row, but with different row lengths. For the piece {3, 2, 7, 5}, its
    // value 0 is the frame's value 2 * 7 + 3 = 17.
    for (size_t c = 0; c < p.passes.size(); ++c)
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
          p.passes[c].values[size_t(y - r.y0) * size_t(r.width()) + size_t(x - r.x0)] =
              whole.passes[c].values[size_t(y) * size_t(whole.width) + size_t(x)];
    return p;
  };
  const Picture frame = assemble({{piece({3, 2, 7, 5}), "c.exr"},
                                  {piece({0, 0, 7, 2}), "a.exr"},
                                  {piece({0, 2, 3, 5}), "b.exr"}});
  ASSERT_EQ(frame.passes.size(), 2u);
  for (size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(frame.passes[c].name, whole.passes[c].name);
    EXPECT_EQ(frame.passes[c].values, whole.passes[c].values) << frame.passes[c].name;
  }
  EXPECT_EQ(frame.pixels, whole.pixels);
}

// Each second piece departs from a fitting one in a single way, so the expected message can only
// come from that fault. Messages give pixels as x0 x1 y0 y1, unlike the x0, y0, x1, y1 order of
// PixelRect.
TEST(PieceAssembly, PiecesThatDoNotMakeOneFrameAreNamed) {
  Picture whole = wholeFrame();
  Picture otherSize = cut(whole, {0, 2, 7, 5});
  otherSize.frameWidth = 8;
  Picture otherFrame = cut(whole, {0, 2, 7, 5});
  otherFrame.frame = 4;
  Picture unnumbered = cut(whole, {0, 2, 7, 5});
  unnumbered.frame.reset();
  Picture withAlpha = cut(wholeFrame(true), {0, 2, 7, 5});
  Picture outside = cut(whole, {0, 2, 7, 5});
  // Three rows starting at 3 end at 6, past the frame's height of 5, without touching the rows of
  // a.exr.
  outside.originY = 3;
  Picture withPasses = cut(whole, {0, 2, 7, 5});
  withPasses.addPassChannels({"Z"});
  struct Case {
    const char *what;
    Picture second;  // added after a.exr, the top two rows
    std::string message;
  };
  const Case cases[] = {
      {"another size", otherSize, "b.exr is a piece of a 8x5 frame, a.exr of a 7x5 frame"},
      {"another frame", otherFrame, "b.exr is frame 4, a.exr is frame 3"},
      {"no frame number", unnumbered, "b.exr has no frame number, a.exr is frame 3"},
      {"alpha", withAlpha, "b.exr has alpha, a.exr has none"},
      {"passes", withPasses, "b.exr has the pass channels Z, a.exr has no pass channels"},
      {"outside", outside, "b.exr: its pixels 0 7 3 6 are not inside its 7x5 frame"},
      {"overlap", cut(whole, {2, 1, 5, 5}), "b.exr overlaps a.exr in the pixels 2 5 1 2"},
  };
  for (const Case &c : cases) {
    // A fresh assembly per case keeps a refused piece from influencing the next one.
    PieceAssembly assembly;
    assembly.add(cut(whole, {0, 0, 7, 2}).layout(), "a.exr");
    try {
      assembly.add(c.second.layout(), "b.exr");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const PieceError &e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
  }
}

// A piece without a frame number is of no known frame: it goes only with others like it.
TEST(PieceAssembly, PiecesWithoutFrameNumbersGoOnlyWithEachOther) {
  Picture whole = wholeFrame();
  // Reset before cutting, because cut copies the frame number into each piece.
  whole.frame.reset();
  EXPECT_EQ(
      assemble({{cut(whole, {0, 0, 7, 2}), "a.exr"}, {cut(whole, {0, 2, 7, 5}), "b.exr"}}).frame,
      std::nullopt);
  PieceAssembly assembly;
  assembly.add(cut(whole, {0, 0, 7, 2}).layout(), "a.exr");
  Picture numbered = cut(whole, {0, 2, 7, 5});
  // Zero is a real frame number and must not be taken for a missing one.
  numbered.frame = 0;
  try {
    assembly.add(numbered.layout(), "b.exr");
    ADD_FAILURE() << "a piece of frame 0 went with one of no frame number";
  } catch (const PieceError &e) {
    EXPECT_STREQ(e.what(), "b.exr is frame 0, a.exr has no frame number");
  }
}

// A piece placed with another layout than it was added with (its file was replaced between
// reading its header and its pixels) is refused.
TEST(PieceAssembly, PieceThatChangedIsRefused) {
  Picture whole = wholeFrame();
  PieceAssembly assembly;
  assembly.add(cut(whole, {0, 0, 7, 2}).layout(), "a.exr");
  assembly.add(cut(whole, {0, 2, 7, 5}).layout(), "b.exr");
  // The two added layouts cover the frame, so this succeeds and the refusal below can only come
  // from place, which gets two rows where three were announced.
  Picture frame = assembly.frame();
  EXPECT_THROW(assembly.place(cut(whole, {0, 2, 7, 4}), "b.exr", frame), PieceError);
}

TEST(PieceAssembly, UncoveredPixelsAreNamed) {
  Picture whole = wholeFrame();
  struct Case {
    const char *what;
    std::vector<PixelRect> pieces;
    std::string gap;
  };
  // Pieces are written x0, y0, x1, y1, but the gap is in message order, x0 x1 y0 y1. In the third
  // case the pieces surround columns 2 to 4 of rows 1 and 2, giving "2 5 1 3".
  const Case cases[] = {
      {"a missing band", {{0, 0, 7, 2}, {0, 4, 7, 5}}, "0 7 2 4"},
      {"a missing corner", {{0, 0, 7, 2}, {0, 2, 4, 5}}, "4 7 2 5"},
      {"a hole inside", {{0, 0, 7, 1}, {0, 1, 2, 5}, {5, 1, 7, 5}, {2, 3, 5, 5}}, "2 5 1 3"},
      {"the bottom row", {{0, 0, 7, 4}}, "0 7 4 5"},
  };
  for (const Case &c : cases) {
    PieceAssembly assembly;
    for (size_t i = 0; i < c.pieces.size(); ++i)
      assembly.add(cut(whole, c.pieces[i]).layout(), "p" + std::to_string(i) + ".exr");
    try {
      assembly.frame();
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const PieceError &e) {
      EXPECT_NE(std::string(e.what()).find("no piece covers the pixels " + c.gap + " of the 7x5"),
                std::string::npos)
          << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("p0.exr"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace horizel::host

// Cutting a frame into pieces: every pixel in exactly one piece, bands for a few pieces and
// a grid of near-square cells for many, and pieces that do not exist refused.
#include "host/render/frame_pieces.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace horizel::host {
namespace {

TEST(FramePieces, EveryPixelLiesInExactlyOnePiece) {
  struct Case {
    int count, width, height;
  };
  const Case cases[] = {{1, 64, 36},  {2, 64, 36}, {3, 67, 37},   {8, 64, 36},       {9, 64, 36},
                        {12, 67, 37}, {13, 7, 2},  {100, 10, 10}, {50, 1, 100},      {50, 100, 1},
                        {7, 3, 3},    {9, 3, 3},   {5, 2, 3},     {1000, 1920, 1080}};
  for (const Case &c : cases) {
    std::vector<int> covered(size_t(c.width) * c.height, 0);
    for (int i = 0; i < c.count; ++i) {
      PixelRect r = framePiece(i, c.count, c.width, c.height);
      ASSERT_FALSE(r.empty()) << c.count << " pieces, piece " << i;
      ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= c.width && r.y1 <= c.height)
          << c.count << " pieces, piece " << i;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) ++covered[size_t(y) * c.width + x];
    }
    for (size_t p = 0; p < covered.size(); ++p)
      ASSERT_EQ(covered[p], 1) << c.count << " pieces of " << c.width << "x" << c.height
                               << ": pixel " << p % c.width << ", " << p / c.width;
  }
}

TEST(FramePieces, FewPiecesAreBandsManyAreANearSquareGrid) {
  // Bands: full width, top to bottom, heights within a pixel of each other.
  EXPECT_EQ(framePiece(0, 4, 64, 37), (PixelRect{0, 0, 64, 9}));
  EXPECT_EQ(framePiece(3, 4, 64, 37), (PixelRect{0, 27, 64, 37}));
  EXPECT_EQ(framePiece(kMaxBands - 1, kMaxBands, 64, 36).width(), 64);
  // 12 pieces of a 4:3 frame: three rows of four cells, row by row from the top left.
  EXPECT_EQ(framePiece(0, 12, 80, 60), (PixelRect{0, 0, 20, 20}));
  EXPECT_EQ(framePiece(5, 12, 80, 60), (PixelRect{20, 20, 40, 40}));
  EXPECT_EQ(framePiece(11, 12, 80, 60), (PixelRect{60, 40, 80, 60}));
  // 10 pieces of a square frame: three rows, the first holding the extra cell.
  EXPECT_EQ(framePiece(3, 10, 90, 90), (PixelRect{67, 0, 90, 30}));
  EXPECT_EQ(framePiece(4, 10, 90, 90), (PixelRect{0, 30, 30, 60}));
}

TEST(FramePieces, PiecesThatDoNotExistAreRefused) {
  struct Case {
    int index, count, width, height;
  };
  const Case cases[] = {{-1, 4, 64, 36}, {4, 4, 64, 36}, {0, 0, 64, 36},
                        {0, 10, 3, 3},   {0, 2, 0, 10},  {0, 2, 10, -1}};
  for (const Case &c : cases)
    EXPECT_THROW(framePiece(c.index, c.count, c.width, c.height), std::invalid_argument)
        << c.index << " of " << c.count << " of " << c.width << "x" << c.height;
}

}  // namespace
}  // namespace horizel::host

/*
 * Collects the layouts of separately rendered pieces and makes the frame they fill. Each added
 * layout is compared with the first one, held to the frame's bounds and tested against the pieces
 * already kept, so the stored list is always disjoint and in range. The coverage test relies on
 * that: it only sums areas, and searches for a gap when the sum falls short. The order is to add
 * every piece, take the empty frame, then place each piece's pixels into it under the name it was
 * added with.
 */
#include "host/pictures/piece_assembly.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace horizel::host {

namespace {

std::string sizeOf(const PictureLayout &p) {
  return std::to_string(p.frameWidth) + "x" + std::to_string(p.frameHeight);
}

// "is frame N", or "has no frame number".
std::string frameOf(const PictureLayout &p) {
  return p.frame ? "is frame " + std::to_string(*p.frame) : "has no frame number";
}

std::string passesOf(const PictureLayout &p) {
  if (p.passChannels.empty()) return "no pass channels";
  std::string names;
  for (const std::string &c : p.passChannels) names += (names.empty() ? "" : " ") + c;
  return "the pass channels " + names;
}

// Pieces that lie apart give corners in the wrong order: x ranges 0 to 4 and 6 to 8 give 6 to 4.
// The caller has to ask empty() before using the result.
PixelRect intersection(const PixelRect &a, const PixelRect &b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pieces by name, the first few of them, for a message about all of them.
std::string someNames(const std::vector<std::pair<PictureLayout, std::string>> &pieces) {
  constexpr size_t kNamed = 4;
  std::string names;
  for (size_t i = 0; i < pieces.size() && i < kNamed; ++i)
    names += (i ? ", " : "") + pieces[i].second;
  // Six pieces read as the first four names followed by "and 2 more".
  if (pieces.size() > kNamed) names += " and " + std::to_string(pieces.size() - kNamed) + " more";
  return names;
}

}  // namespace

void PieceAssembly::add(const PictureLayout &piece, const std::string &name) {
  if (pieces_.empty()) {
    // If the first piece is refused further down, pieces_ stays empty, so the next piece added
    // replaces this reference.
    first_ = piece;
  } else {
    const std::string &first = pieces_.front().second;
    if (piece.frameWidth != first_.frameWidth || piece.frameHeight != first_.frameHeight)
      throw PieceError(name + " is a piece of a " + sizeOf(piece) + " frame, " + first + " of a " +
                       sizeOf(first_) + " frame");
    // A piece without a number is of no known frame: it goes only with others like it.
    if (piece.frame != first_.frame)
      throw PieceError(name + " " + frameOf(piece) + ", " + first + " " + frameOf(first_));
    if (piece.alpha != first_.alpha)
      throw PieceError(name + (piece.alpha ? " has" : " has no") + " alpha, " + first +
                       (first_.alpha ? " has" : " has none"));
    if (piece.passChannels != first_.passChannels)
      throw PieceError(name + " has " + passesOf(piece) + ", " + first + " has " +
                       passesOf(first_));
  }
  // In 64 bits: a piece's origin and size may add up beyond an int.
  const int64_t right = int64_t(piece.originX) + piece.width;
  const int64_t bottom = int64_t(piece.originY) + piece.height;
  // An edge may touch the frame's border, as right and bottom are exclusive. place() computes its
  // write offsets from these numbers without checking them again, so this test is what keeps its
  // copies inside the frame.
  if (piece.width <= 0 || piece.height <= 0 || piece.originX < 0 || piece.originY < 0 ||
      right > first_.frameWidth || bottom > first_.frameHeight)
    throw PieceError(name + ": its pixels " + std::to_string(piece.originX) + " " +
                     std::to_string(right) + " " + std::to_string(piece.originY) + " " +
                     std::to_string(bottom) + " are not inside its " + sizeOf(first_) + " frame");
  const PixelRect rect = piece.region();
  for (const auto &[other, otherName] : pieces_) {
    const PixelRect common = intersection(rect, other.region());
    if (!common.empty())
      throw PieceError(name + " overlaps " + otherName + " in the pixels " +
                       describePixels(common));
  }
  // Stored only after every check has passed, so a refused piece leaves the list as it was.
  pieces_.emplace_back(piece, name);
}

Picture PieceAssembly::frame() const {
  if (pieces_.empty()) throw PieceError("no pieces");
  const int width = first_.frameWidth, height = first_.frameHeight;
  int64_t covered = 0;
  // With no overlaps and nothing outside the frame, the areas add up to the frame's area exactly
  // when every pixel is covered.
  for (const auto &piece : pieces_) covered += int64_t(piece.first.width) * piece.first.height;
  if (covered < int64_t(width) * height) {
    // The pieces overlap nowhere, so some band between consecutive piece edges has a gap;
    // report the first, grown down over the bands it runs through.
    std::vector<int> ys = {0, height};
    for (const auto &piece : pieces_) {
      ys.push_back(piece.first.region().y0);
      ys.push_back(piece.first.region().y1);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto spansIn = [&](int y0, int y1) {
      std::vector<std::pair<int, int>> spans;
      for (const auto &piece : pieces_) {
        const PixelRect r = piece.first.region();
        if (r.y0 < y1 && r.y1 > y0) spans.emplace_back(r.x0, r.x1);
      }
      std::sort(spans.begin(), spans.end());
      return spans;
    };
    for (size_t band = 0; band + 1 < ys.size(); ++band) {
      int x = 0, gapEnd = -1;
      // The spans come sorted by left edge, and x is how far the band is covered without a break.
      // A span starting beyond x leaves a gap from x to its start.
      for (const auto &[x0, x1] : spansIn(ys[band], ys[band + 1])) {
        if (x0 > x) {
          gapEnd = x0;
          break;
        }
        x = std::max(x, x1);
      }
      // Coverage that stops short of the right edge is a gap too, as is a band with no pieces. In
      // the 4x4 example the second band has the span 0 to 2, so the gap is x 2 to 4, y 2 to 4.
      if (gapEnd < 0 && x < width) gapEnd = width;
      if (gapEnd < 0) continue;
      PixelRect gap{x, ys[band], gapEnd, ys[band + 1]};
      // The gap grows only while its full width stays free; the first band where a piece enters it
      // ends the growth.
      for (size_t next = band + 1; next + 1 < ys.size(); ++next) {
        bool open = true;
        for (const auto &[x0, x1] : spansIn(ys[next], ys[next + 1]))
          open = open && (x1 <= gap.x0 || x0 >= gap.x1);
        if (!open) break;
        gap.y1 = ys[next + 1];
      }
      throw PieceError("no piece covers the pixels " + describePixels(gap) + " of the " +
                       sizeOf(first_) + " frame (pieces: " + someNames(pieces_) + ")");
    }
  }
  Picture frame(width, height, first_.alpha);
  frame.frame = first_.frame;
  frame.addPassChannels(first_.passChannels);
  return frame;
}

void PieceAssembly::place(const Picture &piece, const std::string &name, Picture &frame) const {
  const PictureLayout layout = piece.layout();
  // The search stops at the first piece of this name, so names must be distinct for each piece to
  // be checked against its own layout.
  const auto added =
      std::find_if(pieces_.begin(), pieces_.end(), [&](const auto &p) { return p.second == name; });
  if (added == pieces_.end() || !(added->first == layout))
    throw PieceError(name + " changed while the pieces were put together");
  const PixelRect rect = layout.region();
  for (int y = 0; y < piece.height; ++y) {
    const size_t from = size_t(y) * size_t(piece.width);
    // Offsets count pixels, and colour takes three floats for each. For a piece at x 10, y 5 in a
    // frame 100 wide, row 2 starts at pixel 7 * 100 + 10 = 710, float 2130.
    const size_t to = size_t(rect.y0 + y) * size_t(frame.width) + size_t(rect.x0);
    std::memcpy(&frame.pixels[to * 3], &piece.pixels[from * 3],
                sizeof(float) * 3 * size_t(piece.width));
    if (piece.hasAlpha())
      std::memcpy(&frame.alpha[to], &piece.alpha[from], sizeof(float) * size_t(piece.width));
    // Passes are paired by index. That holds for a frame made by frame(), which takes its passes
    // from the same channel list the layout check compares.
    for (size_t c = 0; c < piece.passes.size(); ++c)
      std::memcpy(&frame.passes[c].values[to], &piece.passes[c].values[from],
                  sizeof(float) * size_t(piece.width));
  }
}

}  // namespace horizel::host

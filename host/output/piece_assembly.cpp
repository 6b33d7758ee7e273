/*
 * Builds a whole frame out of separately rendered rectangles. The first piece fixes the frame's
 * size and whether it has alpha; each later one is checked against that and against the rectangles
 * already accepted, then copied in. Because accepted pieces lie inside the frame and never
 * overlap, finishing needs only to compare areas to know whether the frame is full, and searches
 * for a gap just to word the error. Finishing hands the frame over and empties the list, so the
 * next piece starts a new frame.
 */
#include "host/output/piece_assembly.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace horizel::host {

namespace {

std::string sizeOf(const Picture &p) {
  return std::to_string(p.frameWidth) + "x" + std::to_string(p.frameHeight);
}

std::string frameOf(const Picture &p) {
  return p.frame ? "frame " + std::to_string(*p.frame) : "no frame number";
}

// Rectangles that do not meet come out with an edge pair equal or reversed, so the result has to
// be tested with empty() before use.
PixelRect intersection(const PixelRect &a, const PixelRect &b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The pieces by name, the first few of them, for a message about all of them.
std::string someNames(const std::vector<std::pair<PixelRect, std::string>> &pieces) {
  constexpr size_t kNamed = 4;
  std::string names;
  for (size_t i = 0; i < pieces.size() && i < kNamed; ++i)
    names += (i ? ", " : "") + pieces[i].second;
  // With six pieces the text is four names followed by " and 2 more".
  if (pieces.size() > kNamed) names += " and " + std::to_string(pieces.size() - kNamed) + " more";
  return names;
}

}  // namespace

// The checks come before the copy, so a refused piece never writes over pixels that were accepted
// earlier.
void PieceAssembly::add(const Picture &piece, const std::string &name) {
  const PixelRect rect = piece.region();
  if (pieces_.empty()) {
    frame_ = Picture(piece.frameWidth, piece.frameHeight, piece.hasAlpha());
    frame_.frame = piece.frame;
  } else {
    const std::string &first = pieces_.front().second;
    if (piece.frameWidth != frame_.frameWidth || piece.frameHeight != frame_.frameHeight)
      throw PieceError(name + " is a piece of a " + sizeOf(piece) + " frame, " + first + " of a " +
                       sizeOf(frame_) + " frame");
    // Frame numbers are compared only when both sides know theirs; a piece without one fits any
    // frame.
    if (piece.frame && frame_.frame && *piece.frame != *frame_.frame)
      throw PieceError(name + " is " + frameOf(piece) + ", " + first + " is " + frameOf(frame_));
    if (piece.hasAlpha() != frame_.hasAlpha())
      throw PieceError(name + (piece.hasAlpha() ? " has" : " has no") + " alpha, " + first +
                       (frame_.hasAlpha() ? " has" : " has none"));
    // The first number to turn up is adopted, so later pieces are held to it: after pieces with no
    // number and 7, one with 8 is refused.
    if (!frame_.frame) frame_.frame = piece.frame;
  }
  // The x1 and y1 edges are exclusive, so a piece may end exactly at the frame's width or height.
  // The copy below relies on this check to stay within the buffers.
  if (rect.empty() || rect.x0 < 0 || rect.y0 < 0 || rect.x1 > frame_.width ||
      rect.y1 > frame_.height)
    throw PieceError(name + ": its pixels " + describePixels(rect) + " are not inside its " +
                     sizeOf(frame_) + " frame");
  for (const auto &[other, otherName] : pieces_) {
    const PixelRect common = intersection(rect, other);
    if (!common.empty())
      throw PieceError(name + " overlaps " + otherName + " in the pixels " +
                       describePixels(common));
  }
  for (int y = 0; y < piece.height; ++y) {
    const size_t from = size_t(y) * size_t(piece.width);
    // In a frame 100 wide, row 2 of a piece placed at (10, 5) starts at pixel 7 * 100 + 10 = 710,
    // which is float 2130 of the colours.
    const size_t to = size_t(rect.y0 + y) * size_t(frame_.width) + size_t(rect.x0);
    std::memcpy(&frame_.pixels[to * 3], &piece.pixels[from * 3],
                sizeof(float) * 3 * size_t(piece.width));
    if (piece.hasAlpha())
      std::memcpy(&frame_.alpha[to], &piece.alpha[from], sizeof(float) * size_t(piece.width));
  }
  pieces_.emplace_back(rect, name);
}

Picture PieceAssembly::finish() {
  if (pieces_.empty()) throw PieceError("no pieces");
  int64_t covered = 0;
  // Summed in 64 bits, as the pixel count of a large frame can exceed an int. Equal areas prove
  // full coverage only because add refuses overlaps and pieces that stick out.
  for (const auto &piece : pieces_) covered += int64_t(piece.first.width()) * piece.first.height();
  if (covered < int64_t(frame_.width) * frame_.height) {
    // The pieces overlap nowhere, so some band between consecutive piece edges has a gap;
    // report the first, grown down over the bands it runs through.
    std::vector<int> ys = {0, frame_.height};
    for (const auto &piece : pieces_) {
      ys.push_back(piece.first.y0);
      ys.push_back(piece.first.y1);
    }
    // Sorted, distinct edges cut the frame into bands in which each piece spans either the full
    // height or nothing, so one row of spans describes a whole band.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto spansIn = [&](int y0, int y1) {
      std::vector<std::pair<int, int>> spans;
      for (const auto &piece : pieces_)
        if (piece.first.y0 < y1 && piece.first.y1 > y0)
          spans.emplace_back(piece.first.x0, piece.first.x1);
      std::sort(spans.begin(), spans.end());
      return spans;
    };
    for (size_t band = 0; band + 1 < ys.size(); ++band) {
      // x is the right end of what is covered so far from the left. Spans (0,40) and (60,100) move
      // x to 40, then 60 > 40 marks a gap from 40 to 60.
      int x = 0, gapEnd = -1;
      for (const auto &[x0, x1] : spansIn(ys[band], ys[band + 1])) {
        if (x0 > x) {
          gapEnd = x0;
          break;
        }
        x = std::max(x, x1);
      }
      // No gap between spans, but they stop short of the right edge; a band with no spans at all
      // gives the full width.
      if (gapEnd < 0 && x < frame_.width) gapEnd = frame_.width;
      if (gapEnd < 0) continue;
      PixelRect gap{x, ys[band], gapEnd, ys[band + 1]};
      for (size_t next = band + 1; next + 1 < ys.size(); ++next) {
        bool open = true;
        // The gap grows into the next band only if no span there touches its columns, so the
        // reported rectangle is wholly uncovered.
        for (const auto &[x0, x1] : spansIn(ys[next], ys[next + 1]))
          open = open && (x1 <= gap.x0 || x0 >= gap.x1);
        if (!open) break;
        gap.y1 = ys[next + 1];
      }
      throw PieceError("no piece covers the pixels " + describePixels(gap) + " of the " +
                       sizeOf(frame_) + " frame (pieces: " + someNames(pieces_) + ")");
    }
  }
  // Reached only when the frame is complete. A throw above leaves the pieces in place, so missing
  // ones can still be added.
  pieces_.clear();
  return std::move(frame_);
}

}  // namespace horizel::host

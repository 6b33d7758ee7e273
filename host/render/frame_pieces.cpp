#include "host/render/frame_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace horizel::host {

namespace {

// The edge before part `i` of `parts` even parts of `size` pixels.
int edge(int i, int parts, int size) {
  return int(int64_t(i) * size / parts);
}

}  // namespace

PixelRect framePiece(int index, int count, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("the frame has no pixels");
  if (count < 1 || index < 0 || index >= count)
    throw std::invalid_argument("piece " + std::to_string(index + 1) + " of " +
                                std::to_string(count) + " does not exist");
  if (int64_t(count) > int64_t(width) * height)
    throw std::invalid_argument(std::to_string(count) + " pieces are more than the " +
                                std::to_string(width) + "x" + std::to_string(height) +
                                " frame has pixels");
  int64_t rows = count;
  if (count > kMaxBands) rows = std::llround(std::sqrt(double(count) * height / width));
  // Enough rows that no row holds more cells than the frame is wide, and no more rows than
  // there are pixel rows or pieces.
  rows = std::max<int64_t>(rows, (int64_t(count) + width - 1) / width);
  rows = std::clamp<int64_t>(rows, 1, std::min(count, height));
  const int rowCount = int(rows);
  // The first count % rows rows hold one cell more than the others.
  const int base = count / rowCount, extra = count % rowCount;
  int row = 0, first = 0;
  for (;; ++row) {
    const int cells = base + (row < extra ? 1 : 0);
    if (index < first + cells) break;
    first += cells;
  }
  const int cells = base + (row < extra ? 1 : 0), column = index - first;
  return {edge(column, cells, width), edge(row, rowCount, height), edge(column + 1, cells, width),
          edge(row + 1, rowCount, height)};
}

}  // namespace horizel::host

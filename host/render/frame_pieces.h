// How a frame is cut into N pieces rendered apart (`--tile I/N`): up to kMaxBands pieces are
// full-width bands, top to bottom; more are a grid of near-square cells, in rows from the
// top, each row cut into columns from the left. Band and cell edges fall at i·size/count,
// so pieces differ in size by a pixel at most along each axis.
#pragma once

#include "host/scene/picture.h"

namespace horizel::host {

constexpr int kMaxBands = 8;

// The pixels of piece `index` (0-based) of `count` pieces of a width × height frame. Throws
// std::invalid_argument when index is not in 0..count-1, or count exceeds the frame's pixels.
PixelRect framePiece(int index, int count, int width, int height);

}  // namespace horizel::host

// Pieces of one frame, rendered apart, put back together into the whole frame. Every piece
// must belong to the same frame (size, frame number when known, alpha or not), lie inside
// it and overlap no other piece, and together they must cover it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/scene/picture.h"

namespace horizel::host {

// Pieces that do not make one frame; the message names the files at fault.
class PieceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PieceAssembly {
 public:
  // Copies a piece, named `name` in messages, into the frame. Throws PieceError when it
  // does not belong with the pieces added before.
  void add(const Picture &piece, const std::string &name);
  // The whole frame. Throws PieceError naming pixels that no piece covers.
  Picture finish();

 private:
  Picture frame_;
  std::vector<std::pair<PixelRect, std::string>> pieces_;
};

}  // namespace horizel::host

// Pieces of one frame, rendered apart, put back together into the whole frame. Every piece
// must belong to the same frame (size, frame number or none, alpha or not, the same render
// passes), lie inside it and overlap no other piece, and together they must cover it. All of that
// is checked on the pieces' layouts, before the frame's memory is taken and any piece's pixels are
// read.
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
  // Adds a piece, named `name` in messages, by its layout. Throws PieceError when it does
  // not belong with the pieces added before.
  void add(const PictureLayout &piece, const std::string &name);
  // The frame the pieces make, empty (black, alpha 0), once they are found to cover it.
  // Throws PieceError naming pixels that no piece covers.
  Picture frame() const;
  // Copies the pixels of the piece added as `name` into `frame`. Throws PieceError when the
  // piece is not laid out as it was added (its file changed in between).
  void place(const Picture &piece, const std::string &name, Picture &frame) const;

 private:
  PictureLayout first_;  // of the frame: size, alpha and frame number
  std::vector<std::pair<PictureLayout, std::string>> pieces_;
};

}  // namespace horizel::host

// Texture parameter contexts: the gradient inputs a server offers to texture layers, with
// the host's own inputs (coordinates, distances, the previous layer) beside them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lwtexture.h"

namespace horizel::host {

class TextureContext {
 public:
  explicit TextureContext(const LWTxtrParamFuncs &funcs) : funcs_(funcs) {}
  const LWTxtrParamFuncs &funcs() const { return funcs_; }
  // Inputs are numbered from 1 in the order they were added.
  void addInput(const LWTxtrParamDesc &desc);
  int inputCount() const { return static_cast<int>(inputs_.size()); }
  // The descriptor of input `number` (from 1), with its own copy of the name.
  const LWTxtrParamDesc &input(int number) const { return inputs_[number - 1]->desc; }
  // The number of the input named `name`, or 0.
  int find(const std::string &name) const;

 private:
  struct Input {
    std::string name, itemName;
    LWTxtrParamDesc desc{};
  };
  LWTxtrParamFuncs funcs_;
  std::vector<std::unique_ptr<Input>> inputs_;
};

// Where a gradient layer takes its input from.
enum class GradientInput {
  None,
  PreviousLayer,  // the composited value of the layers below
  XCoordinate,    // world position
  YCoordinate,
  ZCoordinate,
  DistanceToOrigin,  // |world position|
  DistanceToCamera,  // distance from the ray's origin
  Context,           // an input of the texture's context
};

// The host's own gradient inputs by name; None when the name is not one of them.
GradientInput hostGradientInput(const std::string &name);

inline LWTxtrContextID toId(TextureContext *c) {
  return reinterpret_cast<LWTxtrContextID>(c);
}
inline TextureContext *fromId(LWTxtrContextID id) {
  return reinterpret_cast<TextureContext *>(id);
}

}  // namespace horizel::host

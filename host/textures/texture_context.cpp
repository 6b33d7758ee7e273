/*
 * Stores copies of the gradient inputs added to a context, numbers them from 1 in the order they
 * came, and finds them or the host's own inputs by exact name, giving 0 or None when nothing
 * matches.
 */
#include "host/textures/texture_context.h"

namespace horizel::host {

void TextureContext::addInput(const LWTxtrParamDesc &desc) {
  auto in = std::make_unique<Input>();
  in->name = desc.name ? desc.name : "";
  in->itemName = desc.itemName ? desc.itemName : "";
  in->desc = desc;
  // These pointers lead into the strings of the same heap-allocated Input, so they stay valid
  // after the caller's descriptor is gone and when `inputs_` grows.
  in->desc.name = in->name.c_str();
  in->desc.itemName = desc.itemName ? in->itemName.c_str() : nullptr;
  inputs_.push_back(std::move(in));
}

int TextureContext::find(const std::string &name) const {
  for (size_t i = 0; i < inputs_.size(); ++i)
    if (inputs_[i]->name == name) return static_cast<int>(i) + 1;
  return 0;
}

namespace {
struct NamedInput {
  GradientInput input;
  const char *name;
};
constexpr NamedInput kHostInputs[] = {
    {GradientInput::PreviousLayer, "Previous Layer"},
    {GradientInput::XCoordinate, "X Coordinate"},
    {GradientInput::YCoordinate, "Y Coordinate"},
    {GradientInput::ZCoordinate, "Z Coordinate"},
    {GradientInput::DistanceToOrigin, "Distance to Origin"},
    {GradientInput::DistanceToCamera, "Distance to Camera"},
};
}  // namespace

GradientInput hostGradientInput(const std::string &name) {
  for (const auto &in : kHostInputs)
    if (name == in.name) return in.input;
  return GradientInput::None;
}

}  // namespace horizel::host

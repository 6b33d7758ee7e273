// The render passes a render may write beside the picture's colour, by name, with the
// channels of a multi-layer EXR that hold each of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hzpasses.h"

namespace horizel::host {

struct RenderPass {
  unsigned bit;                            // HZPASS_ bit
  std::string_view name;                   // as the scene file and --passes give it
  std::vector<std::string_view> channels;  // in the EXR, in this order
};

// Every pass, in the order their channels follow the colour.
const std::vector<RenderPass> &renderPasses();

// The HZPASS_ bit of the pass named `name`; empty for an unknown name.
std::optional<unsigned> renderPassBit(std::string_view name);

// The HZPASS_ bits of a comma-separated list of names ("depth,normal"). Throws
// std::invalid_argument naming an unknown or empty name and the names there are.
unsigned parseRenderPassList(std::string_view list);

// The names of every pass, "depth, normal, ...", for messages.
std::string renderPassNames();

// The channels of the passes in `passes` (HZPASS_ bits), in the order of renderPasses().
std::vector<std::string> passChannelNames(unsigned passes);

// True when `channel` holds a part of a pass ("Z", "N.X", ...).
bool isPassChannel(std::string_view channel);

// Depth where a camera ray meets nothing: farther than anything it can meet, and finite,
// as compositors' depth tools expect of an empty pixel.
inline constexpr float kBackdropDepth = 1e10f;

}  // namespace horizel::host

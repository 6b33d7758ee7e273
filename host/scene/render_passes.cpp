/*
 * Keeps one table of render passes and answers questions about names, bits and channels by walking
 * it, so parsing and channel listing agree. The table's order decides the channel order, whatever
 * order the passes were listed in.
 */
#include "host/scene/render_passes.h"

#include <stdexcept>

namespace horizel::host {

const std::vector<RenderPass> &renderPasses() {
  // Built on the first call and kept for the whole run; the views point at string literals, so
  // they stay valid.
  static const std::vector<RenderPass> passes = {
      {HZPASS_DEPTH, "depth", {"Z"}},
      {HZPASS_NORMAL, "normal", {"N.X", "N.Y", "N.Z"}},
      {HZPASS_POSITION, "position", {"P.X", "P.Y", "P.Z"}},
      {HZPASS_ALBEDO, "albedo", {"albedo.R", "albedo.G", "albedo.B"}},
      {HZPASS_SHADOW, "shadow", {"shadow.R", "shadow.G", "shadow.B"}},
      {HZPASS_REFLECTION, "reflection", {"reflection.R", "reflection.G", "reflection.B"}},
      {HZPASS_COVERAGE, "coverage", {"plane.A"}},
  };
  return passes;
}

std::optional<unsigned> renderPassBit(std::string_view name) {
  for (const RenderPass &p : renderPasses())
    if (p.name == name) return p.bit;
  return std::nullopt;
}

unsigned parseRenderPassList(std::string_view list) {
  unsigned passes = 0;
  for (size_t start = 0;;) {
    const size_t comma = list.find(',', start);
    // For the last name comma is npos, and substr cuts the oversized count down to the end of the
    // list. An empty list or a trailing comma, as in "depth,", gives an empty name and is refused
    // below.
    const std::string_view name = list.substr(start, comma - start);
    const std::optional<unsigned> bit = renderPassBit(name);
    if (!bit)
      throw std::invalid_argument((name.empty()
                                       ? std::string("an empty pass name")
                                       : "no pass is named \"" + std::string(name) + "\"") +
                                  " (the passes are " + renderPassNames() + ")");
    // A name given twice sets the same bit again, without effect.
    passes |= *bit;
    if (comma == std::string_view::npos) return passes;
    start = comma + 1;
  }
}

std::string renderPassNames() {
  std::string names;
  for (const RenderPass &p : renderPasses())
    names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

std::vector<std::string> passChannelNames(unsigned passes) {
  std::vector<std::string> names;
  for (const RenderPass &p : renderPasses())
    if (passes & p.bit)
      for (std::string_view c : p.channels) names.emplace_back(c);
  return names;
}

bool isPassChannel(std::string_view channel) {
  for (const RenderPass &p : renderPasses())
    for (std::string_view c : p.channels)
      if (c == channel) return true;
  return false;
}

}  // namespace horizel::host

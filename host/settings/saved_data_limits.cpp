/*
 * Looks through the values a panel holds for the first one that a scene could not have given. The
 * walk goes from the panel to its described controls, then for a channel to its static values,
 * envelopes and texture layers. The helpers return a message, empty when nothing is wrong, and the
 * first message found travels back up unchanged until it is paired with the control's data name.
 * Nothing in the panel is altered.
 */
#include "host/settings/saved_data_limits.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "host/core/host_state.h"
#include "host/scene/scene_limits.h"
#include "host/textures/vparm.h"

namespace horizel::host {

namespace {

using limits::kMaxLevel;

// A value in full; a limit as the scene reader's messages give it.
std::string text(double value) {
  // Fifteen digits keep a value recognisable: 1234567.5 prints in full here, while the default six
  // digits of limitText would give 1.23457e+06.
  std::ostringstream out;
  out << std::setprecision(15) << value;
  return out.str();
}
std::string limitText(double limit) {
  std::ostringstream out;
  out << limit;
  return out.str();
}

// Why `value` could not be given as `what` ("" for the value itself), or empty: any finite
// number, or one from -limit to limit when `limit` is given.
std::string numberProblem(const std::string &what, double value, double limit = 0) {
  std::string prefix = what.empty() ? "" : what + ": ";
  // This test must come before the range test: a NaN compares false with the limit and would pass
  // as being in range.
  if (!std::isfinite(value)) return prefix + text(value) + " is not a finite number";
  // A limit of 0 means no range is applied. The limit itself is still allowed, as only a larger
  // magnitude is refused.
  if (limit > 0 && std::fabs(value) > limit)
    return prefix + text(value) + " is not a number from " + limitText(-limit) + " to " +
           limitText(limit) + " (the range of a scene's values)";
  return {};
}

// The message names the vector but not which of its components is at fault.
std::string vectorProblem(const std::string &what, const Vec3 &v, double limit = 0) {
  for (double c : {v.x, v.y, v.z})
    if (std::string problem = numberProblem(what, c, limit); !problem.empty()) return problem;
  return {};
}

// Walks the keys from the first, which nextKey(nullptr) gives, and numbers them from 1 for the
// message. Times need only be finite, while values must also stay within kMaxLevel. `what` must
// end in a space, since "key" is joined straight to it.
std::string envelopeProblem(const std::string &what, const Envelope &envelope) {
  size_t k = 0;
  for (const EnvelopeKey *key = envelope.nextKey(nullptr); key; key = envelope.nextKey(key)) {
    std::string at = what + "key " + std::to_string(++k);
    if (std::string problem = numberProblem(at + " time", key->time); !problem.empty())
      return problem;
    if (std::string problem = numberProblem(at + " value", key->value, kMaxLevel); !problem.empty())
      return problem;
  }
  return {};
}

std::string layerProblem(const TextureLayer &layer, size_t index) {
  const std::string what = "texture layer " + std::to_string(index + 1) + " ";
  std::string problem;
  // Keeps the first problem and drops later ones, so the order of the checks below decides which
  // is reported. Conditions that write to `problem` directly have to test that it is empty first,
  // or they would replace an earlier message.
  auto check = [&problem](std::string found) {
    if (problem.empty()) problem = std::move(found);
  };
  if (layer.opacity) check(envelopeProblem(what + "opacity ", *layer.opacity));
  check(vectorProblem(what + "color", layer.color, kMaxLevel));
  check(vectorProblem(what + "color2", layer.color2, kMaxLevel));
  check(numberProblem(what + "value", layer.value, kMaxLevel));
  check(numberProblem(what + "value2", layer.value2, kMaxLevel));
  check(vectorProblem(what + "center", layer.center));
  check(vectorProblem(what + "size", layer.size));
  if (problem.empty() && (layer.size.x == 0 || layer.size.y == 0 || layer.size.z == 0))
    problem = what + "size: a size must not be zero";
  check(vectorProblem(what + "rotation", layer.rotation));
  if (problem.empty() && (layer.octaves < 1 || layer.octaves > 16))
    problem =
        what + "octaves: " + std::to_string(layer.octaves) + " is not a whole number from 1 to 16";
  check(numberProblem(what + "line_width", layer.lineWidth));
  if (problem.empty() && !(layer.lineWidth >= 0 && layer.lineWidth <= 1))
    problem = what + "line_width: " + text(layer.lineWidth) + " is not a number from 0 to 1";
  for (size_t k = 0; k < layer.keys.size() && problem.empty(); ++k) {
    const GradientKey &key = layer.keys[k];
    std::string at = what + "key " + std::to_string(k + 1);
    check(numberProblem(at + " input", key.input));
    check(vectorProblem(at + " color", key.color, kMaxLevel));
    check(numberProblem(at + " value", key.value, kMaxLevel));
  }
  return problem;
}

// Static values come first, then envelopes, then texture layers. Envelopes are asked for at all
// three indexes whatever components() says, and a null one is skipped.
std::string channelProblem(const VParm &parm) {
  for (int c = 0; c < parm.components(); ++c)
    if (std::string problem = numberProblem("", parm.staticValue()[c], kMaxLevel); !problem.empty())
      return problem;
  for (int c = 0; c < 3; ++c)
    if (const Envelope *envelope = parm.envelope(c))
      if (std::string problem = envelopeProblem("envelope ", *envelope); !problem.empty())
        return problem;
  if (const Texture *texture = parm.texture())
    for (size_t i = 0; i < texture->layers().size(); ++i)
      if (std::string problem = layerProblem(*texture->layers()[i], i); !problem.empty())
        return problem;
  return {};
}

std::string controlProblem(const Panel &panel, const PanelControl &c) {
  void *at = panel.value(c.id);
  // A control without a value has nothing to check and counts as no fault.
  if (!at) return {};
  const std::string &type = c.dataType;
  if (isEnvelopeType(type)) {
    HostState *host = HostState::current();
    VParmStore *store = host ? host->findPart<VParmStore>() : nullptr;
    VParm *parm = fromId(static_cast<LWVParmID>(at));
    // The pointer is looked up in the current host's store before it is dereferenced. A channel
    // that the store does not hold, or a missing host or store, is passed over without a fault.
    return store && store->has(parm) ? channelProblem(*parm) : std::string();
  }
  if (type == "integer") return {};  // any 32-bit whole number can be given
  // No limit is passed for plain numbers and triples, so they need only be finite: 1e300 is
  // accepted here but refused as a channel's value.
  if (isScalarType(type)) return numberProblem("", *static_cast<const double *>(at));
  if (isTripleType(type)) {
    const auto *d = static_cast<const double *>(at);
    return vectorProblem("", Vec3{d[0], d[1], d[2]});
  }
  return {};
}

}  // namespace

std::optional<SettingFault> settingBeyondSceneLimits(const Panel &panel) {
  for (const PanelControl &c : panel.controls()) {
    // Controls that were not described are left out, just as applyPanelSettings offers no name for
    // them.
    if (!c.described) continue;
    if (std::string problem = controlProblem(panel, c); !problem.empty())
      return SettingFault{c.dataName, problem};
  }
  return std::nullopt;
}

}  // namespace horizel::host

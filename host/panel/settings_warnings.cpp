#include "host/panel/settings_warnings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "host/core/host_state.h"
#include "host/textures/vparm.h"

namespace horizel::host {

namespace {

std::string text(double value) {
  std::ostringstream out;
  out << std::setprecision(15) << value;
  return out.str();
}

// The values of a control: one or three numbers; none for a control without a value.
std::vector<double> valuesOf(const Panel &panel, const PanelControl &c, double time) {
  void *at = panel.value(c.id);
  if (!at) return {};
  const std::string &type = c.dataType;
  if (isEnvelopeType(type)) {
    HostState *host = HostState::current();
    VParmStore *store = host ? host->findPart<VParmStore>() : nullptr;
    VParm *parm = fromId(static_cast<LWVParmID>(at));
    if (!store || !store->has(parm)) return {};
    double v[3] = {0, 0, 0};
    parm->value(time, nullptr, v);
    return std::vector<double>(v, v + parm->components());
  }
  if (type == "integer") {
    int32_t i = 0;
    std::memcpy(&i, at, sizeof i);
    return {double(i)};
  }
  if (isScalarType(type)) return {*static_cast<const double *>(at)};
  if (isTripleType(type)) {
    const auto *d = static_cast<const double *>(at);
    return {d[0], d[1], d[2]};
  }
  return {};
}

// A blur sample count (as the panel's hints describe one) that the blur puts to use and that
// is extreme in cost, or none at all (a blurred plane then traces no rays and shows nothing
// of what it would reflect or refract).
std::string blurSampleProblem(const Panel &panel, const PanelControl &c, double count,
                              double time) {
  const PanelBlurSamples *b = panel.blurSamples(c.id);
  if (!b || (count >= 1 && count <= b->costly)) return {};
  const PanelControl *blur = panel.control(b->blur);
  std::vector<double> amount = blur ? valuesOf(panel, *blur, time) : std::vector<double>{};
  if (amount.empty() || !(amount[0] != 0)) return {};  // no blur: the count is not used
  if (count < 1)
    return text(count) + " samples per side with " + blur->dataName + " " + text(amount[0]) +
           " trace no " + b->rays + " rays: the plane shows no " + b->rays +
           " (1 or more gives a blurred one)";
  return text(count) + " samples per side trace " + text(count * count) + " " + b->rays +
         " rays at every blurred plane hit (the square of the count; " + std::to_string(b->costly) +
         " already trace " + std::to_string(b->costly * b->costly) +
         "): the render may take very long";
}

}  // namespace

std::vector<SettingWarning> settingWarnings(const Panel &panel, double time) {
  std::vector<SettingWarning> warnings;
  for (const PanelControl &c : panel.controls()) {
    if (!c.described) continue;
    std::vector<double> values = valuesOf(panel, c, time);
    if (values.empty()) continue;
    const long *lo = panel.minimum(c.id), *hi = panel.maximum(c.id);
    std::string message;
    for (double v : values) {
      if (!std::isfinite(v)) {
        message = text(v) + " is not a finite number";
      } else if (lo && v < double(*lo)) {
        message = text(v) + " is below the panel's minimum of " + std::to_string(*lo);
      } else if (hi && v > double(*hi)) {
        message = text(v) + " is above the panel's maximum of " + std::to_string(*hi);
      }
      if (!message.empty()) break;
    }
    if (!message.empty())
      message += " (the module keeps it)";
    else
      message = blurSampleProblem(panel, c, values[0], time);
    if (!message.empty()) warnings.push_back({c.dataName, message});
  }
  return warnings;
}

}  // namespace horizel::host

#include "host/panel/panel_text.h"

#include <cstdio>
#include <numbers>

#include "host/core/host_state.h"
#include "host/panel/panel_layout.h"
#include "lwvparm.h"

namespace horizel::host {

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return text;
}

}  // namespace

PanelUnit panelUnitOf(const std::string &dataType) {
  std::string base = isEnvelopeType(dataType) ? dataType.substr(0, dataType.size() - 4) : dataType;
  if (base == "percent" || base == "percent3") return {100.0, "%"};
  if (base == "distance" || base == "distance3") return {1.0, " m"};
  if (base == "angle") return {180.0 / std::numbers::pi, " deg"};
  if (base == "time") return {1.0, " s"};
  return {};
}

namespace {

std::string shown(const PanelUnit &unit, double v) {
  return number(v * unit.scale) + unit.suffix;
}

std::string stripColon(std::string label) {
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  return label;
}

const LWVParmFuncs *vparmService() {
  HostState *host = HostState::current();
  return host ? static_cast<const LWVParmFuncs *>(host->services().lookup(LWVPARMFUNCS_GLOBAL))
              : nullptr;
}

}  // namespace

std::string panelValueText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (!at) return "(no value)";
  const PanelUnit unit = panelUnitOf(c.dataType);
  if (isEnvelopeType(c.dataType)) {
    const LWVParmFuncs *vp = vparmService();
    auto *parm = static_cast<LWVParmID>(const_cast<void *>(at));
    if (!vp || !vp->getVal) return "(no value)";
    double v[3] = {0, 0, 0};
    vp->getVal(parm, time, nullptr, v);
    std::string text = c.dataType == "color-env"
                           ? number(v[0]) + " " + number(v[1]) + " " + number(v[2])
                           : shown(unit, v[0]);
    int state = vp->getState ? vp->getState(parm) : 0;
    if (state & LWVPSF_ENV) text += " (enveloped)";
    if (state & LWVPSF_TEX) text += " (textured)";
    return text;
  }
  if (c.dataType == "integer") {
    int32_t v = *static_cast<const int32_t *>(at);
    if (c.controlType == "iBoolean") return v ? "on" : "off";
    return std::to_string(v);
  }
  if (isTripleType(c.dataType)) {
    const auto *v = static_cast<const double *>(at);
    return shown(unit, v[0]) + " " + shown(unit, v[1]) + " " + shown(unit, v[2]);
  }
  return shown(unit, *static_cast<const double *>(at));
}

namespace {

std::string controlLine(const Panel &panel, const PanelControl &c, double time,
                        const std::string &indent) {
  std::string line = indent + c.label;
  if (line.size() < 30) line.append(30 - line.size(), ' ');
  line += " " + panelValueText(panel, c, time);
  const PanelUnit unit = panelUnitOf(c.dataType);
  const long *lo = panel.minimum(c.id);
  const long *hi = panel.maximum(c.id);
  if (lo || hi) {
    line += "  [";
    if (lo) line += "min " + shown(unit, static_cast<double>(*lo));
    if (lo && hi) line += ", ";
    if (hi) line += "max " + shown(unit, static_cast<double>(*hi));
    line += "]";
  }
  if (!panel.enabled(c.id)) {
    const PanelControl *by = panel.control(panel.enabler(c.id));
    line += "  (disabled: " + (by ? stripColon(by->label) : std::string("its switch")) + " is off)";
  }
  return line + "\n";
}

}  // namespace

std::string renderPanelText(const Panel &panel, double time) {
  std::string out = panel.title().empty() ? "(untitled panel)\n" : panel.title() + "\n";
  const PanelLayout layout = panelLayout(panel);
  // 1. Outside the tabs, each group (and the controls in none) after a blank line.
  for (const PanelBlock &block : layout.outside) {
    out += "\n";
    for (const PanelControl *c : block.controls) out += controlLine(panel, *c, time, "  ");
  }
  // 2. Each tab with its groups, a blank line between groups.
  for (const PanelTab &tab : layout.tabs) {
    out += "\n[" + tab.label + "]\n";
    bool firstGroup = true;
    for (const PanelBlock &block : tab.blocks) {
      if (block.group && !firstGroup) out += "\n";
      if (block.group) firstGroup = false;
      for (const PanelControl *c : block.controls) out += controlLine(panel, *c, time, "  ");
    }
  }
  return out;
}

}  // namespace horizel::host

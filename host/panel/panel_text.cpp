#include "host/panel/panel_text.h"

#include <charconv>
#include <cstdio>
#include <numbers>
#include <system_error>
#include <vector>

#include "host/core/host_state.h"
#include "host/panel/panel_layout.h"
#include "lwvparm.h"

namespace horizel::host {

namespace {

// Where the scene file's form of each control starts.
constexpr size_t kSceneColumn = 62;

std::string number(double v) {
  char text[32];
  // Six significant digits: 1234567 prints as 1.23457e+06, which keeps the text well inside the
  // buffer.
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

// Null when no host is current, so a caller must test the result before using it.
const LWVParmFuncs *vparmService() {
  HostState *host = HostState::current();
  return host ? static_cast<const LWVParmFuncs *>(host->services().lookup(LWVPARMFUNCS_GLOBAL))
              : nullptr;
}

// A number as a scene file holds it: the shortest text that reads back as the same number.
std::string sceneNumber(double v) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, v == 0.0 ? 0.0 : v);
  return error == std::errc() ? std::string(text, end) : number(v);
}

// A channel's value at `time` (three components for colours) and its state bits; false
// when there is none to read.
bool channelValue(const void *at, double time, double v[3], int &state) {
  const LWVParmFuncs *vp = vparmService();
  if (!at || !vp || !vp->getVal) return false;
  auto *parm = static_cast<LWVParmID>(const_cast<void *>(at));
  vp->getVal(parm, time, nullptr, v);
  state = vp->getState ? vp->getState(parm) : 0;
  return true;
}

}  // namespace

std::string panelValueText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (!at) return "(no value)";
  const PanelUnit unit = panelUnitOf(c.dataType);
  if (isEnvelopeType(c.dataType)) {
    double v[3] = {0, 0, 0};
    int state = 0;
    if (!channelValue(at, time, v, state)) return "(no value)";
    std::string text = c.dataType == "color-env"
                           ? number(v[0]) + " " + number(v[1]) + " " + number(v[2])
                           : shown(unit, v[0]);
    if (state & LWVPSF_ENV) text += " (enveloped)";
    if (state & LWVPSF_TEX) text += " (textured)";
    return text;
  }
  if (c.dataType == "integer") {
    int32_t v = *static_cast<const int32_t *>(at);
    if (c.controlType == "iBoolean") return v ? "on" : "off";
    if (const std::vector<std::string> *names = panel.valueNames(c.id);
        names && v >= 0 && static_cast<size_t>(v) < names->size())
      return (*names)[static_cast<size_t>(v)];
    return std::to_string(v);
  }
  if (isTripleType(c.dataType)) {
    const auto *v = static_cast<const double *>(at);
    return shown(unit, v[0]) + " " + shown(unit, v[1]) + " " + shown(unit, v[2]);
  }
  return shown(unit, *static_cast<const double *>(at));
}

namespace {

// The control's entry as a scene file's settings would hold it, `"Kr": 0.3`, in the stored
// units (a fraction, not a percentage); empty for a control without a data name or value.
std::string sceneText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (c.dataName.empty() || !at) return {};
  auto triple = [](const double v[3]) {
    return "[" + sceneNumber(v[0]) + ", " + sceneNumber(v[1]) + ", " + sceneNumber(v[2]) + "]";
  };
  std::string value;
  if (isEnvelopeType(c.dataType)) {
    double v[3] = {0, 0, 0};
    int state = 0;
    if (!channelValue(at, time, v, state)) return {};
    value = c.dataType == "color-env" ? triple(v) : sceneNumber(v[0]);
  } else if (c.dataType == "integer") {
    const int32_t v = *static_cast<const int32_t *>(at);
    value = c.controlType == "iBoolean" ? (v ? "true" : "false") : std::to_string(v);
  } else if (isTripleType(c.dataType)) {
    value = triple(static_cast<const double *>(at));
  } else {
    value = sceneNumber(*static_cast<const double *>(at));
  }
  return "\"" + c.dataName + "\": " + value;
}

std::string controlLine(const Panel &panel, const PanelControl &c, double time,
                        const std::string &indent) {
  std::string line = indent + c.label;
  if (line.size() < 30) line.append(30 - line.size(), ' ');
  line += " " + panelValueText(panel, c, time);
  const PanelUnit unit = panelUnitOf(c.dataType);
  const long *lo = panel.minimum(c.id);
  const long *hi = panel.maximum(c.id);
  // Named values need no limits: the name says what the value is.
  if ((lo || hi) && !panel.valueNames(c.id)) {
    line += "  [";
    if (lo) line += "min " + shown(unit, static_cast<double>(*lo));
    if (lo && hi) line += ", ";
    if (hi) line += "max " + shown(unit, static_cast<double>(*hi));
    line += "]";
  }
  // What a scene file would hold, in a column of its own.
  if (std::string scene = sceneText(panel, c, time); !scene.empty()) {
    line.append(line.size() < kSceneColumn ? kSceneColumn - line.size() : 2, ' ');
    line += scene;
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

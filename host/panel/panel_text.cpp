#include "host/panel/panel_text.h"

#include <charconv>
#include <cstdio>
#include <numbers>
#include <set>
#include <system_error>
#include <vector>

#include "host/core/host_state.h"
#include "lwvparm.h"

namespace horizel::host {

namespace {

// Where the scene file's form of each control starts.
constexpr size_t kSceneColumn = 62;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return text;
}

// The unit a type's values (and limits) are shown in, and the factor from stored values.
struct Unit {
  double scale = 1;
  const char *suffix = "";
};
Unit unitOf(const std::string &dataType) {
  std::string base = isEnvelopeType(dataType) ? dataType.substr(0, dataType.size() - 4) : dataType;
  if (base == "percent" || base == "percent3") return {100.0, "%"};
  if (base == "distance" || base == "distance3") return {1.0, " m"};
  if (base == "angle") return {180.0 / std::numbers::pi, " deg"};
  if (base == "time") return {1.0, " s"};
  return {};
}

std::string shown(const Unit &unit, double v) {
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

std::string valueText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (!at) return "(no value)";
  const Unit unit = unitOf(c.dataType);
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
  line += " " + valueText(panel, c, time);
  const Unit unit = unitOf(c.dataType);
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

  // Controls reached from the tab pages, and the groups that sit in pages.
  std::set<uint32_t> inTabs, pageGroups(panel.pages().begin(), panel.pages().end());
  std::set<uint32_t> groupsInPages;
  for (uint32_t page : panel.pages()) {
    if (const PanelGroup *g = panel.group(page)) {
      for (uint32_t m : g->members) {
        if (const PanelGroup *sub = panel.group(m)) {
          groupsInPages.insert(m);
          inTabs.insert(sub->members.begin(), sub->members.end());
        } else {
          inTabs.insert(m);
        }
      }
    }
  }

  // 1. Outside the tabs: groups that are neither pages nor in pages, then ungrouped controls.
  std::set<uint32_t> grouped;
  for (const PanelGroup &g : panel.groups()) grouped.insert(g.members.begin(), g.members.end());
  for (const PanelGroup &g : panel.groups()) {
    if (pageGroups.count(g.id) || groupsInPages.count(g.id)) continue;
    out += "\n";
    for (uint32_t m : g.members)
      if (const PanelControl *c = panel.control(m); c && !inTabs.count(m))
        out += controlLine(panel, *c, time, "  ");
  }
  bool first = true;
  for (const PanelControl &c : panel.controls()) {
    if (grouped.count(c.id) || inTabs.count(c.id)) continue;
    if (first) out += "\n";
    first = false;
    out += controlLine(panel, c, time, "  ");
  }

  // 2. Each tab page with its groups in order.
  for (uint32_t page : panel.pages()) {
    std::string label = panel.labelOf(page);
    out += "\n[" + (label.empty() ? "page " + std::to_string(page) : label) + "]\n";
    const PanelGroup *g = panel.group(page);
    if (!g) continue;
    bool firstGroup = true;
    for (uint32_t m : g->members) {
      if (const PanelGroup *sub = panel.group(m)) {
        if (!firstGroup) out += "\n";
        firstGroup = false;
        for (uint32_t id : sub->members)
          if (const PanelControl *c = panel.control(id)) out += controlLine(panel, *c, time, "  ");
      } else if (const PanelControl *c = panel.control(m)) {
        out += controlLine(panel, *c, time, "  ");
      }
    }
  }
  return out;
}

}  // namespace horizel::host

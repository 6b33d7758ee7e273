/*
 * Prints a Panel as text in two parts: what lies outside the tab pages, then each page under a
 * heading. renderPanelText first sorts out which groups and controls the pages reach, so that part
 * one can leave them to part two. Both parts hand their controls to controlLine, which puts the
 * label, limits and disabled mark around the text from valueText. Values and limits pass through
 * the same Unit, so they can be compared on the line.
 */
#include "host/panel/panel_text.h"

#include <cstdio>
#include <numbers>
#include <set>

#include "host/core/host_state.h"
#include "lwvparm.h"

namespace horizel::host {

namespace {

std::string number(double v) {
  char text[32];
  // Six significant digits: 1234567 prints as 1.23457e+06, which keeps the text well inside the
  // buffer.
  std::snprintf(text, sizeof text, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return text;
}

// The unit a type's values (and limits) are shown in, and the factor from stored values.
struct Unit {
  double scale = 1;
  const char *suffix = "";
};
Unit unitOf(const std::string &dataType) {
  // Drops a four-character ending such as the "-env" of "color-env", so an envelope gets the unit
  // of its plain type.
  std::string base = isEnvelopeType(dataType) ? dataType.substr(0, dataType.size() - 4) : dataType;
  if (base == "percent" || base == "percent3") return {100.0, "%"};
  if (base == "distance" || base == "distance3") return {1.0, " m"};
  // Angles are stored in radians: 0.5 is shown as "28.6479 deg".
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

// Null when no host is current, so a caller must test the result before using it.
const LWVParmFuncs *vparmService() {
  HostState *host = HostState::current();
  return host ? static_cast<const LWVParmFuncs *>(host->services().lookup(LWVPARMFUNCS_GLOBAL))
              : nullptr;
}

std::string valueText(const Panel &panel, const PanelControl &c, double time) {
  const void *at = panel.value(c.id);
  if (!at) return "(no value)";
  const Unit unit = unitOf(c.dataType);
  if (isEnvelopeType(c.dataType)) {
    const LWVParmFuncs *vp = vparmService();
    // For an envelope type the address is itself the channel's ID, not a place that holds a
    // number.
    auto *parm = static_cast<LWVParmID>(const_cast<void *>(at));
    if (!vp || !vp->getVal) return "(no value)";
    double v[3] = {0, 0, 0};
    vp->getVal(parm, time, nullptr, v);
    std::string text = c.dataType == "color-env"
                           ? number(v[0]) + " " + number(v[1]) + " " + number(v[2])
                           : shown(unit, v[0]);
    // The marks are optional: without getState the value is still shown, just unmarked.
    int state = vp->getState ? vp->getState(parm) : 0;
    if (state & LWVPSF_ENV) text += " (enveloped)";
    if (state & LWVPSF_TEX) text += " (textured)";
    return text;
  }
  // Integers are stored in 32 bits, so they must be caught before the reads below, which take
  // doubles.
  if (c.dataType == "integer") {
    int32_t v = *static_cast<const int32_t *>(at);
    if (c.controlType == "iBoolean") return v ? "on" : "off";
    return std::to_string(v);
  }
  if (isTripleType(c.dataType)) {
    const auto *v = static_cast<const double *>(at);
    return shown(unit, v[0]) + " " + shown(unit, v[1]) + " " + shown(unit, v[2]);
  }
  // Each type not handled above is read as one double; a type stored otherwise needs its own
  // branch before this.
  return shown(unit, *static_cast<const double *>(at));
}

std::string controlLine(const Panel &panel, const PanelControl &c, double time,
                        const std::string &indent) {
  std::string line = indent + c.label;
  // The 30 columns include the indent. A longer label is not cut, and the space added next still
  // parts it from the value.
  if (line.size() < 30) line.append(30 - line.size(), ' ');
  line += " " + valueText(panel, c, time);
  const Unit unit = unitOf(c.dataType);
  const long *lo = panel.minimum(c.id);
  const long *hi = panel.maximum(c.id);
  if (lo || hi) {
    line += "  [";
    // Limits are whole numbers in stored units and are scaled like the value: a maximum of 1 on a
    // percent control reads "max 100%".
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

  // Controls reached from the tab pages, and the groups that sit in pages.
  std::set<uint32_t> inTabs, pageGroups(panel.pages().begin(), panel.pages().end());
  std::set<uint32_t> groupsInPages;
  for (uint32_t page : panel.pages()) {
    if (const PanelGroup *g = panel.group(page)) {
      for (uint32_t m : g->members) {
        // A page member's id may name a group or a control; the group is tried first. Only one
        // level of groups inside a page is followed.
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
    // Grouped controls were printed with their group or belong to a page, so only loose ones are
    // left.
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
    // A page without a group still keeps its heading.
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

/*
 * Turns a panel into nested JSON, from the whole layout down to single controls. panelJson follows
 * the order that panelLayout gives, blockJson gathers the controls of a group, and controlJson
 * builds each control's object. valueOf returns a control's value and also writes the channel
 * flags into that same object. Nothing is kept between calls, but channel values need a current
 * HostState, through which the parameter functions are looked up.
 */
#include "host/preview/panel_json.h"

#include <numbers>

#include "host/core/host_state.h"
#include "host/panel/panel_layout.h"
#include "host/panel/panel_text.h"
#include "lwvparm.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// A scene's settings give angles in degrees; the panel holds radians.
double toSceneUnits(const std::string &dataType, double stored) {
  // A stored pi/2 comes out as 90. The limits pass through here too, so "min", "max" and "value"
  // share one unit.
  return dataType == "angle" ? stored * 180.0 / std::numbers::pi : stored;
}

// The order of the tests decides: a check box can hold an integer, so its control type is looked
// at first, and colours are named before the general test for triples.
const char *kindOf(const PanelControl &c) {
  if (c.controlType == "iBoolean") return "checkbox";
  if (c.dataType == "color-env" || c.dataType == "color") return "color";
  if (c.dataType == "integer") return "integer";
  if (isTripleType(c.dataType)) return "triple";
  return "number";
}

json valueOf(const Panel &panel, const PanelControl &c, double time, json &control) {
  const void *at = panel.value(c.id);
  if (!at) return nullptr;
  if (isEnvelopeType(c.dataType)) {
    HostState *host = HostState::current();
    const auto *vp =
        host ? static_cast<const LWVParmFuncs *>(host->services().lookup(LWVPARMFUNCS_GLOBAL))
             : nullptr;
    if (!vp || !vp->getVal) return nullptr;
    // For a channel, the panel's pointer is itself the parameter handle, not the address of a
    // number, so it is not dereferenced.
    auto *parm = static_cast<LWVParmID>(const_cast<void *>(at));
    // Room for three components, since a colour uses them all; other channels return just v[0].
    double v[3] = {0, 0, 0};
    vp->getVal(parm, time, nullptr, v);
    // Without getState the state counts as 0, and both flags come out false.
    const int state = vp->getState ? vp->getState(parm) : 0;
    control["enveloped"] = (state & LWVPSF_ENV) != 0;
    control["textured"] = (state & LWVPSF_TEX) != 0;
    if (c.dataType == "color-env") return json::array({v[0], v[1], v[2]});
    return v[0];
  }
  if (c.dataType == "integer") {
    const int32_t v = *static_cast<const int32_t *>(at);
    if (c.controlType == "iBoolean") return v != 0;
    return v;
  }
  if (isTripleType(c.dataType)) {
    const auto *v = static_cast<const double *>(at);
    return json::array({v[0], v[1], v[2]});
  }
  if (isScalarType(c.dataType)) return toSceneUnits(c.dataType, *static_cast<const double *>(at));
  return nullptr;
}

json controlJson(const Panel &panel, const PanelControl &c, double time) {
  const PanelUnit unit = panelUnitOf(c.dataType);
  json control = {{"name", c.dataName}, {"label", c.label},    {"kind", kindOf(c)},
                  {"type", c.dataType}, {"unit", unit.suffix}, {"scale", unit.scale},
                  {"enveloped", false}, {"textured", false},   {"enabled", panel.enabled(c.id)}};
  // Has to follow the initialiser above: valueOf replaces its false defaults for "enveloped" and
  // "textured".
  control["value"] = valueOf(panel, c, time, control);
  control["text"] = panelValueText(panel, c, time);
  // A null pointer means no limit, and the key is then left out rather than set to null.
  if (const long *lo = panel.minimum(c.id)) control["min"] = toSceneUnits(c.dataType, double(*lo));
  if (const long *hi = panel.maximum(c.id)) control["max"] = toSceneUnits(c.dataType, double(*hi));
  if (const PanelControl *by = panel.control(panel.enabler(c.id)))
    control["enabledBy"] = by->dataName;
  return control;
}

json blockJson(const Panel &panel, const PanelBlock &block, double time) {
  json controls = json::array();
  // A block with no described control still yields an object, with an empty array.
  for (const PanelControl *c : block.controls)
    if (c->described) controls.push_back(controlJson(panel, *c, time));
  return {{"grouped", block.group}, {"controls", std::move(controls)}};
}

}  // namespace

json panelJson(const Panel &panel, double time) {
  const PanelLayout layout = panelLayout(panel);
  json outside = json::array(), tabs = json::array();
  for (const PanelBlock &block : layout.outside) outside.push_back(blockJson(panel, block, time));
  for (const PanelTab &tab : layout.tabs) {
    json groups = json::array();
    for (const PanelBlock &block : tab.blocks) groups.push_back(blockJson(panel, block, time));
    tabs.push_back({{"label", tab.label}, {"groups", std::move(groups)}});
  }
  return {{"title", panel.title()}, {"outside", std::move(outside)}, {"tabs", std::move(tabs)}};
}

}  // namespace horizel::host

/*
 * Gives a panel the values of a scene's settings, one named setting at a time. The names of the
 * described controls are collected first and bound what the settings object may hold; the data
 * type of the control then decides how its JSON value is read and stored. Channels are changed in
 * place, while plain values go through the panel's setValue, which may refuse them. A fault ends
 * the work part way, and settings applied before it are not undone here.
 */
#include "host/settings/panel_settings.h"

#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "host/json/json_values.h"
#include "host/scene_file/texture_json.h"
#include "lwvparm.h"

namespace horizel::host {

using nlohmann::json;

namespace {

std::vector<std::string> dataNames(const Panel &panel) {
  std::vector<std::string> names;
  for (const PanelControl &c : panel.controls())
    if (c.described) names.push_back(c.dataName);
  return names;
}

// Angles are stored in radians: 90 becomes about 1.5708. Other types pass unchanged.
double toStored(const std::string &type, double value) {
  return type == "angle" ? value * std::numbers::pi / 180.0 : value;
}

void applyOne(Panel &panel, const PanelControl &c, const JsonValue &value) {
  const std::string &type = c.dataType;
  if (isEnvelopeType(type)) {
    auto *parm = static_cast<LWVParmID>(panel.value(c.id));
    if (!parm) value.fail("the module offers no channel for \"" + c.dataName + "\"");
    applyParamJson(parm, value);
    panel.setValue(c.id, parm);  // tells the server; it stores nothing for channels
    return;
  }
  bool accepted = false;
  // Integers need a 32-bit variable of their own, since the panel is handed a bare pointer and the
  // other plain types are passed as doubles.
  if (type == "integer") {
    int32_t stored = c.controlType == "iBoolean"
                         ? (value.checkBox() ? 1 : 0)
                         : value.wholeNumber(std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    accepted = panel.setValue(c.id, &stored);
  } else if (isScalarType(type)) {
    double stored = toStored(type, value.number());
    accepted = panel.setValue(c.id, &stored);
  } else if (isTripleType(type)) {
    double stored[3];
    value.triple().store(stored);
    accepted = panel.setValue(c.id, stored);
  } else {
    value.fail("settings of data type \"" + type + "\" cannot be given in a scene");
  }
  if (!accepted) value.fail("the module refused the value of \"" + c.dataName + "\"");
}

}  // namespace

void applyPanelSettings(Panel &panel, const json &settings, const std::string &keyPath) {
  JsonObject names = JsonValue(settings, keyPath).object(dataNames(panel));
  // The result of controlByName is used unchecked, which relies on object() having let through
  // only names from dataNames.
  names.forEach([&panel](const std::string &name, const JsonValue &value) {
    applyOne(panel, *panel.controlByName(name), value);
  });
}

}  // namespace horizel::host

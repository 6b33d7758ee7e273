/*
 * Applies the "settings" object of a scene to a module's panel. Each key is looked up as a
 * control's data name, and applyOne picks the JSON form to accept from the control's data type,
 * converts the value and hands it to the panel. Errors carry the key path of the setting at fault.
 */
#include "host/scene_file/panel_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "host/scene_file/scene_error.h"
#include "host/scene_file/texture_json.h"
#include "lwvparm.h"

namespace horizel::host {

using nlohmann::json;

namespace {

// Lists the described controls for the message about an unknown setting, such as "a, b".
std::string dataNames(const Panel &panel) {
  std::string names;
  for (const PanelControl &c : panel.controls()) {
    if (!c.described) continue;
    if (!names.empty()) names += ", ";
    names += c.dataName;
  }
  return names;
}

// Scenes give angles in degrees and the panel takes radians: 180 is stored as pi.
double toStored(const std::string &type, double value) {
  return type == "angle" ? value * std::numbers::pi / 180.0 : value;
}

void applyOne(Panel &panel, const PanelControl &c, const json &value, const std::string &key) {
  const std::string &type = c.dataType;
  if (isEnvelopeType(type)) {
    // An envelope control's value is a handle to its parameter, which is edited in place rather
    // than replaced.
    auto *parm = static_cast<LWVParmID>(panel.value(c.id));
    if (!parm) throw SceneError(key, "the module offers no channel for \"" + c.dataName + "\"");
    applyParamJson(parm, value, key);
    panel.setValue(c.id, parm);  // tells the server; it stores nothing for channels
    return;
  }
  bool accepted = false;
  if (type == "integer") {
    int32_t stored = 0;
    if (c.controlType == "iBoolean") {
      if (value.is_boolean()) {
        // A checkbox takes true and false as well as the integers 1 and 0; 1.0 is refused because
        // it is not a JSON integer.
        stored = value.get<bool>() ? 1 : 0;
      } else if (value.is_number_integer() &&
                 (value.get<int64_t>() == 0 || value.get<int64_t>() == 1)) {
        stored = static_cast<int32_t>(value.get<int64_t>());
      } else {
        throw SceneError(key, "expected true or false");
      }
    } else {
      // Whole numbers written as 3.0 pass, while 3.5 and 3000000000 are refused. The range test
      // has to come before the cast, since converting a double outside the int32 range is
      // undefined.
      double number = value.is_number() ? value.get<double>() : 0.5;
      if (!value.is_number() || number != std::floor(number) ||
          number < std::numeric_limits<int32_t>::min() ||
          number > std::numeric_limits<int32_t>::max())
        throw SceneError(key, "expected a whole number");
      stored = static_cast<int32_t>(number);
    }
    accepted = panel.setValue(c.id, &stored);
  } else if (isScalarType(type)) {
    if (!value.is_number()) throw SceneError(key, "expected a number");
    double stored = toStored(type, value.get<double>());
    accepted = panel.setValue(c.id, &stored);
  } else if (isTripleType(type)) {
    // The three numbers are passed on as given, without the conversion from degrees that single
    // angles get.
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number())
      throw SceneError(key, "expected three numbers");
    double stored[3] = {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
    accepted = panel.setValue(c.id, stored);
  } else {
    throw SceneError(key, "settings of data type \"" + type + "\" cannot be given in a scene");
  }
  if (!accepted) throw SceneError(key, "the module refused the value of \"" + c.dataName + "\"");
}

}  // namespace

// Settings are applied one at a time, so when one throws, those before it have already reached the
// panel.
void applyPanelSettings(Panel &panel, const json &settings, const std::string &keyPath) {
  if (!settings.is_object())
    throw SceneError(keyPath, "expected an object of settings keyed by data name");
  for (const auto &[name, value] : settings.items()) {
    std::string key = keyPath + "." + name;
    const PanelControl *c = panel.controlByName(name);
    if (!c)
      throw SceneError(key, "unknown setting \"" + name + "\" (known: " + dataNames(panel) + ")");
    applyOne(panel, *c, value, key);
  }
}

}  // namespace horizel::host

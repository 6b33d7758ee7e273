// A scene file's `settings` object applied to a server's panel, keyed by data name.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/panel/panel.h"

namespace horizel::host {

// Applies a scene file's `settings` object, keyed by data name: plain types through the
// set callback (a double, or a 32-bit integer; check boxes take true/false or 0/1; angles
// are given in degrees), "-env" types through the channel's variant parameter (a number,
// an RGB triple or {"value", "envelope", "texture"}). `keyPath` names the object
// ("volumetrics[0].settings"); a fault throws SceneError naming "<keyPath>.<name>".
void applyPanelSettings(Panel &panel, const nlohmann::json &settings, const std::string &keyPath);

}  // namespace horizel::host

// Saved data held to the limits of a scene's `settings`. A scene gives a plane's settings
// either by name, each value checked as it is read, or as the module's saved data, which the
// module takes as it finds it. Once saved data is loaded, the values the instance holds are
// read back through its panel and must be ones `settings` could have given: finite, and
// channel values (static, envelope keys, texture layers) within the range of surface values.
#pragma once

#include <optional>
#include <string>

#include "host/panel/panel.h"

namespace horizel::host {

struct SettingFault {
  std::string dataName;  // the setting, by the panel's data name
  std::string message;   // "1e+300 is not a number from -1e+06 to 1e+06 (...)"
};

// The first described control of `panel`, in the panel's order, holding a value that a
// scene's `settings` could not have given it; none when every value could have been given.
std::optional<SettingFault> settingBeyondSceneLimits(const Panel &panel);

}  // namespace horizel::host

// Warnings about a server's settings that its own panel would not allow. A module keeps the
// values it is given (from scene settings or from saved data), so the host points out each
// value outside the limits the panel describes, each value that is not finite, and each blur
// sample count the panel describes (HZXPH_BLURSAMPLES) whose cost (rays per hit, the square
// of the count) is beyond the panel's costly count or that is 0 with the blur on (no rays,
// so nothing of what the blur would show).
#pragma once

#include <string>
#include <vector>

#include "host/panel/panel.h"

namespace horizel::host {

struct SettingWarning {
  std::string dataName;  // the setting, by the panel's data name
  std::string message;   // "1e+06 is above the panel's maximum of 1 (kept as given)"
};

// At most one warning per described control of `panel`, from its current values (channels
// at `time`, without textures), in the order of the panel's controls.
std::vector<SettingWarning> settingWarnings(const Panel &panel, double time);

}  // namespace horizel::host

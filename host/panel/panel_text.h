// A server's panel printed as text for the command line.
#pragma once

#include <string>

#include "host/panel/panel.h"

namespace horizel::host {

// The unit a data type's values (and limits) are shown in, and the factor from stored values
// ("percent": 100 and "%"; "angle": degrees).
struct PanelUnit {
  double scale = 1;
  const char *suffix = "";
};
PanelUnit panelUnitOf(const std::string &dataType);

// A control's current value as the panel text shows it ("30%", "on", "0.78 0.78 0.78
// (enveloped)"); channel values are the static values at `time`, without texture.
std::string panelValueText(const Panel &panel, const PanelControl &c, double time);

// The panel as text: the title, the controls outside the tabs, then each tab with its
// groups; per control its label, current value, limits and marks ("(enveloped)",
// "(textured)", and "(disabled: ... is off)" while its enabling control is off). Channel
// values are the static values at `time`, without texture.
std::string renderPanelText(const Panel &panel, double time = 0.0);

}  // namespace horizel::host

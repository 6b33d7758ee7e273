// A server's panel printed as text for the command line.
#pragma once

#include <string>

#include "host/panel/panel.h"

namespace horizel::host {

// The panel as text: the title, the controls outside the tabs, then each tab with its
// groups; per control its label, current value, limits and marks ("(enveloped)",
// "(textured)", and "(disabled: ... is off)" while its enabling control is off). Channel
// values are the static values at `time`, without texture.
std::string renderPanelText(const Panel &panel, double time = 0.0);

}  // namespace horizel::host

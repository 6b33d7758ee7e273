// A server's panel as JSON for the preview page: its title and its controls laid out as
// `horizel panel` prints them (the groups outside the tabs, then each tab with its groups),
// each control with what the page needs to show and change it.
#pragma once

#include <nlohmann/json.hpp>

#include "host/panel/panel.h"

namespace horizel::host {

// {"title", "outside": [group...], "tabs": [{"label", "groups": [group...]}]}, a group being
// {"grouped": bool, "controls": [control...]} and a control
// {"name" (the data name a scene's settings use), "label", "kind" ("checkbox", "integer",
//  "number", "color" or "triple"), "type" (the data type), "value" (as a scene's settings
//  give it: a fraction for percentages, degrees for angles, true/false for check boxes, an
//  array for colours and triples), "text" (the value as the panel text shows it), "unit",
//  "scale" (from values to the unit shown), "min", "max" (when the panel limits it, in the
//  units of "value"), "enabled", "enabledBy" (the data name of the control that enables it,
//  when one does), "enveloped", "textured"}. Channel values are the static values at `time`.
nlohmann::json panelJson(const Panel &panel, double time);

}  // namespace horizel::host

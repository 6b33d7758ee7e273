// Where a server's panel places its controls, read from its group and tab hints: the groups
// outside the tabs, the controls in no group, then each tab with its groups. The text of
// `horizel panel` and the preview's panel description are both laid out from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/panel/panel.h"

namespace horizel::host {

// A run of controls shown together: a group, or controls placed in a tab outside any group.
struct PanelBlock {
  bool group = false;  // a group (set apart from what stands before it) or loose controls
  std::vector<const PanelControl *> controls;
};

struct PanelTab {
  std::string label;  // the tab's label hint, or "page N" when it has none
  std::vector<PanelBlock> blocks;
};

struct PanelLayout {
  // Groups that are neither tabs nor in one (their controls that no tab shows), then the
  // controls in no group and no tab, as one block when there are any.
  std::vector<PanelBlock> outside;
  std::vector<PanelTab> tabs;
};

PanelLayout panelLayout(const Panel &panel);

}  // namespace horizel::host

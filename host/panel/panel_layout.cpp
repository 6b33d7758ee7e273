#include "host/panel/panel_layout.h"

#include <set>

namespace horizel::host {

PanelLayout panelLayout(const Panel &panel) {
  PanelLayout layout;
  // Controls reached from the tab pages, and the groups that sit in pages.
  std::set<uint32_t> inTabs, pageGroups(panel.pages().begin(), panel.pages().end());
  std::set<uint32_t> groupsInPages;
  for (uint32_t page : panel.pages()) {
    if (const PanelGroup *g = panel.group(page)) {
      for (uint32_t m : g->members) {
        if (const PanelGroup *sub = panel.group(m)) {
          groupsInPages.insert(m);
          inTabs.insert(sub->members.begin(), sub->members.end());
        } else {
          inTabs.insert(m);
        }
      }
    }
  }

  // 1. Outside the tabs: groups that are neither pages nor in pages, then ungrouped controls.
  std::set<uint32_t> grouped;
  for (const PanelGroup &g : panel.groups()) grouped.insert(g.members.begin(), g.members.end());
  for (const PanelGroup &g : panel.groups()) {
    if (pageGroups.count(g.id) || groupsInPages.count(g.id)) continue;
    PanelBlock block{true, {}};
    for (uint32_t m : g.members)
      if (const PanelControl *c = panel.control(m); c && !inTabs.count(m))
        block.controls.push_back(c);
    layout.outside.push_back(std::move(block));
  }
  PanelBlock loose{false, {}};
  for (const PanelControl &c : panel.controls())
    if (!grouped.count(c.id) && !inTabs.count(c.id)) loose.controls.push_back(&c);
  if (!loose.controls.empty()) layout.outside.push_back(std::move(loose));

  // 2. Each tab page with its groups in order.
  for (uint32_t page : panel.pages()) {
    PanelTab tab;
    tab.label = panel.labelOf(page);
    if (tab.label.empty()) tab.label = "page " + std::to_string(page);
    if (const PanelGroup *g = panel.group(page)) {
      for (uint32_t m : g->members) {
        if (const PanelGroup *sub = panel.group(m)) {
          PanelBlock block{true, {}};
          for (uint32_t id : sub->members)
            if (const PanelControl *c = panel.control(id)) block.controls.push_back(c);
          tab.blocks.push_back(std::move(block));
        } else if (const PanelControl *c = panel.control(m)) {
          // Loose controls next to each other share a block.
          if (tab.blocks.empty() || tab.blocks.back().group) tab.blocks.push_back({false, {}});
          tab.blocks.back().controls.push_back(c);
        }
      }
    }
    layout.tabs.push_back(std::move(tab));
  }
  return layout;
}

}  // namespace horizel::host

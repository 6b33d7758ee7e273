// The options panel of a plane instance: the panel description made with the host's
// "LWXPanel" service (controls, data descriptions, layout hints) and where each control's
// value lives in the instance. All of it comes from the setting table.
#pragma once

#include <array>
#include <cstdint>

#include "lwsdk.h"
#include "plane/setting_table.h"

namespace horizel {

inline constexpr const char *kPanelTitle = "Vethra's Horizel version 0.35 Options";

namespace panel_lists {

constexpr std::array<LWXPanelControl, kSettingCount + 1> controls() {
  std::array<LWXPanelControl, kSettingCount + 1> list{};  // ends with an all-zero entry
  for (size_t n = 0; n < kSettingCount; ++n) {
    const SettingRow &row = kSettings[kPanelOrder[n]];
    list[n] = {row.id, row.label, row.control};
  }
  return list;
}

constexpr std::array<LWXPanelDataDesc, kSettingCount + 1> data() {
  std::array<LWXPanelDataDesc, kSettingCount + 1> list{};  // ends with an all-zero entry
  for (size_t n = 0; n < kSettingCount; ++n) {
    const SettingRow &row = kSettings[kPanelOrder[n]];
    list[n] = {row.id, row.name, row.data};
  }
  return list;
}

}  // namespace panel_lists

// The controls and the data descriptions, one entry per setting in the panel's order, each
// list ended by an all-zero entry.
inline constexpr std::array<LWXPanelControl, kSettingCount + 1> kPanelControls =
    panel_lists::controls();
inline constexpr std::array<LWXPanelDataDesc, kSettingCount + 1> kPanelData = panel_lists::data();

// The layout hints, ended by LWXPH_END: the title; every group with its members in the
// table's order; the pages with their groups, their labels and the tab control; the limits
// in the table's order; for each check box that enables controls, those controls; then the
// blur sample counts (HZXPH_BLURSAMPLES), with the blur each samples, what its rays trace
// and kCostlyBlurSamples; then the names of whole-number settings' values (HZXPH_VALUENAMES).
const LWXPanelHint *panelHints();

// Where the value of control `id` lives in `plane`: a double or a 32-bit integer setting, or
// for a channel control the channel's LWVParmID; null for other IDs.
void *panelValue(PlaneInstance &plane, uint32_t id);

// True for the IDs of the panel's controls.
bool isPanelControl(uint32_t id);

// Copies the value at `value` into the setting of control `id`, as given (the limits belong
// to the panel). Channel controls store nothing: the host edits the parameter itself.
void storePanelValue(PlaneInstance &plane, uint32_t id, const void *value);

}  // namespace horizel

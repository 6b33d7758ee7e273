// The table of a plane's settings, made from the settings list (plane_settings.h): one row per
// setting, with the member it lives in, and the orders the panel and the stored form walk
// the rows in. Everything here is fixed when the module is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plane/plane_instance.h"

namespace horizel {

// How a setting's value is held, and so how it is stored and shown.
enum class SettingKind : uint8_t { Double, Integer, Channel };

// The member of PlaneInstance a setting lives in.
struct SettingMember {
  SettingKind kind;
  double PlaneInstance::*real = nullptr;
  int PlaneInstance::*integer = nullptr;
  SurfaceChannel *PlaneInstance::*channel = nullptr;

  constexpr SettingMember(double PlaneInstance::*m) : kind(SettingKind::Double), real(m) {}
  constexpr SettingMember(int PlaneInstance::*m) : kind(SettingKind::Integer), integer(m) {}
  constexpr SettingMember(SurfaceChannel *PlaneInstance::*m)
      : kind(SettingKind::Channel), channel(m) {}

  // The member in `plane`: a double, an int or a SurfaceChannel pointer.
  void *in(PlaneInstance &plane) const {
    switch (kind) {
      case SettingKind::Double:
        return &(plane.*real);
      case SettingKind::Integer:
        return &(plane.*integer);
      case SettingKind::Channel:
        return &(plane.*channel);
    }
    return nullptr;
  }
};

// The host variant parameter behind a channel setting.
struct ChannelParameter {
  const char *name = nullptr;  // the parameter's name; a colour channel adds a number to it
  int valueType = 0;           // LWVP_*
  int textureType = 0;         // LWVPTX_*
};

// A blur's samples per side: the setting of the blur and what its rays trace.
struct BlurSamples {
  const char *blur = nullptr;
  const char *rays = nullptr;
};

// What each value of a whole-number setting means, from 0; unused places are null.
using ValueNames = std::array<const char *, 4>;

// One row of the table; the columns are described with the settings list.
struct SettingRow {
  const char *name;
  SettingMember member;
  uint32_t id;
  const char *label;
  const char *control;
  const char *data;
  uint32_t group;
  int panel;
  int record;
  std::optional<int> min{};
  std::optional<int> max{};
  const char *enabledBy = nullptr;
  double initial = 0.0;
  ChannelParameter channel{};
  int pass = 1;
  BlurSamples samples{};
  ValueNames valueNames{};

  constexpr bool isChannel() const { return member.kind == SettingKind::Channel; }
};

#define HORIZEL_SETTING_ROW(type, member_, ...) \
  SettingRow{.name = #member_, .member = SettingMember(&PlaneInstance::member_), __VA_ARGS__},
inline constexpr SettingRow kSettings[] = {HORIZEL_PLANE_SETTINGS(HORIZEL_SETTING_ROW)};
#undef HORIZEL_SETTING_ROW

inline constexpr size_t kSettingCount = std::size(kSettings);

namespace setting_table_checks {

// True when the position column takes every place from 1 to kSettingCount exactly once.
template <int SettingRow::*Position>
constexpr bool takesEveryPlaceOnce() {
  std::array<bool, kSettingCount> taken{};
  for (const SettingRow &row : kSettings) {
    const int place = row.*Position;
    if (place < 1 || place > static_cast<int>(kSettingCount) || taken[place - 1]) return false;
    taken[place - 1] = true;
  }
  return true;
}

static_assert(takesEveryPlaceOnce<&SettingRow::panel>(),
              "each setting takes its own place in the panel's lists, from 1 on");
static_assert(takesEveryPlaceOnce<&SettingRow::record>(),
              "each setting takes its own place among the stored records, from 1 on");

// Row indices sorted by a position column that takes every place once.
template <int SettingRow::*Position>
constexpr std::array<uint8_t, kSettingCount> sortedBy() {
  std::array<uint8_t, kSettingCount> order{};
  for (size_t i = 0; i < kSettingCount; ++i)
    order[kSettings[i].*Position - 1] = static_cast<uint8_t>(i);
  return order;
}

}  // namespace setting_table_checks

// Row indices in the order of the panel's control and data lists.
inline constexpr std::array<uint8_t, kSettingCount> kPanelOrder =
    setting_table_checks::sortedBy<&SettingRow::panel>();
// Row indices in the order of the records of the stored form, which is also the order in
// which a plane's channels are made, copied and destroyed.
inline constexpr std::array<uint8_t, kSettingCount> kRecordOrder =
    setting_table_checks::sortedBy<&SettingRow::record>();

// The row of a setting by name, or null.
constexpr const SettingRow *settingNamed(std::string_view name) {
  for (const SettingRow &row : kSettings)
    if (name == row.name) return &row;
  return nullptr;
}

// The row of a panel control, or null for any other ID.
constexpr const SettingRow *settingWithId(uint32_t id) {
  for (const SettingRow &row : kSettings)
    if (row.id == id) return &row;
  return nullptr;
}

// The highest creation pass of a channel.
constexpr int lastChannelPass() {
  int last = 0;
  for (const SettingRow &row : kSettings)
    if (row.isChannel() && row.pass > last) last = row.pass;
  return last;
}

namespace setting_table_checks {

constexpr bool idsAreDistinct() {
  for (const SettingRow &row : kSettings) {
    if (row.id == 0 || row.id == kBasicPage || row.id == kAdvancedPage || row.id == kTabControl)
      return false;
    if (settingWithId(row.id) != &row) return false;
  }
  return true;
}

constexpr bool namesAreDistinct() {
  for (const SettingRow &row : kSettings)
    if (settingNamed(row.name) != &row) return false;
  return true;
}

constexpr bool pageExists(uint32_t page) {
  for (const SettingPage &p : kSettingPages)
    if (p.id == page) return true;
  return page == 0;
}

constexpr bool groupsExist() {
  for (const SettingGroup &g : kSettingGroups)
    if (!pageExists(g.page)) return false;
  for (const SettingRow &row : kSettings) {
    bool found = false;
    for (const SettingGroup &g : kSettingGroups) found = found || g.id == row.group;
    if (!found) return false;
  }
  return true;
}

// A control is enabled by a check box: an integer setting shown as "iBoolean".
constexpr bool enablersAreCheckBoxes() {
  for (const SettingRow &row : kSettings) {
    if (!row.enabledBy) continue;
    const SettingRow *by = settingNamed(row.enabledBy);
    if (!by || by->member.kind != SettingKind::Integer ||
        std::string_view(by->control) != "iBoolean")
      return false;
  }
  return true;
}

// Channels name their host parameter and a creation pass; other settings have neither, and
// an integer setting starts at a whole number.
constexpr bool kindsAreComplete() {
  for (const SettingRow &row : kSettings) {
    if (row.isChannel() != (row.channel.name != nullptr)) return false;
    if (row.isChannel() && row.pass < 1) return false;
    if (!row.isChannel() && row.pass != 1) return false;
    if (row.member.kind == SettingKind::Integer &&
        row.initial != static_cast<double>(static_cast<int>(row.initial)))
      return false;
  }
  return true;
}

static_assert(idsAreDistinct(), "control IDs are distinct and apart from the layout IDs");
static_assert(namesAreDistinct(), "data names are distinct");
static_assert(groupsExist(), "every setting's group, and every group's page, is declared");
static_assert(enablersAreCheckBoxes(), "a control is enabled by a check box setting");
// A blur's samples per side are a count, of a blur that is a setting.
constexpr bool blurSamplesAreCounts() {
  for (const SettingRow &row : kSettings) {
    if (!row.samples.blur) continue;
    if (!row.samples.rays || row.member.kind != SettingKind::Integer ||
        !settingNamed(row.samples.blur))
      return false;
  }
  return true;
}

static_assert(kindsAreComplete(), "channel columns are given for channels only");
static_assert(blurSamplesAreCounts(), "blur samples are whole numbers, of a blur setting");

// Value names belong to whole numbers from 0 to max, a name each, the names first.
constexpr bool valueNamesCoverTheRange() {
  for (const SettingRow &row : kSettings) {
    int count = 0;
    while (count < static_cast<int>(row.valueNames.size()) && row.valueNames[count]) ++count;
    for (int i = count; i < static_cast<int>(row.valueNames.size()); ++i)
      if (row.valueNames[i]) return false;
    if (count == 0) continue;
    if (row.member.kind != SettingKind::Integer || row.min != 0 || row.max != count - 1)
      return false;
  }
  return true;
}
static_assert(valueNamesCoverTheRange(), "value names name every value from 0 to max");

}  // namespace setting_table_checks

}  // namespace horizel

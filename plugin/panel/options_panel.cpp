/*
 * Turns the setting table into the flat hint array the host's panel reads, and finds the plane
 * member behind a control ID. writeHints runs twice over the same tables: with HintCounter at
 * compile time to size HintList, then with HintWriter to fill it on the first panelHints call.
 * Both runs must emit the same number of entries, because HintWriter does not check where the
 * array ends.
 */
#include "panel/options_panel.h"

#include <cstring>
#include <string_view>

#include "hzxpanel.h"

namespace horizel {

namespace {

constexpr bool enables(const SettingRow &box, const SettingRow &row) {
  // The null test comes first because a string_view cannot be built from a null pointer; the names
  // are compared by content, not by address.
  return row.enabledBy && std::string_view(row.enabledBy) == box.name;
}

// Writes the hint list through `out`, which takes words (`word`) and texts (`text`). Run
// once to count the words and once to write them.
template <class Out>
constexpr void writeHints(Out &out) {
  out.word(LWXPH_LABEL);
  out.word(0);
  out.text(kPanelTitle);
  for (const SettingGroup &group : kSettingGroups) {
    out.word(LWXPH_GROUP);
    out.word(group.id);
    for (const SettingRow &row : kSettings)
      if (row.group == group.id) out.word(row.id);
    out.word(0);
  }
  for (const SettingPage &page : kSettingPages) {
    out.word(LWXPH_GROUP);
    out.word(page.id);
    for (const SettingGroup &group : kSettingGroups)
      if (group.page == page.id) out.word(group.id);
    out.word(0);
  }
  for (const SettingPage &page : kSettingPages) {
    out.word(LWXPH_LABEL);
    out.word(page.id);
    out.text(page.label);
  }
  out.word(LWXPH_TABS);
  out.word(kTabControl);
  for (const SettingPage &page : kSettingPages) out.word(page.id);
  out.word(0);
  for (const SettingRow &row : kSettings) {
    if (row.min) {
      out.word(LWXPH_MIN);
      out.word(row.id);
      out.word(*row.min);
    }
    if (row.max) {
      out.word(LWXPH_MAX);
      out.word(row.id);
      out.word(*row.max);
    }
  }
  // For each check box that enables controls, in the table's order: those controls.
  for (const SettingRow &box : kSettings) {
    size_t enabled = 0;
    for (const SettingRow &row : kSettings) enabled += enables(box, row) ? 1 : 0;
    // A box that enables nothing gets no hint. One that enables two controls takes five entries:
    // the tag, its own ID, the two IDs and the closing 0.
    if (enabled == 0) continue;
    out.word(LWXPH_ENABLE);
    out.word(box.id);
    for (const SettingRow &row : kSettings)
      if (enables(box, row)) out.word(row.id);
    out.word(0);
  }
  // Horizel's own hints, last: a host that does not know their tags reads all the rest.
  for (const SettingRow &row : kSettings) {
    if (!row.samples.blur) continue;
    out.word(HZXPH_BLURSAMPLES);
    out.word(row.id);
    // samples.blur must name a row of the table, because the ID is taken straight from the lookup.
    out.word(settingNamed(row.samples.blur)->id);
    out.text(row.samples.rays);
    out.word(kCostlyBlurSamples);
  }
  for (const SettingRow &row : kSettings) {
    // The first name decides whether the row gets this hint. Later null slots are skipped, since a
    // 0 entry ends the list.
    if (!row.valueNames[0]) continue;
    out.word(HZXPH_VALUENAMES);
    out.word(row.id);
    for (const char *name : row.valueNames)
      if (name) out.text(name);
    out.word(0);
  }
  out.word(LWXPH_END);
}

// A text counts as one entry because HintWriter stores its pointer, not its characters.
struct HintCounter {
  size_t words = 0;
  constexpr void word(intptr_t) { ++words; }
  constexpr void text(const char *) { ++words; }
};

constexpr size_t hintCount() {
  HintCounter counter;
  writeHints(counter);
  return counter.words;
}

struct HintWriter {
  LWXPanelHint *at;
  void word(intptr_t w) { *at++ = w; }
  // Only the pointer is kept, so each text must live as long as the static list.
  void text(const char *s) { *at++ = reinterpret_cast<LWXPanelHint>(s); }
};

using HintList = std::array<LWXPanelHint, hintCount()>;

HintList makeHints() {
  HintList list{};
  HintWriter writer{list.data()};
  writeHints(writer);
  return list;
}

}  // namespace

const LWXPanelHint *panelHints() {
  // Filled at run time, since the reinterpret_cast in HintWriter is not allowed in a constant
  // expression.
  static const HintList hints = makeHints();
  return hints.data();
}

void *panelValue(PlaneInstance &plane, uint32_t id) {
  const SettingRow *row = settingWithId(id);
  if (!row) return nullptr;
  if (!row->isChannel()) return row->member.in(plane);
  SurfaceChannel *channel = plane.*row->member.channel;
  return channel ? channel->parameter() : nullptr;
}

bool isPanelControl(uint32_t id) {
  return settingWithId(id) != nullptr;
}

void storePanelValue(PlaneInstance &plane, uint32_t id, const void *value) {
  const SettingRow *row = settingWithId(id);
  if (!row) return;
  // The kind sets the width read from `value`: eight bytes for a double, four for an integer. A
  // channel row matches neither test.
  if (row->member.kind == SettingKind::Double)
    std::memcpy(&(plane.*row->member.real), value, sizeof(double));
  if (row->member.kind == SettingKind::Integer)
    std::memcpy(&(plane.*row->member.integer), value, sizeof(int32_t));
}

}  // namespace horizel

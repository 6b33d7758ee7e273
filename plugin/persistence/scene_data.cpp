/*
 * Saves and loads a plane through a table of bindings that point straight at its members.
 * parameterTable builds that table for both directions; writeParameterBlock walks it row by row,
 * while readParameterBlock walks the stored records and looks up a row for each. Within a record
 * the order is key, tag, value, and both sides must keep to it. The value's form follows the tag,
 * so writeValue and readValue need matching cases.
 */
#include "persistence/scene_data.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "channels/channel_block.h"

namespace horizel {

static_assert(sizeof(int) == sizeof(int32_t), "integer settings are stored as 32-bit values");

namespace {

constexpr int kKeyMax = 512;
// The entry with ID 0 ends each list. Naming a single block makes findBlk look for that kind
// alone.
const LWBlockIdent kLibraryList[] = {kParameterLibraryBlock, {0, nullptr}};
const LWBlockIdent kRecordList[] = {kParameterRecordBlock, {0, nullptr}};

// Valid only for rows tagged kTagChannel, whose target is the address of channel pointers rather
// than of a channel.
SurfaceChannel **channelsOf(const ParameterBinding &row) {
  return static_cast<SurfaceChannel **>(row.target);
}

void writeValue(const LWSaveState *state, const ParameterBinding &row) {
  switch (row.tag) {
    case kTagDouble:
      writeDoubles(state, static_cast<const double *>(row.target), row.count);
      break;
    case kTagInteger:
      state->writeI4(state, static_cast<const int32_t *>(row.target), row.count);
      break;
    case kTagChannel:
      for (int32_t i = 0; i < row.count; ++i)
        if (SurfaceChannel *channel = channelsOf(row)[i]) writeChannelBlock(*channel, state);
      break;
    default:
      break;
  }
}

void readValue(const LWLoadState *state, const ParameterBinding &row) {
  switch (row.tag) {
    case kTagDouble:
      readDoubles(state, static_cast<double *>(row.target), row.count);
      break;
    case kTagInteger: {
      // Integers not delivered keep their values: read into a copy, store what came.
      std::vector<int32_t> values(static_cast<int32_t *>(row.target),
                                  static_cast<int32_t *>(row.target) + row.count);
      // With a count of 3 and 2 integers delivered, the first two are stored and the third stays
      // as it was; a result of 0 or less stores nothing.
      int read = state->readI4(state, values.data(), row.count);
      for (int i = 0; i < read && i < row.count; ++i)
        static_cast<int32_t *>(row.target)[i] = values[i];
      break;
    }
    case kTagChannel:
      for (int32_t i = 0; i < row.count; ++i)
        if (SurfaceChannel *channel = channelsOf(row)[i]) readChannelBlock(*channel, state);
      break;
    default:
      break;
  }
}

uint32_t tagOf(SettingKind kind) {
  switch (kind) {
    case SettingKind::Double:
      return kTagDouble;
    case SettingKind::Integer:
      return kTagInteger;
    case SettingKind::Channel:
      return kTagChannel;
  }
  // Reached only by a value outside the enumeration. Tag 0 falls into the default branch of
  // writeValue and readValue, which moves no data.
  return 0;
}

// Key and tag must both agree, so a record whose key is known but whose kind differs is passed
// over instead of being read as the wrong type. The first matching row wins.
const ParameterBinding *matchingRow(const ParameterBinding *table, size_t rows, const char *key,
                                    uint32_t tag) {
  for (size_t i = 0; i < rows; ++i)
    if (table[i].tag == tag && std::strcmp(table[i].key, key) == 0) return &table[i];
  return nullptr;
}

}  // namespace

bool ParameterBinding::present() const {
  if (!target || count <= 0) return false;
  return tag != kTagChannel || channelsOf(*this)[0] != nullptr;
}

ParameterTable parameterTable(PlaneInstance &plane) {
  ParameterTable table{};
  for (size_t n = 0; n < kSettingCount; ++n) {
    const SettingRow &row = kSettings[kRecordOrder[n]];
    // The row holds the member's own address, so loading writes directly into the plane and the
    // table must not outlive it. For a channel that is the address of the pointer, which present()
    // then checks for null.
    table[n] = {row.name, tagOf(row.member.kind), row.member.in(plane), 1};
  }
  return table;
}

void writeDoubles(const LWSaveState *state, const double *values, int count) {
  if (!values || count <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 8);
  for (int i = 0; i < count; ++i) {
    uint64_t bits = std::bit_cast<uint64_t>(values[i]);
    // The shift runs from 56 down to 0, so 1.0, whose bits are 0x3FF0000000000000, is stored as 3F
    // F0 followed by six zero bytes.
    for (int b = 0; b < 8; ++b) bytes[8 * i + b] = static_cast<uint8_t>(bits >> (56 - 8 * b));
  }
  state->writeU1(state, bytes.data(), static_cast<int>(bytes.size()));
}

int readDoubles(const LWLoadState *state, double *values, int count) {
  if (!values || count <= 0) return 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 8);
  int delivered = state->readU1(state, bytes.data(), static_cast<int>(bytes.size()));
  if (delivered < 0) delivered = 0;
  // Division drops a partial double: 20 bytes delivered for 3 doubles give 2, and the third keeps
  // its value. The minimum keeps the loop inside both arrays.
  const int whole = std::min(delivered / 8, count);
  for (int i = 0; i < whole; ++i) {
    uint64_t bits = 0;
    // Each step moves the earlier bytes up by eight bits, so the first byte read ends as the most
    // significant, undoing the order of writeDoubles.
    for (int b = 0; b < 8; ++b) bits = (bits << 8) | bytes[8 * i + b];
    values[i] = std::bit_cast<double>(bits);
  }
  return whole;
}

void writeParameterBlock(const LWSaveState *state, const ParameterBinding *table, size_t rows) {
  int32_t present = 0;
  // Counts with the same test that the loop below uses to skip rows, so the stored number equals
  // the records written. The reader relies on it to know how many to look for.
  for (size_t i = 0; i < rows; ++i) present += table[i].present() ? 1 : 0;
  state->beginBlk(state, &kParameterLibraryBlock, 0);
  state->writeI4(state, &present, 1);
  for (size_t i = 0; i < rows; ++i) {
    const ParameterBinding &row = table[i];
    if (!row.present()) continue;
    // The 0 says the block is not a leaf: a channel's record holds further blocks.
    state->beginBlk(state, &kParameterRecordBlock, 0);
    state->writeStr(state, row.key);
    state->writeU4(state, &row.tag, 1);
    writeValue(state, row);
    state->endBlk(state);
  }
  state->endBlk(state);
}

void readParameterBlock(const LWLoadState *state, const ParameterBinding *table, size_t rows) {
  if (state->findBlk(state, kLibraryList) == kParameterLibraryId) {
    int32_t records = 0;
    // Without a readable count no record is looked for, and every setting keeps its value.
    if (state->readI4(state, &records, 1) != 1) records = 0;
    for (int32_t n = 0; n < records; ++n) {
      if (state->findBlk(state, kRecordList) != kParameterRecordId) {
        // The library holds no further record: no later find can succeed.
        state->endBlk(state);
        break;
      }
      char key[kKeyMax] = {};
      uint32_t tag = 0;
      int length = state->readStr(state, key, kKeyMax);
      // Guarantees an end for strcmp even when the key fills the whole buffer.
      key[kKeyMax - 1] = '\0';
      if (length > 0 && state->readU4(state, &tag, 1) > 0) {
        const ParameterBinding *row = matchingRow(table, rows, key, tag);
        // An unmatched record, or one whose channel is absent here, is left unread; closing its
        // block moves the stream past the rest.
        if (row && row->present()) readValue(state, *row);
      }
      state->endBlk(state);
    }
  }
  state->endBlk(state);
}

void savePlane(PlaneInstance &plane, const LWSaveState *state) {
  const int32_t version = kSceneDataVersion;
  state->writeI4(state, &version, 1);
  ParameterTable table = parameterTable(plane);
  writeParameterBlock(state, table.data(), table.size());
}

void loadPlane(PlaneInstance &plane, const LWLoadState *state) {
  int32_t version = 0;
  // A failed read becomes version 0, which differs from 256, so the plane is left untouched.
  if (state->readI4(state, &version, 1) != 1) version = 0;
  if (version != kSceneDataVersion) return;
  ParameterTable table = parameterTable(plane);
  readParameterBlock(state, table.data(), table.size());
}

}  // namespace horizel

// Saving and loading a plane instance in the host's scene files.
//
// Stored form: the version 256, then a "PDLB" block holding the record count and one
// "PDPR" block per setting: its key (text), its kind tag and its value. Records are matched
// by key and tag, not by position, so they may come in any order; unknown records are
// skipped and settings without a record keep their values.
#pragma once

#include <array>
#include <cstdint>

#include "lwsdk.h"
#include "plane/setting_table.h"

namespace horizel {

inline constexpr int32_t kSceneDataVersion = 256;

inline constexpr uint32_t kParameterLibraryId = LWID_('P', 'D', 'L', 'B');
inline constexpr uint32_t kParameterRecordId = LWID_('P', 'D', 'P', 'R');
inline constexpr LWBlockIdent kParameterLibraryBlock{kParameterLibraryId, "PluginDataLib"};
inline constexpr LWBlockIdent kParameterRecordBlock{kParameterRecordId, "PluginDataParam"};

// Value kinds of a record.
inline constexpr uint32_t kTagDouble = LWID_('P', 'D', 'B', 'L');   // big-endian doubles
inline constexpr uint32_t kTagInteger = LWID_('P', 'I', 'N', 'T');  // writeI4 integers
inline constexpr uint32_t kTagChannel = LWID_('P', 'V', 'P', 'R');  // channel blocks

// One setting of the stored form and where its value lives. `target` points to `count`
// doubles ("PDBL"), 32-bit integers ("PINT") or channel pointers ("PVPR"); a null target,
// or a null first channel, means the setting is absent and neither written nor read.
struct ParameterBinding {
  const char *key;
  uint32_t tag;
  void *target;
  int32_t count;

  bool present() const;
};

using ParameterTable = std::array<ParameterBinding, kSettingCount>;

// The table of `plane`: a row per setting, keyed by the setting's name, in the order of
// their records (the setting table's `.record`). A setting added later takes the next place
// and the version stays, so a reader that does not know it skips its record and reads
// everything else.
ParameterTable parameterTable(PlaneInstance &plane);

// The stored form of a plane: the version, then its "PDLB" block. The loader reads nothing
// more of a stream of another version; it reads what it recognises and leaves everything
// else as it was.
void savePlane(PlaneInstance &plane, const LWSaveState *state);
void loadPlane(PlaneInstance &plane, const LWLoadState *state);

// The table-driven writer and reader of the "PDLB" block.
void writeParameterBlock(const LWSaveState *state, const ParameterBinding *table, size_t rows);
void readParameterBlock(const LWLoadState *state, const ParameterBinding *table, size_t rows);

// Doubles as eight bytes each, most significant first, whatever the machine's byte order.
// The reader returns the number of whole doubles delivered; a double whose eight bytes
// were not all delivered keeps its value.
void writeDoubles(const LWSaveState *state, const double *values, int count);
int readDoubles(const LWLoadState *state, double *values, int count);

}  // namespace horizel

// The two callbacks through which the host's panel reads and writes a plane instance.
#pragma once

#include <cstdint>

namespace horizel {

// `getPanelValue` gives the location of a setting (a double or a 32-bit integer) or, for a
// channel control, the channel's LWVParmID; null for other IDs. `setPanelValue` copies the
// value at `value` into the setting and answers 1 for the panel's IDs (channel controls
// store nothing: the host edits the parameter itself), 0 otherwise.
void *getPanelValue(void *instance, uint32_t id);
int setPanelValue(void *instance, uint32_t id, void *value);

}  // namespace horizel

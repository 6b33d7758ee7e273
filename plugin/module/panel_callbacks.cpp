/*
 * Hands the host's panel reads and writes on to panelValue and storePanelValue inside the C guard,
 * with null and 0 as the fallback answers.
 */
#include "module/panel_callbacks.h"

#include "base/c_guard.h"
#include "panel/options_panel.h"

namespace horizel {

void *getPanelValue(void *instance, uint32_t id) {
  return guarded<void *>(nullptr, [&]() -> void * {
    if (!instance) return nullptr;
    return panelValue(*static_cast<PlaneInstance *>(instance), id);
  });
}

int setPanelValue(void *instance, uint32_t id, void *value) {
  return guarded<int>(0, [&]() -> int {
    // A known ID answers 1 even when a null instance or value leaves nothing to store.
    if (!isPanelControl(id)) return 0;
    if (instance && value) storePanelValue(*static_cast<PlaneInstance *>(instance), id, value);
    return 1;
  });
}

}  // namespace horizel

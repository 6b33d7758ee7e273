// The options panel of a plane instance: activation of the interface server, the panel
// description made with the host's "LWXPanel" service (controls, data descriptions, layout
// hints) and the two callbacks through which the panel reads and writes the instance.
#pragma once

#include <cstdint>

#include "lwsdk.h"
#include "module/plane_instance.h"

namespace horizel {

// Control IDs. The channel controls are bound to the channels' variant parameters.
enum PanelControlId : uint32_t {
  kCtlAltitude = 0x8001,
  kCtlCastShadow = 0x8002,
  kCtlFogFlag = 0x8003,
  kCtlFogScale = 0x8004,
  kCtlColor = 0x8005,
  kCtlDiffuse = 0x8006,
  kCtlSpecular = 0x8007,
  kCtlGlossiness = 0x8008,
  kCtlLuminosity = 0x8009,
  kCtlReflection = 0x800A,
  kCtlTransparency = 0x800B,
  kCtlColorHighlights = 0x800C,
  kCtlColorFilter = 0x800D,
  kCtlRefractionIndex = 0x800E,
  kCtlBump = 0x800F,
  kCtlReflectionBlur = 0x8010,
  kCtlRefractionBlur = 0x8011,
  kCtlReflectionSamples = 0x8012,
  kCtlRefractionSamples = 0x8013,
  kCtlEnhanceAA = 0x8014,
  // Compositing controls, numbered after the layout IDs that follow the first twenty.
  kCtlShadowCatcher = 0x8018,
  kCtlFadeStart = 0x8019,
  kCtlFadeEnd = 0x801A,
};
// Layout IDs: the two tab pages and the tab control.
inline constexpr uint32_t kBasicPage = 0x8015;
inline constexpr uint32_t kAdvancedPage = 0x8016;
inline constexpr uint32_t kTabControl = 0x8017;

inline constexpr const char *kPanelTitle = "Vethra's Horizel version 0.35 Options";

// The three static lists handed to the panel service. The control and data lists end with
// an all-zero entry, the hint list with LWXPH_END.
extern const LWXPanelControl kPanelControls[24];
extern const LWXPanelDataDesc kPanelData[24];
extern const LWXPanelHint kPanelHints[];

// Interface server activation. Answers AFUNC_BADVERSION for any version but 4, touching
// nothing; otherwise looks up "LWXPanel", builds the panel of the record's instance (null
// when the host offers no panel service or cannot create one), clears `options` and
// `command` and answers AFUNC_OK.
int activateInterface(int version, GlobalFunc *global, void *local, void *serverData);

// The panel of `plane` made with `panels`, or null.
LWXPanelID buildOptionsPanel(const LWXPanelFuncs *panels, PlaneInstance *plane);

// The panel callbacks. `getPanelValue` gives the location of a setting (a double or a
// 32-bit integer) or, for a channel control, the channel's LWVParmID; null for other IDs.
// `setPanelValue` copies the value at `value` into the setting and answers 1 for the known
// IDs (channel controls store nothing: the host edits the parameter itself), 0 otherwise.
void *getPanelValue(void *instance, uint32_t id);
int setPanelValue(void *instance, uint32_t id, void *value);

}  // namespace horizel

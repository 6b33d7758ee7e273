// The options panel of a plane instance: the panel description made with the host's
// "LWXPanel" service (controls, data descriptions, layout hints) and where each control's
// value lives in the instance.
#pragma once

#include <cstdint>

#include "lwsdk.h"
#include "plane/plane_instance.h"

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

// Where the value of control `id` lives in `plane`: a double or a 32-bit integer setting, or
// for a channel control the channel's LWVParmID; null for other IDs.
void *panelValue(PlaneInstance &plane, uint32_t id);

// True for the IDs of the panel's controls.
bool isPanelControl(uint32_t id);

// Copies the value at `value` into the setting of control `id`, as given (the limits belong
// to the panel). Channel controls store nothing: the host edits the parameter itself.
void storePanelValue(PlaneInstance &plane, uint32_t id, const void *value);

}  // namespace horizel

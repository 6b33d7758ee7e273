/*
 * Describes a plane's settings to the host in static tables and maps each control ID to the
 * storage behind it. The ID joins a control's row, its data row, its place in the layout hints and
 * the lookup functions, so a new control needs an entry in all of them. Reads through panelValue
 * and writes through storePanelValue resolve plain settings with the same lookups, so both reach
 * the same member of the instance. Surface channels are reached through their parameter instead
 * and are not written here.
 */
#include "scene/options_panel.h"

#include <cstring>

namespace horizel {

// Holds 23 controls and the end entry, so adding a row also means raising the size here and in the
// header. The rows whose type ends in "-env" are exactly the eleven IDs that channelOf resolves;
// the others are plain numbers found by doubleField or intField.
const LWXPanelControl kPanelControls[24] = {
    {kCtlAltitude, "Altitude:", "distance"},
    {kCtlCastShadow, "Cast shadow:", "iBoolean"},
    {kCtlFogFlag, "Enable fog:", "iBoolean"},
    {kCtlFogScale, "Fog distance scaling:", "percent"},
    {kCtlColor, "Color:", "color-env"},
    {kCtlDiffuse, "Diffuse:", "percent-env"},
    {kCtlSpecular, "Specularity:", "percent-env"},
    {kCtlGlossiness, "Glossiness:", "percent-env"},
    {kCtlLuminosity, "Luminosity:", "percent-env"},
    {kCtlReflection, "Reflection:", "percent-env"},
    {kCtlTransparency, "Transparency:", "percent-env"},
    {kCtlRefractionIndex, "Refraction index:", "float-env"},
    {kCtlColorHighlights, "Color Highlights:", "percent-env"},
    {kCtlColorFilter, "Color Filter:", "percent-env"},
    {kCtlBump, "Bump:", "percent-env"},
    {kCtlReflectionBlur, "Reflection blur:", "percent"},
    {kCtlRefractionBlur, "Refraction blur:", "percent"},
    {kCtlReflectionSamples, "Reflection blur sample:", "integer"},
    {kCtlRefractionSamples, "Refraction blur sample:", "integer"},
    {kCtlEnhanceAA, "Enhanced TextureAA", "iBoolean"},
    {kCtlShadowCatcher, "Shadow catcher:", "iBoolean"},
    {kCtlFadeStart, "Horizon fade start:", "distance"},
    {kCtlFadeEnd, "Horizon fade end:", "distance"},
    {0, nullptr, nullptr},
};

// Same IDs in the same order as kPanelControls. The on/off controls, shown there as "iBoolean",
// are "integer" here, which agrees with the int members that intField returns for them.
const LWXPanelDataDesc kPanelData[24] = {
    {kCtlAltitude, "altitude", "distance"},
    {kCtlCastShadow, "cast_shadow", "integer"},
    {kCtlFogFlag, "fog_flag", "integer"},
    {kCtlFogScale, "fog_scale", "percent"},
    {kCtlColor, "color", "color-env"},
    {kCtlDiffuse, "Kd", "percent-env"},
    {kCtlSpecular, "Ks", "percent-env"},
    {kCtlGlossiness, "gloss", "percent-env"},
    {kCtlLuminosity, "Kl", "percent-env"},
    {kCtlReflection, "Kr", "percent-env"},
    {kCtlTransparency, "Kt", "percent-env"},
    {kCtlRefractionIndex, "eta", "float-env"},
    {kCtlColorHighlights, "c_spec", "percent-env"},
    {kCtlColorFilter, "c_tran", "percent-env"},
    {kCtlBump, "bump", "percent-env"},
    {kCtlReflectionBlur, "refl_blur", "percent"},
    {kCtlRefractionBlur, "tran_blur", "percent"},
    {kCtlReflectionSamples, "refl_blur_sample", "integer"},
    {kCtlRefractionSamples, "tran_blur_sample", "integer"},
    {kCtlEnhanceAA, "enhance_aa", "integer"},
    {kCtlShadowCatcher, "shadow_catcher", "integer"},
    {kCtlFadeStart, "fade_start", "distance"},
    {kCtlFadeEnd, "fade_end", "distance"},
    {0, nullptr, nullptr},
};

namespace {
// Lets a string sit in the hint list among tags, IDs and limits, which all share one element type.
// Only the address is stored, so the characters must outlive the list; literals and kPanelTitle
// do.
LWXPanelHint text(const char *s) {
  return reinterpret_cast<LWXPanelHint>(s);
}
}  // namespace

// clang-format off
const LWXPanelHint kPanelHints[] = {
    LWXPH_LABEL, 0, text(kPanelTitle),
    LWXPH_GROUP, 1, kCtlAltitude, kCtlCastShadow, 0,
    LWXPH_GROUP, 2, kCtlColor, kCtlLuminosity, kCtlDiffuse, 0,
    LWXPH_GROUP, 3, kCtlSpecular, kCtlGlossiness, kCtlReflection, 0,
    LWXPH_GROUP, 4, kCtlTransparency, kCtlRefractionIndex, 0,
    LWXPH_GROUP, 5, kCtlBump, 0,
    LWXPH_GROUP, 6, kCtlColorHighlights, kCtlColorFilter, 0,
    LWXPH_GROUP, 7, kCtlReflectionBlur, kCtlRefractionBlur, kCtlReflectionSamples, kCtlRefractionSamples, 0,
    LWXPH_GROUP, 8, kCtlEnhanceAA, 0,
    LWXPH_GROUP, 9, kCtlFogFlag, kCtlFogScale, 0,
    LWXPH_GROUP, 10, kCtlShadowCatcher, 0,
    LWXPH_GROUP, 11, kCtlFadeStart, kCtlFadeEnd, 0,
    LWXPH_GROUP, kBasicPage, 2, 3, 4, 5, 0,
    LWXPH_GROUP, kAdvancedPage, 6, 7, 8, 9, 10, 11, 0,
    LWXPH_LABEL, kBasicPage, text("Basic"),
    LWXPH_LABEL, kAdvancedPage, text("Advanced"),
    LWXPH_TABS, kTabControl, kBasicPage, kAdvancedPage, 0,
    LWXPH_MIN, kCtlLuminosity, 0,
    LWXPH_MIN, kCtlDiffuse, 0,
    LWXPH_MIN, kCtlSpecular, 0,
    LWXPH_MIN, kCtlGlossiness, 0,
    LWXPH_MAX, kCtlGlossiness, 1,
    LWXPH_MIN, kCtlReflection, 0,
    LWXPH_MAX, kCtlReflection, 1,
    LWXPH_MIN, kCtlTransparency, 0,
    LWXPH_MAX, kCtlTransparency, 1,
    LWXPH_MIN, kCtlColorHighlights, 0,
    LWXPH_MAX, kCtlColorHighlights, 1,
    LWXPH_MIN, kCtlColorFilter, 0,
    LWXPH_MAX, kCtlColorFilter, 1,
    LWXPH_MIN, kCtlRefractionIndex, 0,
    LWXPH_MIN, kCtlFogScale, 0,
    LWXPH_MIN, kCtlReflectionBlur, 0,
    LWXPH_MAX, kCtlReflectionBlur, 1,
    LWXPH_MIN, kCtlRefractionBlur, 0,
    LWXPH_MAX, kCtlRefractionBlur, 1,
    LWXPH_MIN, kCtlReflectionSamples, 0,
    LWXPH_MIN, kCtlRefractionSamples, 0,
    LWXPH_MIN, kCtlFadeStart, 0,
    LWXPH_MIN, kCtlFadeEnd, 0,
    LWXPH_ENABLE, kCtlFogFlag, kCtlFogScale, 0,
    LWXPH_END,
};
// clang-format on

namespace {

// Null for an ID that is not a channel control; the member returned may itself be null, so callers
// check the result.
SurfaceChannel *channelOf(PlaneInstance &p, uint32_t id) {
  switch (id) {
    case kCtlColor:
      return p.color;
    case kCtlDiffuse:
      return p.Kd;
    case kCtlSpecular:
      return p.Ks;
    case kCtlGlossiness:
      return p.gloss;
    case kCtlLuminosity:
      return p.Kl;
    case kCtlReflection:
      return p.Kr;
    case kCtlTransparency:
      return p.Kt;
    case kCtlColorHighlights:
      return p.c_spec;
    case kCtlColorFilter:
      return p.c_tran;
    case kCtlRefractionIndex:
      return p.eta;
    case kCtlBump:
      return p.bump;
    default:
      return nullptr;
  }
}

// The pointer leads into the instance itself, so writing through it changes the setting, and it is
// valid only as long as the plane.
double *doubleField(PlaneInstance &p, uint32_t id) {
  switch (id) {
    case kCtlAltitude:
      return &p.altitude;
    case kCtlFogScale:
      return &p.fog_scale;
    case kCtlReflectionBlur:
      return &p.refl_blur;
    case kCtlRefractionBlur:
      return &p.tran_blur;
    case kCtlFadeStart:
      return &p.fade_start;
    case kCtlFadeEnd:
      return &p.fade_end;
    default:
      return nullptr;
  }
}

// On/off switches and sample counts share this lookup. No ID appears both here and in doubleField,
// so the order in which callers try the two does not matter.
int *intField(PlaneInstance &p, uint32_t id) {
  switch (id) {
    case kCtlCastShadow:
      return &p.cast_shadow;
    case kCtlFogFlag:
      return &p.fog_flag;
    case kCtlReflectionSamples:
      return &p.refl_blur_sample;
    case kCtlRefractionSamples:
      return &p.tran_blur_sample;
    case kCtlEnhanceAA:
      return &p.enhance_aa;
    case kCtlShadowCatcher:
      return &p.shadow_catcher;
    default:
      return nullptr;
  }
}

}  // namespace

// The result carries no type, so the caller has to know from the ID whether it points to a double,
// an int or a channel's parameter.
void *panelValue(PlaneInstance &plane, uint32_t id) {
  if (double *d = doubleField(plane, id)) return d;
  if (int *i = intField(plane, id)) return i;
  // The range spans the eleven consecutive channel IDs. For example, 0x800B (transparency) matches
  // neither plain lookup, falls in 0x8005..0x800F and gives the parameter of Kt, while the layout
  // ID 0x8016 falls outside and gives null.
  if (id >= kCtlColor && id <= kCtlBump) {
    SurfaceChannel *channel = channelOf(plane, id);
    return channel ? channel->parameter() : nullptr;
  }
  return nullptr;
}

bool isPanelControl(uint32_t id) {
  // Two ranges, because the layout IDs 0x8015 to 0x8017 lie between them: 0x8014 and 0x8018 are
  // controls, 0x8016 is a tab page. A control numbered after kCtlFadeEnd needs the upper bound
  // moved.
  return (id >= kCtlAltitude && id <= kCtlEnhanceAA) ||
         (id >= kCtlShadowCatcher && id <= kCtlFadeEnd);
}

void storePanelValue(PlaneInstance &plane, uint32_t id, const void *value) {
  // At most one of the two lookups matches, so a single copy is made: eight bytes for a double,
  // four for an integer. `value` must point to that many readable bytes but needs no particular
  // alignment. For other IDs it is not read.
  if (double *d = doubleField(plane, id)) std::memcpy(d, value, sizeof(double));
  if (int *i = intField(plane, id)) std::memcpy(i, value, sizeof(int32_t));
}

}  // namespace horizel

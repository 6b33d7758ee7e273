// The settings of a plane, one row each: the one place a setting is declared. The plane's
// record (plane_instance.h) takes a member from every row, and the setting table
// (setting_table.h) a row from which a new plane's values, the copy of a plane, the options
// panel and the stored form all come. Adding a setting is adding a row here, and its use.
//
// A row is SETTING(member type, member name, columns): the name is also the setting's data
// name on the panel and the key of its record in the stored form, and the member type says
// how it is stored (double: "PDBL", int: "PINT", SurfaceChannel *: a channel, "PVPR"). The
// columns, in this order, each left out where the default below holds:
//   .id       the panel control's ID (never reused: scenes and panels refer to it)
//   .label    the control's label
//   .control  the control type, and .data the data type, as the panel service names them
//   .group    the layout group the control sits in (kSettingGroups)
//   .panel    its place in the panel's control and data lists, from 1
//   .record   its place among the records of the stored form, from 1
//   .min      the panel's lower limit, and .max its upper limit, in stored units (none)
//   .enabledBy the setting whose check box enables this control (always enabled)
//   .initial  a new plane's value; for a channel, each of its components (0)
//   .channel  a channel's host parameter: its name, value type and texture type
//   .pass     a channel's creation pass (1); every channel of a pass is made, then given its
//             initial value, before the next pass
//   .samples  for a blur's samples per side: the setting of that blur and what its rays
//             trace, which the panel tells the host (none)
//   .valueNames for a whole-number setting from 0 to .max: what each value means, which the
//             panel shows in place of the number (none)
// Rows are in the order of the record's members, which is also the order of the members of
// each group on the panel, of the panel's limits, and of the channels' walk through a render.
#pragma once

#include <cstdint>

#include "lwsdk.h"

// clang-format off
#define HORIZEL_PLANE_SETTINGS(SETTING)                                                        \
  /* The plane is y == altitude. */                                                            \
  SETTING(double, altitude, .id = 0x8001, .label = "Altitude:",                                \
          .control = "distance", .data = "distance", .group = 1, .panel = 1, .record = 1)      \
  /* Non-zero: rays from lights are blocked by the plane. */                                   \
  SETTING(int, cast_shadow, .id = 0x8002, .label = "Cast shadow:",                             \
          .control = "iBoolean", .data = "integer", .group = 1, .panel = 2, .record = 2,       \
          .initial = 1)                                                                        \
  SETTING(SurfaceChannel *, color, .id = 0x8005, .label = "Color:",                            \
          .control = "color-env", .data = "color-env", .group = 2, .panel = 5, .record = 10,   \
          .initial = 0.78, .channel = {"Color", LWVP_COLOR, LWVPTX_COLOR})                     \
  SETTING(SurfaceChannel *, Kl, .id = 0x8009, .label = "Luminosity:",                          \
          .control = "percent-env", .data = "percent-env", .group = 2, .panel = 9,             \
          .record = 14, .min = 0,                                                              \
          .channel = {"Luminosity", LWVP_PERCENT, LWVPTX_PERCENT})                             \
  SETTING(SurfaceChannel *, Kd, .id = 0x8006, .label = "Diffuse:",                             \
          .control = "percent-env", .data = "percent-env", .group = 2, .panel = 6,             \
          .record = 11, .min = 0, .initial = 1.0,                                              \
          .channel = {"Diffuse", LWVP_PERCENT, LWVPTX_PERCENT})                                \
  SETTING(SurfaceChannel *, Ks, .id = 0x8007, .label = "Specularity:",                         \
          .control = "percent-env", .data = "percent-env", .group = 3, .panel = 7,             \
          .record = 12, .min = 0,                                                              \
          .channel = {"Specular", LWVP_PERCENT, LWVPTX_PERCENT})                               \
  SETTING(SurfaceChannel *, gloss, .id = 0x8008, .label = "Glossiness:",                       \
          .control = "percent-env", .data = "percent-env", .group = 3, .panel = 8,             \
          .record = 13, .min = 0, .max = 1, .initial = 0.4,                                    \
          .channel = {"Glossiness", LWVP_PERCENT, LWVPTX_PERCENT})                             \
  SETTING(SurfaceChannel *, Kr, .id = 0x800A, .label = "Reflection:",                          \
          .control = "percent-env", .data = "percent-env", .group = 3, .panel = 10,            \
          .record = 15, .min = 0, .max = 1,                                                    \
          .channel = {"Reflectivity", LWVP_PERCENT, LWVPTX_PERCENT})                           \
  SETTING(SurfaceChannel *, Kt, .id = 0x800B, .label = "Transparency:",                        \
          .control = "percent-env", .data = "percent-env", .group = 4, .panel = 11,            \
          .record = 16, .min = 0, .max = 1,                                                    \
          .channel = {"Transparency", LWVP_PERCENT, LWVPTX_PERCENT})                           \
  SETTING(SurfaceChannel *, c_spec, .id = 0x800C, .label = "Color Highlights:",                \
          .control = "percent-env", .data = "percent-env", .group = 6, .panel = 13,            \
          .record = 17, .min = 0, .max = 1,                                                    \
          .channel = {"ColorHighlights", LWVP_PERCENT, LWVPTX_PERCENT})                        \
  SETTING(SurfaceChannel *, c_tran, .id = 0x800D, .label = "Color Filter:",                    \
          .control = "percent-env", .data = "percent-env", .group = 6, .panel = 14,            \
          .record = 18, .min = 0, .max = 1,                                                    \
          .channel = {"ColorFilter", LWVP_PERCENT, LWVPTX_PERCENT})                            \
  SETTING(SurfaceChannel *, eta, .id = 0x800E, .label = "Refraction index:",                   \
          .control = "float-env", .data = "float-env", .group = 4, .panel = 12, .record = 19,  \
          .min = 0, .initial = 1.0, .channel = {"RefractionIndex", LWVP_FLOAT, LWVPTX_NONE})   \
  /* Made after the other channels have their values. */                                      \
  SETTING(SurfaceChannel *, bump, .id = 0x800F, .label = "Bump:",                              \
          .control = "percent-env", .data = "percent-env", .group = 5, .panel = 15,            \
          .record = 20, .initial = 1.0, .channel = {"BumpTex", LWVP_PERCENT, LWVPTX_VECTOR},   \
          .pass = 2)                                                                           \
  /* Non-zero: scene fog applies to the plane, its distances scaled by fog_scale. */           \
  SETTING(int, fog_flag, .id = 0x8003, .label = "Enable fog:",                                 \
          .control = "iBoolean", .data = "integer", .group = 9, .panel = 3, .record = 3,       \
          .initial = 1)                                                                        \
  SETTING(double, fog_scale, .id = 0x8004, .label = "Fog distance scaling:",                   \
          .control = "percent", .data = "percent", .group = 9, .panel = 4, .record = 4,        \
          .min = 0, .enabledBy = "fog_flag", .initial = 1.0)                                   \
  /* 0: one sharp reflection (refraction) ray; otherwise a jittered grid of */                 \
  /* refl_blur_sample (tran_blur_sample) rays a side. */                                       \
  SETTING(double, refl_blur, .id = 0x8010, .label = "Reflection blur:",                        \
          .control = "percent", .data = "percent", .group = 7, .panel = 16, .record = 5,       \
          .min = 0, .max = 1)                                                                  \
  SETTING(double, tran_blur, .id = 0x8011, .label = "Refraction blur:",                        \
          .control = "percent", .data = "percent", .group = 7, .panel = 17, .record = 7,       \
          .min = 0, .max = 1)                                                                  \
  SETTING(int, refl_blur_sample, .id = 0x8012, .label = "Reflection blur sample:",             \
          .control = "integer", .data = "integer", .group = 7, .panel = 18, .record = 6,       \
          .min = 0, .initial = 4, .samples = {"refl_blur", "reflection"})                      \
  SETTING(int, tran_blur_sample, .id = 0x8013, .label = "Refraction blur sample:",             \
          .control = "integer", .data = "integer", .group = 7, .panel = 19, .record = 8,       \
          .min = 0, .initial = 4, .samples = {"tran_blur", "refraction"})                      \
  /* Non-zero: the texture spot size grows at grazing angles. */                               \
  SETTING(int, enhance_aa, .id = 0x8014, .label = "Enhanced TextureAA:",                       \
          .control = "iBoolean", .data = "integer", .group = 8, .panel = 20, .record = 9)      \
  /* Non-zero: only the shadows on the plane show, over what is behind it. */                  \
  SETTING(int, shadow_catcher, .id = 0x8018, .label = "Shadow catcher:",                       \
          .control = "iBoolean", .data = "integer", .group = 10, .panel = 21, .record = 21)    \
  /* Camera rays: the plane fades out between these two distances; off unless the end */      \
  /* lies beyond the start. */                                                                 \
  SETTING(double, fade_start, .id = 0x8019, .label = "Horizon fade start:",                    \
          .control = "distance", .data = "distance", .group = 11, .panel = 22, .record = 22,   \
          .min = 0)                                                                            \
  SETTING(double, fade_end, .id = 0x801A, .label = "Horizon fade end:",                        \
          .control = "distance", .data = "distance", .group = 11, .panel = 23, .record = 23,   \
          .min = 0)                                                                            \
  /* Non-zero: the plane shows the environment's floor, projected from a point */             \
  /* projection_height above the plane, where the panorama was taken, with the scene's */      \
  /* shadows on it. The point is above the camera (projection_centre 0) or above */            \
  /* (projection_x, projection_z) (1). */                                                      \
  SETTING(int, ground_projection, .id = 0x801B, .label = "Ground projection:",                 \
          .control = "iBoolean", .data = "integer", .group = 12, .panel = 24, .record = 24)    \
  SETTING(double, projection_height, .id = 0x801C, .label = "Projection height:",              \
          .control = "distance", .data = "distance", .group = 12, .panel = 25, .record = 25,   \
          .min = 0, .enabledBy = "ground_projection", .initial = 1.5)                          \
  SETTING(int, projection_centre, .id = 0x801D, .label = "Projection centre:",                 \
          .control = "integer", .data = "integer", .group = 12, .panel = 26, .record = 26,     \
          .min = 0, .max = 1, .enabledBy = "ground_projection",                                \
          .valueNames = {"above the camera", "above Projection X, Z"})                         \
  SETTING(double, projection_x, .id = 0x801E, .label = "Projection X:",                        \
          .control = "distance", .data = "distance", .group = 12, .panel = 27, .record = 27,   \
          .enabledBy = "ground_projection")                                                    \
  SETTING(double, projection_z, .id = 0x801F, .label = "Projection Z:",                        \
          .control = "distance", .data = "distance", .group = 12, .panel = 28, .record = 28,   \
          .enabledBy = "ground_projection")
// clang-format on

namespace horizel {

// Blur sample counts above this make a render take very long: 32 already trace 1024 rays at
// every blurred hit.
inline constexpr int kCostlyBlurSamples = 32;

// Layout IDs: the two tab pages and the tab control.
inline constexpr uint32_t kBasicPage = 0x8015;
inline constexpr uint32_t kAdvancedPage = 0x8016;
inline constexpr uint32_t kTabControl = 0x8017;

// The tab pages, in the order of their tabs.
struct SettingPage {
  uint32_t id;
  const char *label;
};
inline constexpr SettingPage kSettingPages[] = {{kBasicPage, "Basic"}, {kAdvancedPage, "Advanced"}};

// The layout groups, in the order the panel lists them, and the page each sits in (0: shown
// outside the tabs). A page lists its groups in this order.
struct SettingGroup {
  uint32_t id;
  uint32_t page;
};
inline constexpr SettingGroup kSettingGroups[] = {
    {1, 0},                // altitude, cast shadow
    {2, kBasicPage},       // colour, luminosity, diffuse
    {3, kBasicPage},       // specularity, glossiness, reflection
    {4, kBasicPage},       // transparency, refraction index
    {5, kBasicPage},       // bump
    {6, kAdvancedPage},    // colour highlights, colour filter
    {7, kAdvancedPage},    // blurs and their samples
    {8, kAdvancedPage},    // enhanced texture antialiasing
    {9, kAdvancedPage},    // fog
    {10, kAdvancedPage},   // shadow catcher
    {11, kAdvancedPage},   // horizon fade
    {12, kAdvancedPage}};  // ground projection

}  // namespace horizel

// The host's handle on a volumetric instance of the built plug-in file: settings through
// the panel, and the module's own data saved and loaded in the text encoding.
#include "host/loader/volumetric_instance.h"

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/output/panel_text.h"
#include "host/scene_file/scene_error.h"

namespace horizel::host {
namespace {

using nlohmann::json;

TEST(VolumetricInstance, SettingsAppliedThroughThePanelSurviveSaveAndLoad) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance a(*module), b(*module);
  EXPECT_EQ(a.describe(), "Vethra's Horizel version 0.35");
  EXPECT_EQ(a.flags(), 7u);
  a.applySettings(json::parse(R"({"altitude": 2.5, "cast_shadow": false, "refl_blur_sample": 9,
                                  "fog_scale": 0.5, "Kr": 0.3, "color": [0.1, 0.2, 0.3]})"),
                  "volumetrics[0].settings");
  Panel *panel = a.panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(*static_cast<double *>(panel->value(0x8001)), 2.5);
  EXPECT_EQ(*static_cast<int32_t *>(panel->value(0x8002)), 0);
  EXPECT_EQ(*static_cast<int32_t *>(panel->value(0x8012)), 9);

  const std::string saved = a.save();
  EXPECT_NE(saved, b.save());
  b.load(saved);
  EXPECT_EQ(b.save(), saved);
  Panel *other = b.panel();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(*static_cast<double *>(other->value(0x8004)), 0.5);
  EXPECT_NE(renderPanelText(*other).find("Reflection:                  30%"), std::string::npos)
      << renderPanelText(*other);
}

TEST(VolumetricInstance, BadSettingsThrowNamingTheKey) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance v(*module);
  const std::pair<const char *, const char *> cases[] = {
      {R"({"altitud": 1})", "s.altitud"},
      {R"({"altitude": [1, 2]})", "s.altitude"},
      {R"({"enhance_aa": 2})", "s.enhance_aa"},
      {R"({"tran_blur_sample": 1e12})", "s.tran_blur_sample"},
      {R"({"Kd": "bright"})", "s.Kd"},
      {R"([1, 2])", "s"},
  };
  for (const auto &[settings, key] : cases) {
    try {
      v.applySettings(json::parse(settings), "s");
      ADD_FAILURE() << settings << " was accepted";
    } catch (const SceneError &e) {
      EXPECT_EQ(e.key().substr(0, std::string(key).size()), key) << settings;
    }
  }
}

}  // namespace
}  // namespace horizel::host

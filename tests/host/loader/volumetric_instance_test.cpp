// The host's handle on a volumetric instance of the built plug-in file: settings through
// the panel, and the module's own data saved and loaded in the text encoding.
#include "host/loader/volumetric_instance.h"

#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "host/host.h"
#include "host/json/scene_error.h"
#include "host/panel/panel_text.h"
#include "host/textures/texture_store.h"

namespace horizel::host {
namespace {

using nlohmann::json;

TEST(VolumetricInstance, SettingsAppliedThroughThePanelSurviveSaveAndLoad) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance a(*module), b(*module);
  EXPECT_EQ(a.describe(), "Vethra's Horizel version 0.35");
  EXPECT_EQ(a.handler().flags(a.handle()), 7u);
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

// A write that fails inside the host while the module saves is reported, not handed back as
// the module's data: the module cannot know, as the write primitives return nothing. Here a
// variant parameter's save runs out of memory as the stream grows.
TEST(VolumetricInstance, ASaveWithAFailedWriteIsReportedNotReturned) {
  Host host;
  static const LWVParmFuncs *real = nullptr;
  static LWVParmFuncs wrapped;
  real = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
  ASSERT_NE(real, nullptr);
  wrapped = *real;
  wrapped.save = [](LWVParmID parm, const LWSaveState *state) -> LWError {
    static const std::string filler(1 << 16, 'x');
    {
      test::AllocationFailure noMemory;
      state->writeStr(state, filler.c_str());
    }
    return real->save(parm, state);
  };
  host.services().add(LWVPARMFUNCS_GLOBAL, &wrapped);
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance v(*module);
  try {
    std::string data = v.save();
    ADD_FAILURE() << "incomplete data returned as saved:\n" << data.substr(0, 200);
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("failed while writing"), std::string::npos) << e.what();
  }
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

// The module keeps values its panel would not offer; the host names each one, whether it came
// from the scene's settings or from saved data, and the cost of extreme blur sample counts.
// Saved data holding a value that settings could not give is refused instead.
TEST(VolumetricInstance, WarnsOncePerSettingOutsideThePanelsLimits) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance a(*module), b(*module);
  Volumetric fromSettings;
  fromSettings.settings = nlohmann::json::parse(R"({"Kr": 1e6, "eta": -1.5, "fog_scale": -1,
      "refl_blur": 0.1, "refl_blur_sample": 1000000, "tran_blur_sample": 1000000, "Kd": 0.5})");
  a.configure(fromSettings, "volumetrics[0]");
  std::vector<VolumetricInstance::Warning> warnings =
      a.settingWarnings(fromSettings, "volumetrics[0]", 0);
  struct Expected {
    const char *key, *words[2];
  };
  const Expected expected[] = {
      {"volumetrics[0].settings.fog_scale", {"-1 is below", "minimum of 0"}},
      {"volumetrics[0].settings.Kr", {"1000000 is above", "maximum of 1"}},
      {"volumetrics[0].settings.eta", {"-1.5 is below", "minimum of 0"}},
      {"volumetrics[0].settings.refl_blur_sample", {"1000000000000 reflection rays", "square"}},
  };
  ASSERT_EQ(warnings.size(), std::size(expected)) << "tran_blur is 0, so its count costs nothing";
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(warnings[i].key, expected[i].key);
    for (const char *word : expected[i].words)
      EXPECT_NE(warnings[i].message.find(word), std::string::npos) << warnings[i].message;
  }

  // The same values as saved data: the same warnings, each under the data.
  Volumetric fromData;
  fromData.dataText = a.save();
  b.configure(fromData, "volumetrics[1]");
  warnings = b.settingWarnings(fromData, "volumetrics[1]", 0);
  ASSERT_EQ(warnings.size(), std::size(expected)) << [&] {
    std::string all;
    for (const auto &w : warnings) all += w.key + ": " + w.message + "\n";
    return all;
  }();
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(warnings[i].key, "volumetrics[1].data");
    std::string name =
        std::string(expected[i].key).substr(std::string("volumetrics[0].settings.").size());
    EXPECT_EQ(warnings[i].message.substr(0, name.size() + 2), name + ": ") << warnings[i].message;
  }

  // With the altitude's bytes damaged into a NaN, a value settings could not give, the data
  // is refused.
  size_t at = fromData.dataText.find("0 0 0 0 0 0 0 0", fromData.dataText.find("\"altitude\""));
  ASSERT_NE(at, std::string::npos) << fromData.dataText;
  fromData.dataText.replace(at, 15, "127 248 0 0 0 0 0 0");
  VolumetricInstance c(*module);
  try {
    c.configure(fromData, "volumetrics[2]");
    ADD_FAILURE() << "a NaN altitude was taken";
  } catch (const SceneError &e) {
    EXPECT_EQ(e.key(), "volumetrics[2].data");
    EXPECT_EQ(std::string(e.what()), "altitude: nan is not a finite number");
  }
}

TEST(VolumetricInstance, SettingsWithinThePanelsLimitsGiveNoWarning) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  VolumetricInstance v(*module);
  Volumetric vol;
  vol.settings = nlohmann::json::parse(R"({"Kr": 1, "eta": 0, "fog_scale": 0, "refl_blur": 1,
                         "refl_blur_sample": 32, "tran_blur_sample": 0, "altitude": -1e9})");
  v.configure(vol, "volumetrics[0]");
  for (const auto &w : v.settingWarnings(vol, "volumetrics[0]", 0))
    ADD_FAILURE() << w.key << ": " << w.message;
}

// Blur sample counts within the panel's limits that a blurred plane makes extreme: none at all
// (no rays, so nothing reflected or refracted) or costly; without blur the count is unused.
TEST(VolumetricInstance, BlurSampleCountsTheBlurMakesExtremeAreWarnedAbout) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  const struct {
    const char *settings, *key, *message;
  } cases[] = {
      {R"({"refl_blur": 0.1, "refl_blur_sample": 0})", "refl_blur_sample",
       "0 samples per side with refl_blur 0.1 trace no reflection rays: the plane shows no "
       "reflection (1 or more gives a blurred one)"},
      {R"({"tran_blur": 0.2, "tran_blur_sample": 0})", "tran_blur_sample",
       "0 samples per side with tran_blur 0.2 trace no refraction rays: the plane shows no "
       "refraction (1 or more gives a blurred one)"},
      {R"({"refl_blur": 0.1, "refl_blur_sample": 33})", "refl_blur_sample",
       "33 samples per side trace 1089 reflection rays at every blurred plane hit (the square of "
       "the count; 32 already trace 1024): the render may take very long"},
      {R"({"refl_blur": 0, "refl_blur_sample": 0, "tran_blur_sample": 1000})", nullptr, nullptr},
  };
  for (const auto &c : cases) {
    VolumetricInstance v(*module);
    Volumetric vol;
    vol.settings = nlohmann::json::parse(c.settings);
    v.configure(vol, "volumetrics[0]");
    const auto warnings = v.settingWarnings(vol, "volumetrics[0]", 0);
    if (!c.key) {
      EXPECT_TRUE(warnings.empty()) << c.settings << ": " << warnings.front().message;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.settings;
    EXPECT_EQ(warnings[0].key, std::string("volumetrics[0].settings.") + c.key);
    EXPECT_EQ(warnings[0].message, c.message);
  }
}

// The module's gradient context holds callbacks into it: the host must have it back before
// the plug-in file can be unloaded.
TEST(VolumetricInstance, TheLastInstanceHandsTheGradientContextBack) {
  Host host;
  auto module = LoadedModule::open(HORIZEL_MODULE_PATH);
  auto a = std::make_unique<VolumetricInstance>(*module);
  auto b = std::make_unique<VolumetricInstance>(*module);
  TextureStore &textures = host.part<TextureStore>();
  EXPECT_EQ(textures.contextCount(), 1u);
  a.reset();
  EXPECT_EQ(textures.contextCount(), 1u) << "the other instance still uses it";
  b.reset();
  EXPECT_EQ(textures.contextCount(), 0u);
}

}  // namespace
}  // namespace horizel::host

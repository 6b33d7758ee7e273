// `horizel panel`: the options panel of the built plug-in file, as the program prints it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "render_support.h"
#include "temporary_folder.h"

namespace horizel {
namespace {

// Runs the panel command on the built module and checks the printed text line by line. A control
// is found by its label, and its value, limits and notes are then looked for within that line. The
// tests go from the default instance to scenes that set values, then feed the printed settings
// back through a second scene, and end with settings that must be refused. Positions matter as
// well as text: tab headings serve as anchors from which the order of controls and blank lines is
// counted.
std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline but keeps an empty line as an empty string, which the checks for
  // blank lines between groups depend on. A newline at the very end adds no extra line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index of the first line starting with `prefix` after leading spaces, or -1.
int find(const std::vector<std::string> &lines, const std::string &prefix) {
  // Blank lines are passed over first, since compare would throw if given npos as its start. The
  // first match wins, and the colon in a label keeps "Reflection:" from matching "Reflection
  // blur:".
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find_first_not_of(' ') != std::string::npos &&
        lines[i].compare(lines[i].find_first_not_of(' '), prefix.size(), prefix) == 0)
      return static_cast<int>(i);
  return -1;
}

class PanelCommand : public test::TemporaryFolderTest {};

TEST_F(PanelCommand, DefaultInstanceShowsTheLayoutWithTabsAndGroups) {
  std::string out;
  ASSERT_EQ(test::runProgram("panel --module " HORIZEL_MODULE_PATH, out), 0) << out;
  auto lines = linesOf(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Vethra's Horizel version 0.35 Options");
  int basic = find(lines, "[Basic]"), advanced = find(lines, "[Advanced]");
  ASSERT_GT(basic, 0);
  ASSERT_GT(advanced, basic);
  // Outside the tabs, before them.
  EXPECT_GT(find(lines, "Altitude:"), 0);
  EXPECT_LT(find(lines, "Altitude:"), basic);
  EXPECT_LT(find(lines, "Cast shadow:"), basic);
  EXPECT_NE(lines[find(lines, "Altitude:")].find("0 m"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Cast shadow:")].find("on"), std::string::npos);
  // Each page's groups in order, a blank line between groups.
  const std::vector<std::vector<std::string>> pages = {
      {"Color:", "Luminosity:", "Diffuse:", "", "Specularity:", "Glossiness:", "Reflection:", "",
       "Transparency:", "Refraction index:", "", "Bump:"},
      {"Color Highlights:", "Color Filter:", "", "Reflection blur:", "Refraction blur:",
       "Reflection blur sample:", "Refraction blur sample:", "", "Enhanced TextureAA:", "",
       "Enable fog:", "Fog distance scaling:", "", "Shadow catcher:", "",
       "Horizon fade start:", "Horizon fade end:"}};
  const int starts[] = {basic, advanced};
  for (size_t p = 0; p < pages.size(); ++p) {
    for (size_t i = 0; i < pages[p].size(); ++i) {
      // The entries follow their tab heading directly: "Diffuse:" is entry 2 of the first page, so
      // it must stand at basic + 3. A control added, removed or moved shifts the entries after it,
      // so the table must change with the panel.
      size_t at = starts[p] + 1 + i;
      ASSERT_LT(at, lines.size()) << p << " " << i;
      // A blank line is compared directly because find never matches one. For the others, find on
      // a list of just this line gives 0 when the label opens it after any indent.
      if (pages[p][i].empty())
        EXPECT_EQ(lines[at], "") << "page " << p << " line " << i;
      else
        EXPECT_EQ(find({lines[at]}, pages[p][i]), 0)
            << "page " << p << " line " << i << ": " << lines[at];
    }
  }
  // Values and limits as the user reads them.
  EXPECT_NE(lines[find(lines, "Color:")].find("0.78 0.78 0.78"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Glossiness:")].find("40%  [min 0%, max 100%]"), std::string::npos);
  // Fog is on by default, so its scaling is enabled.
  EXPECT_EQ(lines[find(lines, "Fog distance scaling:")].find("disabled"), std::string::npos);
  // The compositing options are off, enabled, and the fade's distances not negative.
  EXPECT_NE(lines[find(lines, "Shadow catcher:")].find(" off"), std::string::npos);
  for (const char *label : {"Shadow catcher:", "Horizon fade start:", "Horizon fade end:"})
    EXPECT_EQ(lines[find(lines, label)].find("disabled"), std::string::npos) << label;
  // The bracket closing right after "min 0 m" shows that a lower limit is printed and no upper
  // one.
  for (const char *label : {"Horizon fade start:", "Horizon fade end:"})
    EXPECT_NE(lines[find(lines, label)].find("0 m  [min 0 m]"), std::string::npos)
        << lines[find(lines, label)];
}

TEST_F(PanelCommand, SceneSettingsShowAndFogScalingIsDisabledWhileFogIsOff) {
  std::string scene =
      writeFile("scene.json",
                R"({"volumetrics": [{"server": "Vethra_Horizel", "settings": {"altitude": -1.5,
          "fog_flag": false, "Kr": {"value": 0.3, "envelope": [[0, 0.3], [1, 0.6]]},
          "Kd": {"value": 0.5, "texture": [{"type": "checker"}]},
          "shadow_catcher": true, "fade_start": 20, "fade_end": 65.5}}]})");
  std::string out;
  ASSERT_EQ(test::runProgram("panel " + scene + " --module " HORIZEL_MODULE_PATH, out), 0) << out;
  auto lines = linesOf(out);
  // Checked first because find gives -1 for a missing label, and the result is used as an index
  // next.
  ASSERT_GE(find(lines, "Fog distance scaling:"), 0) << out;
  EXPECT_NE(lines[find(lines, "Fog distance scaling:")].find("(disabled: Enable fog is off)"),
            std::string::npos);
  EXPECT_NE(lines[find(lines, "Altitude:")].find("-1.5 m"), std::string::npos);
  // Kr is shown by its plain value, 0.3 as 30%, with a note that an envelope exists; the
  // envelope's later key of 0.6 does not appear.
  EXPECT_NE(lines[find(lines, "Reflection:")].find("30% (enveloped)"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Diffuse:")].find("50% (textured)"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Shadow catcher:")].find(" on"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Horizon fade start:")].find("20 m"), std::string::npos);
  EXPECT_NE(lines[find(lines, "Horizon fade end:")].find("65.5 m"), std::string::npos);
}

// What follows the label column on a control's line: the value as the user sees it, and
// then, after two spaces or more, the entry a scene file's settings would hold ("Kr": 0.3).
std::string sceneEntry(const std::string &line) {
  // Two spaces and a quote mark where the entry begins. Lines without them, such as headings and
  // blank lines, give an empty string, which callers take as no entry.
  const size_t quote = line.find("  \"");
  if (quote == std::string::npos) return {};
  std::string entry = line.substr(line.find('"', quote));
  // Without such a note find returns npos, and substr then keeps the whole entry. An "(enveloped)"
  // mark does no harm, as it stands before the entry and is already cut off.
  return entry.substr(0, entry.find("  ("));  // without a note that the control is disabled
}

TEST_F(PanelCommand, EachControlShowsItsDataNameAndTheValueAScenePutsThere) {
  // Some controls are set and others, such as glossiness, left at their defaults, as both kinds
  // must print an entry. The third colour component has nine digits to tell the shown value,
  // rounded to 0.333333, from the entry, which keeps them all.
  std::string scene = writeFile("scene.json", R"({"volumetrics": [{"settings": {
      "altitude": -1.5, "Kr": {"value": 0.3, "envelope": [[0, 0.3], [1, 0.6]]},
      "color": [0.1, 0.2, 0.333333333], "refl_blur_sample": 7, "enhance_aa": true,
      "ground_projection": true, "projection_centre": 1}}]})");
  std::string out;
  ASSERT_EQ(test::runProgram("panel " + scene + " --module " HORIZEL_MODULE_PATH, out), 0) << out;
  auto lines = linesOf(out);
  const struct {
    const char *label, *shown, *entry;
  } cases[] = {
      {"Altitude:", "-1.5 m", R"("altitude": -1.5)"},
      {"Cast shadow:", "on", R"("cast_shadow": true)"},
      {"Reflection:", "30% (enveloped)", R"("Kr": 0.3)"},
      {"Glossiness:", "40%", R"("gloss": 0.4)"},
      {"Color:", "0.1 0.2 0.333333", R"("color": [0.1, 0.2, 0.333333333])"},
      {"Reflection blur sample:", "7", R"("refl_blur_sample": 7)"},
      {"Enhanced TextureAA:", "on", R"("enhance_aa": true)"},
      {"Shadow catcher:", "off", R"("shadow_catcher": false)"},
      {"Projection centre:", "above Projection X, Z", R"("projection_centre": 1)"},
  };
  for (const auto &c : cases) {
    const int at = find(lines, c.label);
    ASSERT_GE(at, 0) << c.label << "\n" << out;
    EXPECT_NE(lines[at].find(c.shown), std::string::npos) << lines[at];
    // Compared as a whole, so that stray text after the value fails too.
    EXPECT_EQ(sceneEntry(lines[at]), c.entry) << lines[at];
  }
  // A named value shows no bare number and no limits.
  EXPECT_EQ(lines[find(lines, "Projection centre:")].find("[min"), std::string::npos);

  // Every entry, put into a scene as it stands, is taken and shown the same again.
  std::string settings;
  size_t entries = 0;
  for (const std::string &line : lines)
    if (std::string entry = sceneEntry(line); !entry.empty()) {
      // The counter is still 0 for the first entry, so a comma goes only between entries.
      settings += (entries++ ? ", " : "") + entry;
    }
  // The exact count keeps the round trip from passing on few or no entries. It has to be updated
  // when a control with an entry is added or removed.
  EXPECT_EQ(entries, 28u) << out;
  std::string again =
      writeFile("again.json", R"({"volumetrics": [{"settings": {)" + settings + "}}]}");
  std::string out2;
  ASSERT_EQ(test::runProgram("panel " + again + " --module " HORIZEL_MODULE_PATH, out2), 0) << out2;
  auto lines2 = linesOf(out2);
  // Equal line counts are required before the loop, which indexes both lists with the same i.
  ASSERT_EQ(lines2.size(), lines.size());
  // Only the entries are compared, not whole lines: Kr goes back as a plain 0.3 without its
  // envelope.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(sceneEntry(lines2[i]), sceneEntry(lines[i])) << i;
}

TEST_F(PanelCommand, BadSettingsNameTheKeyAndFail) {
  // In turn: an unknown key, text for a number, a fraction for a whole number, and a number other
  // than 0 or 1 for a switch.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"volumetrics": [{"settings": {"altitud": 1}}]})", "volumetrics[0].settings.altitud"},
      {R"({"volumetrics": [{"settings": {"altitude": "high"}}]})",
       "volumetrics[0].settings.altitude"},
      {R"({"volumetrics": [{"settings": {"refl_blur_sample": 2.5}}]})",
       "volumetrics[0].settings.refl_blur_sample"},
      {R"({"volumetrics": [{"settings": {"cast_shadow": 3}}]})",
       "volumetrics[0].settings.cast_shadow"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string scene = writeFile("bad.json", cases[i].first);
    std::string out;
    EXPECT_EQ(test::runProgram("panel " + scene + " --module " HORIZEL_MODULE_PATH, out), 2) << i;
    // The message must give the full path to the key, with the index of the volumetric, not just
    // the key's name.
    EXPECT_NE(out.find(cases[i].second), std::string::npos) << i << ": " << out;
  }
}

}  // namespace
}  // namespace horizel

// Faults in scene files, as the program reports them: "file:line:column: key: message",
// with one wording for each kind of fault, whichever part of the scene reads the value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "host/json/json_document.h"
#include "host/render/render_session.h"

namespace horizel::host {
namespace {

// What reading `text` as "scene.json" reports, without the file name; "" when it is read.
std::string faultOf(const std::string &text) {
  try {
    RenderSession session(SceneSource::fromText(text, "scene.json", "."), HORIZEL_MODULE_PATH);
  } catch (const SceneFileError &e) {
    std::string message = e.what();
    return message.rfind("scene.json:", 0) == 0 ? message.substr(11) : message;
  }
  return "";
}

std::string repeated(const std::string &piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const char kFogTypes[] = R"("off", "linear", "nonlinear1", "nonlinear2")";

TEST(SceneFileFaults, EachKindOfFaultHasOneWordingAndAPlace) {
  struct Case {
    std::string text, fault;
  };
  const Case cases[] = {
      // Values read by the scene loader.
      {R"({"render": {"time": "noon"}})", "1:13: render.time: expected a number"},
      {R"({"camera": {"fov": 400}})", "1:13: camera.fov: expected a number from 0.1 to 179"},
      {R"({"render": {"width": 2.5}})",
       "1:13: render.width: expected a whole number from 1 to 16384"},
      {R"({"render": {"shadows": "yes"}})", "1:13: render.shadows: expected true or false"},
      {R"({"camera": {"name": 7}})", "1:13: camera.name: expected a string"},
      {R"({"camera": {"position": [1, 2]}})",
       "1:13: camera.position: expected three numbers [x, y, z]"},
      {R"({"camera": {"position": [1, "2", 3]}})", "1:29: camera.position[1]: expected a number"},
      {R"({"backdrop": {"color": [1, 1]}})",
       "1:15: backdrop.color: expected three numbers [r, g, b]"},
      {R"({"objects": [{"shape": "box", "size": "big"}]})",
       "1:31: objects[0].size: expected a number or three numbers [x, y, z]"},
      {R"({"objects": [{"shape": "box", "size": [1, 2]}]})",
       "1:31: objects[0].size: expected a number or three numbers [x, y, z]"},
      {R"({"fog": {"type": 1}})", std::string("1:10: fog.type: expected one of ") + kFogTypes},
      {R"({"fog": {"type": "thick"}})",
       std::string("1:10: fog.type: unknown value \"thick\"; expected one of ") + kFogTypes},
      {R"({"render": 5})", "1:2: render: expected an object"},
      {R"({"radiosity": {"mode": "off", "ray": 4}})",
       R"(1:31: radiosity.ray: unknown key "ray"; expected one of "mode", "rays", "bounces", "volumetrics")"},
      {R"({"radiosity": {"mode": "backdrop", "bounces": 2}})",
       R"(1:36: radiosity.bounces: bounces are for "montecarlo" radiosity)"},
      {R"({"radiosity": {"mode": "montecarlo", "bounces": 9}})",
       "1:38: radiosity.bounces: expected a whole number from 1 to 8"},
      {R"({"radiosity": {"volumetrics": 1}})",
       "1:16: radiosity.volumetrics: expected true or false"},
      {R"({"objects": [{"name": "Ball"}]})", R"(1:14: objects[0]: missing key "shape")"},
      {R"({"camera": {"rotation": [0, 0, 0], "target": [0, 0, 1]}})",
       R"(1:36: camera.target: give either "rotation" or "target", not both)"},
      {R"({"lights": {}})", "1:2: lights: expected a list of lights"},
      {R"({"ambient": {"intensity": {"keys": []}}})",
       "1:28: ambient.intensity.keys: expected a non-empty list of [time, value] keys"},
      {R"({"ambient": {"intensity": {"keys": [[0, 1, 2]]}}})",
       "1:37: ambient.intensity.keys[0]: expected [time, value]"},
      // Channel values and textures.
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"color\": {\"texture\": [\n"
       "  {\"type\": \"checker\", \"blend\": \"add2\"}]}}}]}",
       "2:23: objects[0].surface.color.texture[0].blend: unknown value \"add2\"; expected one of "
       R"("normal", "additive", "add", "subtractive", "subtract", "multiply")"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"diffuse\":\n  {\"valu\": 1}}}]}",
       "2:4: objects[0].surface.diffuse.valu: unknown key \"valu\"; expected one of \"value\", "
       "\"envelope\", \"texture\""},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\n  \"color\": \"red\"}}]}",
       "2:3: objects[0].surface.color: expected a number or three numbers [r, g, b]"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"diffuse\": {\"envelope\": [\n"
       "  [0, 1], [1]]}}}]}",
       "2:11: objects[0].surface.diffuse.envelope[1]: expected [time, value] or "
       "[time, value, shape]"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"color\": {\"texture\": [\n"
       "  {\"type\": \"noise\", \"octaves\": 20}]}}}]}",
       "2:21: objects[0].surface.color.texture[0].octaves: expected a whole number from 1 to 16"},
      // Layer opacities and gradient values are limited as colours are, so that the
      // picture stays finite.
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"color\": {\"texture\": [\n"
       "  {\"type\": \"noise\", \"opacity\": 1e39}]}}}]}",
       "2:21: objects[0].surface.color.texture[0].opacity: expected a number from -1e+06 to "
       "1e+06"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"diffuse\": {\"texture\": [\n"
       "  {\"type\": \"noise\", \"opacity\": -1e300}]}}}]}",
       "2:21: objects[0].surface.diffuse.texture[0].opacity: expected a number from -1e+06 to "
       "1e+06"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"diffuse\": {\"texture\": [\n"
       "  {\"type\": \"gradient\", \"input\": \"Y Coordinate\", \"keys\": [[0, 1e300]]}]}}}]}",
       "2:62: objects[0].surface.diffuse.texture[0].keys[0][1]: expected a number from -1e+06 to "
       "1e+06"},
      // The module's panel settings.
      {"{\"volumetrics\": [\n  {\"settings\": {\"altitud\": 1}}\n]}",
       "2:17: volumetrics[0].settings.altitud: unknown key \"altitud\"; expected one of "
       R"("altitude", "cast_shadow", "fog_flag", "fog_scale", "color", "Kd", "Ks", "gloss", )"
       R"("Kl", "Kr", "Kt", "eta", "c_spec", "c_tran", "bump", "refl_blur", "tran_blur", )"
       R"("refl_blur_sample", "tran_blur_sample", "enhance_aa", "shadow_catcher", "fade_start", )"
       R"("fade_end", "ground_projection", "projection_height", "projection_centre", )"
       R"("projection_x", "projection_z")"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"altitude\": \"high\"}}\n]}",
       "2:17: volumetrics[0].settings.altitude: expected a number"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"refl_blur_sample\": 2.5}}\n]}",
       "2:17: volumetrics[0].settings.refl_blur_sample: expected a whole number from "
       "-2147483648 to 2147483647"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"cast_shadow\": 2}}\n]}",
       "2:17: volumetrics[0].settings.cast_shadow: expected true, false, 1 or 0"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"color\": [1, 2]}}\n]}",
       "2:17: volumetrics[0].settings.color: expected a number or three numbers [r, g, b]"},
      {"{\"volumetrics\": [\n  {\"settings\": [1]}\n]}",
       "2:4: volumetrics[0].settings: expected an object"},
      // Faults in the text itself, placed where the parser found them.
      {R"({"objects": [{"shape": "sphere", "radius": 1e999}]})",
       "1:44: objects[0].radius: number out of range: 1e999"},
      {R"({"camera": {"position": [0, -1e999, 0]}})",
       "1:29: camera.position[1]: number out of range: -1e999"},
      {"{\"render\": {\"width\": 8,\n            \"width\": 9}}",
       R"(2:13: render.width: duplicate key "width": first at 1:13, again at 2:13)"},
      {R"({"x": {"a": 1}, "a": 2, "a": 3})",
       R"(1:25: a: duplicate key "a": first at 1:17, again at 1:25)"},
      {R"({"a": 1, "\u0061": 2})", R"(1:10: a: duplicate key "a": first at 1:2, again at 1:10)"},
      {repeated("{\"a\": ", 65) + "1" + repeated("}", 65),
       "1:385: " + repeated("a.", 63) + "a: nesting deeper than 64 levels"},
      // Where the parser reads the end of a line before it reports the fault.
      {"{\"r\":\n 1e999\n}", "2:2: r: number out of range: 1e999"},
      {"{\"a\": \"x\ny\"}",
       "1:9: not valid JSON (parse error at line 2, column 0: syntax error while parsing value - "
       "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n; "
       "last read: '\"x<U+000A>')"},
      // A byte order mark counts as three bytes of the first line.
      {"\xEF\xBB\xBF{\"render\": 5}", "1:5: render: expected an object"},
      {"{\n  \"render\": {\"width\": 5,}\n}",
       "2:25: not valid JSON (parse error at line 2, column 25: syntax error while parsing "
       "object key - unexpected '}'; expected string literal)"},
      // Keys and values too long to print are cut.
      {"{\"fog\": {\"type\": \"" + repeated("z", 200) + "\"}}",
       "1:10: fog.type: unknown value \"" + repeated("z", 80) + "\u2026\"; expected one of " +
           kFogTypes},
      {"{\"radiosity\": {\"x" + repeated("\u00e9", 50) + "\": 1}}",
       "1:16: radiosity.x" + repeated("\u00e9", 39) + "\u2026: unknown key \"x" +
           repeated("\u00e9", 39) +
           "\u2026\"; expected one of \"mode\", \"rays\", \"bounces\", \"volumetrics\""},
      {"{\"r\": 1" + repeated("0", 400) + "}",
       "1:7: r: number out of range: 1" + repeated("0", 79) + "\u2026"},
      {"{\"a\": \"" + repeated("x", 300),
       "1:308: not valid JSON (parse error at line 1, column 308: syntax error while parsing "
       "value - invalid string: missing closing quote; last read: '\"" +
           repeated("x", 79) + "\u2026')"},
  };
  for (const Case &c : cases) EXPECT_EQ(faultOf(c.text), c.fault) << c.text.substr(0, 200);
}

TEST(SceneFileFaults, DeepNestingAndLargeArraysAreHandled) {
  // Far deeper than the limit: placed at the first bracket past it, without a crash.
  EXPECT_EQ(faultOf(repeated("[", 35000) + repeated("]", 35000)).substr(0, 5), "1:65:");
  std::string deepObjects = repeated("{\"render\":", 100000) + "1" + repeated("}", 100000);
  std::string fault = faultOf(deepObjects);
  EXPECT_EQ(fault.substr(0, 6), "1:641:") << fault.substr(0, 200);
  EXPECT_NE(fault.find("nesting deeper than 64 levels"), std::string::npos);

  // A large flat array is read whole, with the place of its last element, and a fault in
  // it is placed as any other.
  std::string numbers = "[" + repeated("1.5, ", 999999) + "1.5]";
  JsonDocument big = parseJsonText(numbers, "big.json");
  ASSERT_EQ(big.value().size(), 1000000u);
  EXPECT_EQ(big.value().back(), 1.5);
  EXPECT_EQ(big.positionOf("[999999]"), (TextPosition{1, 2 + 5 * 999999}));
  nlohmann::json copy = big.value();
  freeJsonDocument(copy);
  EXPECT_TRUE(copy.is_null());
  EXPECT_EQ(faultOf("{\"camera\": {\"position\": " + numbers + "}}"),
            "1:13: camera.position: expected three numbers [x, y, z]");
}

// The plane's saved data of a scene with `settings`, as --save-scene writes it.
std::string savedData(const std::string &settings) {
  RenderSession session(
      SceneSource::fromText(R"({"volumetrics": [{"settings": )" + settings + "}]}", "s.json", "."),
      HORIZEL_MODULE_PATH);
  return nlohmann::json::parse(session.savedSceneText("saved.json"))["volumetrics"][0]["data"]
      .get<std::string>();
}

// `data` replaced: `text` with `from` (which must be in it) replaced by `to`.
std::string edited(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// `text` with every `from` replaced by `to` (the layers' envelopes are saved twice).
std::string everywhere(std::string text, const std::string &from, const std::string &to) {
  EXPECT_NE(text.find(from), std::string::npos) << from;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What reading a scene whose plane has `data` reports; "" when it is read.
std::string dataFault(const std::string &data) {
  return faultOf("{\"volumetrics\": [\n  {\"data\": " + nlohmann::json(data).dump() + "}\n]}");
}

// The module's load takes what it can and says nothing of the rest: the host refuses a
// stream it did not read whole, placing the fault in the stream.
TEST(SceneFileFaults, SavedDataThatCannotBeReadWholeIsRefused) {
  const std::string data = savedData(R"({"Kd": 0.5})");
  ASSERT_EQ(dataFault(data), "");
  const size_t lines = size_t(std::count(data.begin(), data.end(), '\n'));
  const std::string at = "2:4: volumetrics[0].data: the saved data cannot be read: line ";
  // Cut after the fifth closed parameter: the library block is left open.
  size_t fifth = 0;
  for (int i = 0; i < 5; ++i) fifth = data.find("\n  }\n", fifth) + 5;
  // Cut in the middle of a line, inside a value or a name.
  size_t half = data.size() / 2;
  while (std::string_view(" \n\"{}").find(data[half - 1]) != std::string_view::npos) ++half;
  const size_t halfLine = size_t(std::count(data.begin(), data.begin() + long(half), '\n')) + 1;
  struct Case {
    std::string data, fault;
  };
  const Case cases[] = {
      {"garbage", at + "1 of the data: \"garbage\" is cut short (the data ends without a line "
                       "break)"},
      {"garbage\n", at + "1 of the data: expected a 32-bit whole number, found \"garbage\""},
      {data.substr(0, fifth),
       at + "2 of the data: block PluginDataLib is not closed (the data is cut short)"},
      {data.substr(0, half), at + std::to_string(halfLine) + " of the data: "},
      // The count of records (line 3), one for each setting.
      {edited(data, "\n  28\n", "\n  2147483647\n"),
       at + std::to_string(lines) +
           " of the data: expected block PluginDataParam, found the end of block PluginDataLib"},
      {edited(data, "\n  28\n", "\n  -1\n"),
       at + "4 of the data: block PluginDataParam in block PluginDataLib left unread"},
      {edited(data, "\n  28\n", "\n  \"28\"\n"),
       at + "3 of the data: expected a 32-bit whole number, found text \"28\""},
      {edited(data, "    1346650700\n", "    \"1346650700\"\n"),
       at + "6 of the data: expected an unsigned 32-bit whole number, found text \"1346650700\""},
      {edited(data, "\"0.5\"", "0.5"), at},
      {edited(data, "256\n", "257\n"), at + "2 of the data: block PluginDataLib left unread"},
      {data + "5\n", at + std::to_string(lines + 1) + " of the data: \"5\" left unread"},
      {edited(data, "\n}\n", "\n}\n}\n"),
       at + std::to_string(lines + 1) + " of the data: \"}\" closes no block"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string fault = dataFault(cases[i].data);
    EXPECT_EQ(fault.substr(0, cases[i].fault.size()), cases[i].fault) << "case " << i;
  }
}

// The line of `text` on which `needle` (which must be in it) starts, from 1.
size_t lineOf(const std::string &text, const std::string &needle) {
  const size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  return at == std::string::npos
             ? 0
             : size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

// Values the module's reader passes over are refused as well, naming the first of them: the
// rest of a line after the values read from it (each write is a line of its own, so the
// reader took fewer values than were written there), and values between what it reads and
// the next block it finds.
TEST(SceneFileFaults, SavedDataWithValuesNothingReadsIsRefused) {
  const std::string data = savedData(R"({"Kd": 0.5})");
  ASSERT_EQ(dataFault(data), "");
  const std::string at = "2:4: volumetrics[0].data: the saved data cannot be read: line ";
  const std::string shadow = "\"cast_shadow\"\n    1346981460\n    1\n";
  const std::string altitude = "\"altitude\"\n    1346650700\n    0 0 0 0 0 0 0 0\n";
  const std::string record = "  { PluginDataParam\n    \"fog_flag\"";
  const size_t shadowValue = lineOf(data, shadow) + 2, altitudeValue = lineOf(data, altitude) + 2;
  const size_t second = lineOf(data, record);
  struct Case {
    std::string data, fault;
  };
  const Case cases[] = {
      // A check box's line with more than its value.
      {edited(data, shadow, "\"cast_shadow\"\n    1346981460\n    1 garbage\n"),
       at + std::to_string(shadowValue) +
           " of the data: \"garbage\" in block PluginDataParam left unread"},
      {edited(data, shadow, "\"cast_shadow\"\n    1346981460\n    1 0\n"),
       at + std::to_string(shadowValue) +
           " of the data: \"0\" in block PluginDataParam left unread"},
      // A double's line of nine bytes.
      {edited(data, altitude, "\"altitude\"\n    1346650700\n    0 0 0 0 0 0 0 0 0\n"),
       at + std::to_string(altitudeValue) +
           " of the data: \"0\" in block PluginDataParam left unread"},
      // A line nothing reads: after the count of records, between records, before the first
      // value of the stream's block.
      {edited(data, "\n  28\n", "\n  28\n  5\n"),
       at + "4 of the data: \"5\" in block PluginDataLib left unread"},
      {edited(data, "\n  28\n", "\n  28 5\n"),
       at + "3 of the data: \"5\" in block PluginDataLib left unread"},
      {edited(data, record, "  \"stray\"\n" + record),
       at + std::to_string(second) +
           " of the data: text \"stray\" in block PluginDataLib left unread"},
      {edited(data, "256\n", "256\n7\n"), at + "2 of the data: \"7\" left unread"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(dataFault(cases[i].data), cases[i].fault) << "case " << i;
}

// Values that `settings` would refuse (not finite, or beyond the range of surface values)
// are refused in saved data too, naming the setting; values `settings` takes with a
// warning keep their warning.
TEST(SceneFileFaults, SavedDataHasTheLimitsOfSettings) {
  const std::string data = savedData(
      R"({"Kd": 0.5, "color": {"value": [0.2, 0.3, 0.4],
          "texture": [{"type": "checker", "opacity": 0.25}]}})");
  const std::string at = "2:4: volumetrics[0].data: ";
  struct Case {
    std::string data, fault;
  };
  const Case cases[] = {
      {edited(data, "\"0.5\"", "\"1e300\""),
       at + "Kd: 1e+300 is not a number from -1e+06 to 1e+06 (the range of a scene's values)"},
      {edited(data, "\"0.5\"", "\"nan\""), at + "Kd: nan is not a finite number"},
      {edited(data, "\"0.3\"", "\"-inf\""), at + "color: -inf is not a finite number"},
      {everywhere(data, "\"0.25\"", "\"1e39\""),
       at + "color: texture layer 1 opacity key 1 value: 1e+39 is not a number from -1e+06 to "
            "1e+06 (the range of a scene's values)"},
      {edited(data, "\"altitude\"\n    1346650700\n    0 0 0 0 0 0 0 0",
              "\"altitude\"\n    1346650700\n    127 248 0 0 0 0 0 1"),
       at + "altitude: nan is not a finite number"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(dataFault(cases[i].data), cases[i].fault) << "case " << i;
  // Within the limits: read, with the panel's warning where the panel would not allow it.
  std::string kd = edited(data, "\"0.5\"", "\"-1\"");
  EXPECT_EQ(dataFault(kd), "");
  RenderSession session(
      SceneSource::fromText("{\"volumetrics\": [{\"data\": " + nlohmann::json(kd).dump() + "}]}",
                            "scene.json", "."),
      HORIZEL_MODULE_PATH);
  ASSERT_EQ(session.warnings().size(), 1u);
  EXPECT_NE(session.warnings()[0].find("volumetrics[0].data: warning: Kd: -1 is below the "
                                       "panel's minimum of 0"),
            std::string::npos)
      << session.warnings()[0];
}

TEST(SceneFileFaults, NestingUpToTheLimitIsRead) {
  JsonDocument document =
      parseJsonText(repeated("[", kMaxJsonDepth) + repeated("]", kMaxJsonDepth), "deep.json");
  size_t depth = 1;
  for (const nlohmann::json *j = &document.value(); !j->empty(); j = &j->front()) ++depth;
  EXPECT_EQ(depth, kMaxJsonDepth);
}

}  // namespace
}  // namespace horizel::host

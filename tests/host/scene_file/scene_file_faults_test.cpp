// Faults in scene files, as the program reports them: "file:line:column: key: message",
// with one wording for each kind of fault, whichever part of the scene reads the value.
#include <gtest/gtest.h>

#include <string>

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
      {R"({"fog": {"type": 1}})", std::string("1:10: fog.type: expected one of ") + kFogTypes},
      {R"({"fog": {"type": "thick"}})",
       std::string("1:10: fog.type: unknown value \"thick\"; expected one of ") + kFogTypes},
      {R"({"render": 5})", "1:2: render: expected an object"},
      {R"({"radiosity": {"mode": "off", "ray": 4}})",
       R"(1:31: radiosity.ray: unknown key "ray"; expected one of "mode", "rays")"},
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
      // The module's panel settings.
      {"{\"volumetrics\": [\n  {\"settings\": {\"altitud\": 1}}\n]}",
       "2:17: volumetrics[0].settings.altitud: unknown key \"altitud\"; expected one of "
       R"("altitude", "cast_shadow", "fog_flag", "fog_scale", "color", "Kd", "Ks", "gloss", )"
       R"("Kl", "Kr", "Kt", "eta", "c_spec", "c_tran", "bump", "refl_blur", "tran_blur", )"
       R"("refl_blur_sample", "tran_blur_sample", "enhance_aa", "shadow_catcher", "fade_start", )"
       R"("fade_end")"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"altitude\": \"high\"}}\n]}",
       "2:17: volumetrics[0].settings.altitude: expected a number"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"refl_blur_sample\": 2.5}}\n]}",
       "2:17: volumetrics[0].settings.refl_blur_sample: expected a whole number from "
       "-2147483648 to 2147483647"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"cast_shadow\": 2}}\n]}",
       "2:17: volumetrics[0].settings.cast_shadow: expected true or false"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"color\": [1, 2]}}\n]}",
       "2:17: volumetrics[0].settings.color: expected three numbers [r, g, b]"},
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
           repeated("\u00e9", 39) + "\u2026\"; expected one of \"mode\", \"rays\""},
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

TEST(SceneFileFaults, NestingUpToTheLimitIsRead) {
  JsonDocument document =
      parseJsonText(repeated("[", kMaxJsonDepth) + repeated("]", kMaxJsonDepth), "deep.json");
  size_t depth = 1;
  for (const nlohmann::json *j = &document.value(); !j->empty(); j = &j->front()) ++depth;
  EXPECT_EQ(depth, kMaxJsonDepth);
}

}  // namespace
}  // namespace horizel::host

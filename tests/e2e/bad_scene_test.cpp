// `horizel render` on faulty scene files: the message names the file, line, column and key,
// the exit status is 2, and no picture is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/render/render_session.h"
#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class BadScene : public TemporaryFolderTest {};

// Each fault is read in-process, as the program reads it (starting the program is slow
// on a loaded machine); one fault goes through the program below.
TEST(BadSceneFile, NamesFileLineColumnAndKey) {
  struct Case {
    const char *text;
    const char *position;  // "line:column"
    const char *key;       // "" when the fault is in the JSON itself
  };
  const Case cases[] = {
      {"{\"render\": {\"width\": \"wide\"}}", ":1:13:", "render.width"},
      {"{\n  \"objects\": [\n    {\"shape\": \"cube\"}\n  ]\n}", ":3:6:", "objects[0].shape"},
      {"{\n  \"lights\": [{\"type\": \"point\", \"colour\": [1, 1, 1]}]\n}",
       ":2:32:", "lights[0].colour"},
      {"{\n  \"render\": {\"width\": 5,}\n}", ":2:", ""},
      {"{\"camera\": {\"fov\": 400}}", ":1:13:", "camera.fov"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"surface\": {\"color\": [1, 1]}}]}",
       ":1:46:", "objects[0].surface.color"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"Kr\": \"shiny\"}}\n]}",
       ":2:17:", "volumetrics[0].settings.Kr"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"height\": 3}}\n]}",
       ":2:17:", "volumetrics[0].settings.height"},
      {"{\"objects\": [{\"shape\": \"sphere\", \"radius\": 1e999}]}",
       ":1:44:", "objects[0].radius"},
      {"{\"fog\": {},\n \"fog\": {}}", ":2:2:", "fog"},
      {"{\"render\": {\"alpha\": \"yes\"}}", ":1:13:", "render.alpha"},
      {"{\"backdrop\": {\"image\": \"no_such_plate.png\"}}", ":1:15:", "backdrop.image"},
      {"{\"volumetrics\": [\n  {\"settings\": {\"shadow_catcher\": 2}}\n]}",
       ":2:17:", "volumetrics[0].settings.shadow_catcher"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    try {
      host::RenderSession session(host::SceneSource::fromText(cases[i].text, "scene.json", "."),
                                  HORIZEL_MODULE_PATH);
      ADD_FAILURE() << "case " << i << ": the scene was accepted";
    } catch (const host::SceneFileError &e) {
      std::string message = e.what();
      EXPECT_EQ(message.rfind(std::string("scene.json") + cases[i].position, 0), 0u)
          << "case " << i << ": " << message;
      EXPECT_EQ(e.key(), cases[i].key) << "case " << i << ": " << message;
    }
  }
}

TEST_F(BadScene, ExitsWithTwoAndWritesNoPicture) {
  fs::path scene = dir_ / "scene.json";
  fs::path picture = dir_ / "picture.png";
  std::ofstream(scene) << "{\n  \"objects\": [\n    {\"shape\": \"cube\"}\n  ]\n}";
  std::string output;
  int status = runProgram("render " + scene.string() + " -o " + picture.string(), output);
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find(scene.string() + ":3:6: objects[0].shape"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(picture));
  // Nothing is left behind either (no temporary files).
  size_t files = 0;
  for (auto &entry : fs::directory_iterator(dir_)) files += entry.path() != scene;
  EXPECT_EQ(files, 0u);
}

// Saved data the module could not read whole used to leave the plane at its defaults with
// exit status 0: `render` and `panel` refuse it, naming the scene file and the line of the data.
TEST_F(BadScene, SavedDataNotReadWholeIsRefused) {
  fs::path scene = dir_ / "scene.json";
  fs::path picture = dir_ / "picture.png";
  std::ofstream(scene) << "{\"render\": {\"width\": 8, \"height\": 4},\n \"volumetrics\": [\n"
                          "  {\"data\": \"256\\n{ PluginDataLib\\n  many\\n}\\n\"}]}";
  const std::string says = scene.string() +
                           ":3:4: volumetrics[0].data: the saved data cannot be read: line 3 of "
                           "the data: expected a 32-bit whole number, found \"many\"\n";
  for (const std::string &command :
       {"render -q -o " + picture.string() + " ", std::string("panel ")}) {
    std::string output;
    EXPECT_EQ(runProgram(command + scene.string() + " --module " HORIZEL_MODULE_PATH, output), 2)
        << command;
    EXPECT_EQ(output, "horizel: " + says) << command;
  }
  EXPECT_FALSE(fs::exists(picture));
}

TEST_F(BadScene, UnknownPictureFormatIsRefused) {
  std::string output;
  fs::path picture = dir_ / "picture.bmp";
  EXPECT_EQ(runProgram("render -o " + picture.string() + " --width 8 --height 8", output), 2)
      << output;
  EXPECT_FALSE(fs::exists(picture));
}

}  // namespace
}  // namespace horizel::test

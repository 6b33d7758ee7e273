// `horizel render` under a farm job's memory limit: memory running out while the scene's
// panorama, a texture or an OBJ file loads is a failure while running (exit status 1, which a
// farm retries), not bad input, and leaves no picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "sanitizers.h"
#include "shell_command.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class ResourceLimits : public TemporaryFolderTest {};

// An 8192 x 4096 panorama (a few hundred kilobytes compressed, 400 MB as floats, more for
// its filtered levels) under address-space limits that run out while it is read or while
// its levels are built.
TEST_F(ResourceLimits, MemoryRunningOutWhileAPanoramaLoadsFailsTheRender) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the cap";
  writeTestExr(at("sky.exr"), 8192, 4096,
               {{"R", {0.5f}, true}, {"G", {0.6f}, true}, {"B", {0.7f}, true}});
  writeFile("scene.json", R"({"environment": {"file": "sky.exr"}})");
  const std::string picture = at("out.png");
  for (const char *kilobytes : {"400000", "600000", "1000000"}) {
    std::string output;
    const int status =
        runShell(std::string("ulimit -v ") + kilobytes + "; exec " +
                     HORIZEL_PROGRAM_PATH " render " + at("scene.json") +
                     " --width 32 --height 16 --samples 1 --threads 1 -q -o " + picture + " 2>&1",
                 output);
    const std::string what = std::string("ulimit -v ") + kilobytes;
    ASSERT_NE(status, -1) << what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << what << ": " << output;
    EXPECT_EQ(output.rfind("horizel: " + at("scene.json"), 0), 0u) << what << ": " << output;
    EXPECT_NE(output.find("not enough memory"), std::string::npos) << what << ": " << output;
    EXPECT_FALSE(fs::exists(picture)) << what;
  }
}

// A texture (an 8192 x 4096 EXR, 400 MB as floats) and an OBJ file of three million
// vertices (62 MB of text, several times that once read) under address-space limits that run
// out while they are read: exit status 1 as for the panorama, naming the file.
TEST_F(ResourceLimits, MemoryRunningOutWhileATextureOrAnObjFileLoadsFailsTheRender) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the cap";
  writeTestExr(at("big.exr"), 8192, 4096,
               {{"R", {0.5f}, true}, {"G", {0.6f}, true}, {"B", {0.7f}, true}});
  writeFile("texture.json", R"({"images": [{"name": "T", "file": "big.exr"}],
    "volumetrics": [{"server": "Vethra_Horizel", "settings": {"color": {"value": [1, 1, 1],
      "texture": [{"type": "image", "image": "T", "size": 4, "axis": "y"}]}}}]})");
  {
    std::string obj;
    constexpr int kVertices = 3000000;
    for (int i = 0; i < kVertices; ++i)
      obj += "v " + std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " 0\n";
    for (int i = 1; i + 2 < kVertices; i += 3)
      obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) +
             "\n";
    writeFile("big.obj", obj);
  }
  writeFile("mesh.json", R"({"objects": [{"shape": "mesh", "file": "big.obj"}]})");
  struct Case {
    const char *scene, *kilobytes, *message;
  };
  const Case cases[] = {
      {"texture.json", "300000", "not enough memory to read image"},
      {"texture.json", "400000", "not enough memory to read image"},
      {"mesh.json", "250000", "not enough memory to read the OBJ file"},
      {"mesh.json", "300000", "not enough memory to read the OBJ file"},
  };
  const std::string picture = at("out.png");
  for (const Case &c : cases) {
    std::string output;
    const int status =
        runShell(std::string("ulimit -v ") + c.kilobytes + "; exec " +
                     HORIZEL_PROGRAM_PATH " render " + at(c.scene) +
                     " --width 32 --height 16 --samples 1 --threads 1 -q -o " + picture + " 2>&1",
                 output);
    const std::string what = std::string(c.scene) + ", ulimit -v " + c.kilobytes;
    ASSERT_NE(status, -1) << what;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << what << ": " << output;
    EXPECT_EQ(output.rfind("horizel: " + at(c.scene), 0), 0u) << what << ": " << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << what << ": " << output;
    EXPECT_FALSE(fs::exists(picture)) << what;
  }
}

}  // namespace
}  // namespace horizel::test

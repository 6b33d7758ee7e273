// `horizel render` under a farm job's limits: memory running out while the scene's panorama,
// a texture or an OBJ file loads, and processes or threads that cannot be started under a
// process limit, are failures while running (exit status 1, which a farm retries), not bad
// input, never an abort, and leave no picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A command that runs `command` through bash (whose `ulimit` knows -u) as `nobody` when the
// test runs as root, whom a process limit does not bind.
std::string asUnprivileged(const std::string &command) {
  const std::string quoted = "'" + command + "'";
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups bash -c " + quoted
                          : "bash -c " + quoted;
}

// Under a process limit (`ulimit -u`, a container's or farm job's pids limit) a render either
// finishes or fails with exit status 1 and a message, whatever the limit, the number of
// render threads and the kind of output: never an abort inside a library's threads (the
// geometry library's task scheduler, the image library as it loads). The limit counts every
// process and thread of the user, so which of the two a limit gives depends on what else the
// user runs; with no process to spare the image reader cannot start, and says so.
TEST_F(ResourceLimits, AProcessLimitEndsInARenderOrExitStatusOne) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime starts a process of its own at exit (the leak "
                    "checker's), which the limit refuses";
  fs::permissions(dir_, fs::perms::all);
  writeNoiseJpeg(at("noise.jpg"));
  writeFile("sky.hdr", std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n") +
                           "\x80\x80\x80\x80\x80\x80\x80\x80");
  for (const char *name : {"noise.jpg", "sky.hdr"}) fs::permissions(at(name), fs::perms::all);
  const std::string images = writeFile("images.json", R"({
    "environment": {"file": "sky.hdr"},
    "images": [{"name": "N", "file": "noise.jpg"}],
    "volumetrics": [{"server": "Vethra_Horizel", "settings": {"color": {"value": [1, 1, 1],
      "texture": [{"type": "image", "image": "N", "size": 4, "axis": "y"}]}}}]})");
  fs::permissions(images, fs::perms::all);
  const std::string scenes[] = {"", images};
  for (const std::string &scene : scenes)
    for (const char *threads : {"1", "16"})
      for (const char *format : {"png", "exr"})
        for (const char *limit : {"0", "1", "2", "3", "4", "6", "8", "12", "16"}) {
          const std::string picture = at(std::string("out.") + format);
          fs::remove(picture);
          const std::string what = "ulimit -u " + std::string(limit) + ", --threads " + threads +
                                   ", " + (scene.empty() ? "the built-in scene" : "images") +
                                   " to ." + format;
          std::string output;
          const int status =
              runShell(asUnprivileged("ulimit -u " + std::string(limit) + "; exec " +
                                      HORIZEL_PROGRAM_PATH " render " + scene +
                                      " --width 64 --height 32 --samples 1 --threads " + threads +
                                      " -q -o " + picture + " 2>&1"),
                       output);
          ASSERT_NE(status, -1) << what;
          ASSERT_TRUE(WIFEXITED(status)) << what << ": " << status << ": " << output;
          const int exit = WEXITSTATUS(status);
          EXPECT_TRUE(exit == 0 || exit == 1) << what << ": " << exit << ": " << output;
          if (exit == 0) {
            EXPECT_TRUE(fs::exists(picture)) << what;
            continue;
          }
          EXPECT_EQ(output.rfind("horizel: ", 0), 0u) << what << ": " << output;
          EXPECT_EQ(output.find("terminate called"), std::string::npos) << what << ": " << output;
          EXPECT_FALSE(fs::exists(picture)) << what;
          if (!scene.empty() && std::string(limit) == "0") {
            EXPECT_NE(output.find("cannot start the image reader: Resource temporarily "
                                  "unavailable"),
                      std::string::npos)
                << what << ": " << output;
          }
        }
}

}  // namespace
}  // namespace horizel::test

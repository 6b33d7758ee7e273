// Where `horizel render` and `merge` write: every frame of a range to its own file, whatever
// the run of '#'; never through a link planted at a temporary name; never over an input or
// another output; and --skip-existing skips only finished pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;

class OutputFiles : public TemporaryFolderTest {
 protected:
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto &e : fs::directory_iterator(dir_)) found.insert(e.path().filename().string());
    return found;
  }
  // A piece of a 6x4 frame: rows y0 to y0 + 2 of frame `frame`.
  void writePiece(const std::string &name, int y0, int frame) const {
    host::Picture piece(6, 2);
    piece.frameWidth = 6;
    piece.frameHeight = 4;
    piece.originY = y0;
    piece.frame = frame;
    piece.set(1, 1, host::Vec3{0.25, 0.5, y0 / 4.0});
    host::writePicture(piece, at(name));
  }
};

// A run of '#' longer than any frame number is padded, never cut: each frame its own file.
TEST_F(OutputFiles, LongRunsOfHashesKeepEveryFramesNumber) {
  const std::string hashes(32, '#');
  std::string output;
  ASSERT_EQ(
      runProgram("render --width 4 --height 3 -q --frames 7-9 -o " + at("f_" + hashes + ".png"),
                 output),
      0)
      << output;
  writePiece("top.exr", 0, 42);
  writePiece("bottom.exr", 2, 42);
  ASSERT_EQ(runProgram("merge " + at("top.exr") + " " + at("bottom.exr") + " -q -o " +
                           at("m_" + std::string(40, '#') + ".exr"),
                       output),
            0)
      << output;
  const std::string zeros(31, '0');
  EXPECT_EQ(names(), (std::set<std::string>{"f_" + zeros + "7.png", "f_" + zeros + "8.png",
                                            "f_" + zeros + "9.png", "top.exr", "bottom.exr",
                                            "m_" + std::string(38, '0') + "42.exr"}));
}

// Someone who may write in the output's folder plants links at the temporary names a writer
// could be expected to use ("OUT.tmp<pid>" for the next process numbers), to a file of the
// user's and to names that do not exist yet. Pictures of each format, pieces, merged frames
// and saved scenes are written, and neither a link's file changes nor is a file made through
// a link. A link in the place of the saved scene is replaced, not written through.
TEST_F(OutputFiles, NoWriteFollowsALinkPlantedAtATemporaryName) {
  const fs::path victim = dir_ / "victim", ghosts = dir_ / "ghosts";
  std::ofstream(victim) << "precious";
  fs::create_directories(ghosts);
  const std::vector<std::string> outputs = {"out.png",   "out.exr",    "out.pfm",
                                            "piece.exr", "merged.png", "saved.json"};
  int lastPid = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> lastPid;
  ASSERT_GT(lastPid, 0);
  for (const std::string &name : outputs)
    for (int pid = lastPid + 1; pid <= lastPid + 2000; ++pid) {
      const fs::path link = dir_ / (name + ".tmp" + std::to_string(pid));
      if (pid % 2)
        fs::create_symlink(victim, link);
      else
        fs::create_symlink(ghosts / (name + std::to_string(pid)), link);
    }
  fs::create_symlink(victim, dir_ / "saved.json");
  writePiece("top.exr", 0, 3);
  writePiece("bottom.exr", 2, 3);

  const std::string small = "render -q --width 6 --height 4 ";
  for (const std::string &arguments :
       {small + "-o " + at("out.png"), small + "-o " + at("out.exr"), small + "-o " + at("out.pfm"),
        small + "--tile 1/2 -o " + at("piece.exr"),
        small + "-o " + at("out.png") + " --save-scene " + at("saved.json"),
        "merge -q " + at("top.exr") + " " + at("bottom.exr") + " -o " + at("merged.png")}) {
    std::string output;
    EXPECT_EQ(runProgram(arguments, output), 0) << arguments << "\n" << output;
    EXPECT_EQ(fileBytes(victim), "precious") << arguments;
    EXPECT_TRUE(fs::is_empty(ghosts)) << arguments;
  }
  for (const std::string &name : outputs)
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / name))) << name;
  EXPECT_NO_THROW(host::readPicture(at("merged.png")));
  EXPECT_NE(fileBytes(dir_ / "saved.json").find("\"volumetrics\""), std::string::npos);
}

// An output that is the same file as something the command reads, or as another output, is
// refused before any work (exit status 2), whatever name reaches it: the same name, a link,
// or a numbered frame. Inputs stay as they were and nothing is written.
TEST_F(OutputFiles, OutputsThatAreInputsOrOtherOutputsAreRefused) {
  host::Picture small(2, 2);
  small.set(0, 0, host::Vec3{1, 0.5, 0.25});
  host::writePicture(small, at("texture.png"));
  host::writePicture(small, at("plate.exr"));
  host::writePicture(host::Picture(4, 2), at("sky.pfm"));  // a panorama: twice as wide as high
  std::ofstream(dir_ / "tri.pfm") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // A scene file may have any name: one named like a picture.
  std::ofstream(dir_ / "scene.png") << R"({"render": {"width": 6, "height": 4},
    "images": [{"name": "t", "file": "texture.png"}],
    "backdrop": {"image": "plate.exr"},
    "environment": {"file": "sky.pfm"},
    "objects": [{"shape": "mesh", "file": "tri.pfm"}],
    "volumetrics": [{"settings": {"color": {"value": [1, 1, 1],
                     "texture": [{"type": "image", "image": "t"}]}}}]})";
  fs::copy_file(dir_ / "scene.png", dir_ / "n_2.png");
  fs::create_symlink(dir_ / "scene.png", dir_ / "link.png");
  fs::create_symlink(dir_ / "g_2.png", dir_ / "g_1.png");
  std::ofstream(dir_ / "g_2.png") << "an earlier frame 2";
  writePiece("top_5.exr", 0, 5);
  writePiece("bottom_5.exr", 2, 5);
  std::map<std::string, std::string> before;
  for (const std::string &name : names()) before[name] = fileBytes(dir_ / name);

  const std::string scene = at("scene.png"), render = "render -q " + scene + " -o ";
  const struct {
    std::string arguments, message;
  } cases[] = {
      {render + scene, scene + ": is the same file as the scene file " + scene},
      {render + at("link.png"), at("link.png") + ": is the same file as the scene file " + scene},
      {render + at("texture.png"), at("texture.png") + ": is the same file as the image file "},
      {render + at("plate.exr"), at("plate.exr") + ": is the same file as the backdrop image "},
      {render + at("tri.pfm"), at("tri.pfm") + ": is the same file as the OBJ file "},
      {render + at("sky.pfm"), at("sky.pfm") + ": is the same file as the environment panorama "},
      // A picture --skip-existing would leave is still no input, even when nothing is left
      // to render.
      {render + at("sky.pfm") + " --skip-existing",
       at("sky.pfm") + ": is the same file as the environment panorama "},
      {render + at("plate.exr") + " --skip-existing",
       at("plate.exr") + ": is the same file as the backdrop image "},
      {render + at("g_#.png") + " --frames 1-2 --skip-existing",
       at("g_2.png") + ": is the same file as the picture of frame 1 (" + at("g_1.png") + ")"},
      {render + at("out.png") + " --save-scene " + at("out.png"),
       at("out.png") + ": is the same file as the picture " + at("out.png")},
      {render + at("out.png") + " --save-scene " + scene,
       scene + ": is the same file as the scene file " + scene},
      {render + at("f_#.png") + " --frames 1-3 --save-scene " + at("f_2.png"),
       at("f_2.png") + ": is the same file as the picture of frame 2 (" + at("f_2.png") + ")"},
      {"render -q " + at("n_2.png") + " --frames 1-3 -o " + at("n_#.png"),
       at("n_2.png") + ": is the same file as the scene file " + at("n_2.png")},
      {render + at("g_#.png") + " --frames 1-2",
       at("g_2.png") + ": is the same file as the picture of frame 1 (" + at("g_1.png") + ")"},
      {"merge -q " + at("top_5.exr") + " " + at("bottom_5.exr") + " -o " + at("bottom_5.exr"),
       at("bottom_5.exr") + ": is the same file as the piece " + at("bottom_5.exr")},
      {"merge -q " + at("top_5.exr") + " " + at("bottom_5.exr") + " -o " + at("top_#.exr"),
       at("top_5.exr") + ": is the same file as the piece " + at("top_5.exr")},
  };
  for (const auto &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(c.arguments, output), 2) << c.arguments << "\n" << output;
    EXPECT_EQ(output.rfind("horizel: " + c.message, 0), 0u) << c.arguments << "\n" << output;
    std::map<std::string, std::string> after;
    for (const std::string &name : names()) after[name] = fileBytes(dir_ / name);
    EXPECT_EQ(after, before) << c.arguments;
  }
}

// --skip-existing skips a frame whose picture is a regular file; a folder or a device in its
// place is no finished picture (nor a place to write one): refused before any frame is
// rendered, saying so.
TEST_F(OutputFiles, SkipExistingTakesOnlyRegularFilesForFinishedPictures) {
  fs::create_directories(dir_ / "f_0002.png");
  ASSERT_EQ(::mkfifo(at("g_0002.png").c_str(), 0644), 0);
  const std::string render = "render -q --width 4 --height 3 --frames 1-3 ";
  const struct {
    std::string arguments, message;
  } cases[] = {
      {render + "--skip-existing -o " + at("f.png"),
       at("f_0002.png") +
           ": is a directory (--skip-existing takes only a regular file for a finished picture)\n"},
      {render + "-o " + at("f.png"), at("f_0002.png") + ": is a directory\n"},
      {render + "--skip-existing -o " + at("g.png"),
       at("g_0002.png") + ": is not a regular file (--skip-existing takes only a regular file "
                          "for a finished picture)\n"},
  };
  for (const auto &c : cases) {
    std::string output;
    EXPECT_EQ(runProgram(c.arguments, output), 2) << c.arguments << "\n" << output;
    EXPECT_EQ(output, "horizel: " + c.message) << c.arguments;
    EXPECT_EQ(names(), (std::set<std::string>{"f_0002.png", "g_0002.png"})) << c.arguments;
  }
  // A regular file, or a link to one, is a finished picture.
  fs::remove(dir_ / "f_0002.png");
  std::ofstream(dir_ / "earlier.png") << "kept";
  fs::create_symlink(dir_ / "earlier.png", dir_ / "f_0002.png");
  std::string output;
  ASSERT_EQ(runProgram(render + "--skip-existing -o " + at("f.png"), output), 0) << output;
  EXPECT_EQ(fileBytes(dir_ / "f_0002.png"), "kept");
  EXPECT_TRUE(fs::exists(dir_ / "f_0001.png") && fs::exists(dir_ / "f_0003.png"));
}

}  // namespace
}  // namespace horizel::test

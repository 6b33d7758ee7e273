// Pieces of a frame rendered apart and put together equal, bit for bit, the frame rendered
// whole: every sample position and random number of the host depends on the pixel alone,
// never on the piece or the thread. The module's blurred reflection and refraction and its
// occlusion draw from thread-bound sequences, so those scenes are left out here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/pictures/piece_assembly.h"
#include "host/render/frame_pieces.h"
#include "host/render/render_session.h"
#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

using host::Picture;
using host::PixelRect;

// Debian's blender-data (scripts/install-example-deps.sh).
const char *const kPanoramas = "/usr/share/blender/datafiles/studiolights/world";

// Soft shadows from an area and a linear light, backdrop radiosity, fog, a transparent box
// and a sharp reflective plane: every host sampler that could depend on what is traced first.
nlohmann::json samplerScene() {
  return nlohmann::json::parse(R"({
    "render": {"samples": 3},
    "camera": {"position": [0, 2, -6], "target": [0, 0.4, 0], "fov": 55},
    "backdrop": {"color": [0.6, 0.7, 0.9]},
    "radiosity": {"mode": "backdrop", "rays": 9},
    "fog": {"type": "linear", "min_distance": 4, "max_distance": 40, "max_amount": 0.6,
            "color": [0.7, 0.7, 0.8]},
    "lights": [{"name": "Panel", "type": "area", "position": [1, 4, -1], "rotation": [0, 90, 0],
                "size": 2, "samples": 3, "intensity": 0.7},
               {"name": "Tube", "type": "linear", "position": [-3, 3, 0], "size": 3,
                "samples": 5, "intensity": 0.5}],
    "objects": [{"name": "Ball", "shape": "sphere", "position": [-0.8, 0.6, 0.5], "radius": 0.6,
                 "surface": {"color": [0.8, 0.3, 0.2], "specular": 0.4}},
                {"name": "Glass", "shape": "box", "position": [1, 0.5, 0], "rotation": [30, 0, 0],
                 "size": [0.8, 1, 0.8],
                 "surface": {"color": [0.3, 0.5, 0.9], "transparency": 0.5,
                             "color_filter": 0.7}}],
    "volumetrics": [{"server": "Vethra_Horizel",
                     "settings": {"Kr": 0.25,
                                  "color": {"value": [0.9, 0.9, 0.9],
                                            "texture": [{"type": "checker", "size": 1,
                                                         "color2": [0.2, 0.2, 0.3]}]}}}]
  })");
}

// Renders only `region` of the scene in a session of its own, as a separate process would.
Picture renderPiece(const nlohmann::json &scene, std::optional<PixelRect> region, int threads) {
  host::RenderSession session(
      host::SceneSource::fromText(scene.dump(), "test scene", HORIZEL_SOURCE_DIR "/examples"),
      HORIZEL_MODULE_PATH);
  session.scene().render.threads = threads;
  const double time = session.scene().render.time;
  return session.render(int(std::lround(time * session.scene().render.fps)), time, {}, region);
}

// The first pixel at which two pictures of the same size differ in any bit, or -1.
long firstDifference(const Picture &a, const Picture &b) {
  if (a.width != b.width || a.height != b.height) return 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (std::memcmp(&a.pixels[i], &b.pixels[i], sizeof(float)) != 0) return long(i / 3);
  return -1;
}

class PiecesExact : public TemporaryFolderTest {};

TEST_F(PiecesExact, PiecesPutTogetherEqualTheWholeFrameBitForBit) {
  struct Case {
    const char *name;
    nlohmann::json scene;
  };
  std::vector<Case> cases = {{"samplers", samplerScene()}};
  // The same under a panorama: radiosity sampled by its brightness, reflections filtered.
  cases.push_back({"samplers under forest.exr", samplerScene()});
  cases.back().scene["environment"] = {{"file", kPanoramas + std::string("/forest.exr")}};
  for (const char *name :
       {"reference", "fog", "glass", "projector", "bump", "animated", "gradient_distance",
        "courtyard", "sunset_catcher", "courtyard_ground_animated"}) {
    cases.push_back({name, exampleScene(name)});
    // Moving: the ball, or the camera over the projected ground.
    if (std::string(name) == "animated") cases.back().scene["render"]["time"] = 1.5;
    if (std::string(name) == "courtyard_ground_animated") cases.back().scene["render"]["time"] = 1;
  }
  // Odd sizes, so that no piece edge falls on a 16-pixel render tile.
  constexpr int kWidth = 67, kHeight = 37, kThreads = 2;
  for (Case &c : cases) {
    c.scene["render"]["width"] = kWidth;
    c.scene["render"]["height"] = kHeight;
    if (!c.scene["render"].contains("samples") || c.scene["render"]["samples"] == 1)
      c.scene["render"]["samples"] = 2;
    const Picture whole = renderPiece(c.scene, std::nullopt, kThreads);
    // Bands, a grid with uneven rows, and pieces at arbitrary pixel bounds.
    std::vector<std::vector<PixelRect>> layouts;
    for (int count : {3, 10}) {
      layouts.emplace_back();
      for (int i = 0; i < count; ++i)
        layouts.back().push_back(host::framePiece(i, count, kWidth, kHeight));
    }
    layouts.push_back({{0, 0, 5, 37}, {5, 0, 67, 1}, {5, 1, 40, 37}, {40, 1, 67, 37}});
    for (const auto &layout : layouts) {
      host::PieceAssembly assembly;
      std::vector<Picture> pieces;
      for (size_t i = 0; i < layout.size(); ++i) {
        pieces.push_back(renderPiece(c.scene, layout[i], kThreads));
        assembly.add(pieces.back().layout(), "piece " + std::to_string(i));
      }
      Picture merged = assembly.frame();
      for (size_t i = 0; i < pieces.size(); ++i)
        assembly.place(pieces[i], "piece " + std::to_string(i), merged);
      const long at = firstDifference(merged, whole);
      EXPECT_EQ(at, -1) << c.name << " in " << layout.size() << " pieces: first difference at ("
                        << at % kWidth << ", " << at / kWidth << ")";
    }
  }
}

// With blurred reflection or occlusion on one thread, a piece is not the same pixels as in
// the whole frame, but rendering it again in a new process gives the same pixels.
TEST_F(PiecesExact, ThreadBoundScenesRepeatOnOneThread) {
  for (const char *name : {"blur", "occlusion"}) {
    const std::string scene = std::string(HORIZEL_SOURCE_DIR) + "/examples/" + name + ".json";
    std::string output;
    for (const char *file : {"a.exr", "b.exr"})
      ASSERT_EQ(runProgram("render " + scene +
                               " --width 48 --height 27 --tile 2/3 --threads 1 -q -o " + at(file),
                           output),
                0)
          << name << "\n"
          << output;
    const Picture a = host::readPicture(at("a.exr"));
    const Picture b = host::readPicture(at("b.exr"));
    EXPECT_EQ(a.region(), (PixelRect{0, 9, 48, 18})) << name;
    EXPECT_EQ(firstDifference(a, b), -1) << name;
  }
}

}  // namespace
}  // namespace horizel::test

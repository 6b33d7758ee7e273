// Scenes under an environment panorama: what rays that miss see (camera rays unless a plate
// covers the frame, reflections), a shadow catcher's shadows from the environment's light
// (and, without the host's environment service, none, as before), and panoramas that cannot
// be used refused with the scene's position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "host/environment/environment_file.h"
#include "host/json/scene_error.h"
#include "host/render/render_session.h"
#include "lwsdk.h"
#include "render_support.h"
#include "temporary_folder.h"
#include "test_images.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;
using host::Picture;
using host::Vec3;
using json = nlohmann::json;

class EnvironmentScene : public TemporaryFolderTest {
 protected:
  // A panorama of one colour, or the two colours of the upper and the lower half.
  std::string panorama(const std::string &name, Vec3 upper, Vec3 lower) {
    const int w = 32, h = 16;
    std::vector<float> r, g, b;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Vec3 c = y < h / 2 ? upper : lower;
        r.push_back(float(c.x)), g.push_back(float(c.y)), b.push_back(float(c.z));
      }
    const std::string path = (dir_ / name).string();
    writeTestExr(path, w, h, {{"R", r}, {"G", g}, {"B", b}});
    return path;
  }

  Picture render(const json &scene, const std::vector<std::string> &withheld = {}) {
    host::RenderSession session(host::SceneSource::fromText(scene.dump(), "test scene", dir_),
                                HORIZEL_MODULE_PATH, withheld);
    session.scene().render.threads = 2;
    return session.render();
  }

  static Vec3 at(const Picture &p, int x, int y) { return p.at(x, y); }
};

// Camera rays that miss see the panorama, or the plate in its place; a mirror sees the
// panorama too, plate or not.
TEST_F(EnvironmentScene, RaysThatMissSeeThePanoramaUnlessAPlateCoversTheFrame) {
  const Vec3 sky{0.25, 0.5, 1.0}, ground{2.0, 1.0, 0.5};
  const std::string file = panorama("halves.exr", sky, ground);
  const std::string plate = (dir_ / "plate.pfm").string();
  writeTestPfm(plate, 4, 4, {0.1f, 0.2f, 0.3f});
  // Looking level: the top half of the frame sees the sky; a mirror box below the frame's
  // middle faces the camera, reflecting the panorama behind it.
  json scene = {{"render", {{"width", 16}, {"height", 16}, {"samples", 1}}},
                {"camera", {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"fov", 60}}},
                {"environment", {{"file", file}}},
                {"objects",
                 {{{"shape", "box"},
                   {"position", {0, -3, 5}},
                   {"size", {20, 4, 0.1}},
                   {"surface",
                    {{"color", {1, 1, 1}}, {"diffuse", 0}, {"specular", 0}, {"reflection", 1}}}}}}};
  struct Case {
    const char *name;
    bool plate;
    Vec3 top, mirror;
  } cases[] = {{"panorama", false, sky, ground}, {"plate", true, {0.1, 0.2, 0.3}, ground}};
  for (const Case &c : cases) {
    json s = scene;
    if (c.plate) s["backdrop"] = {{"image", plate}};
    const Picture p = render(s);
    const Vec3 above = at(p, 8, 1), mirror = at(p, 8, 14);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(above[k], c.top[k], 1e-6) << c.name << ": above";
      // A mirror facing the camera along -Z sees the panorama behind the camera, below.
      EXPECT_NEAR(mirror[k], c.mirror[k], 1e-6) << c.name << ": mirror";
    }
  }
}

// A ball on a catcher under an environment with radiosity. With nothing on it the catcher is
// fully lit everywhere and shows what lies behind it exactly (the panorama's lower half); at
// the ball's foot it is darker. Without the host's environment service the catcher, with no
// lights, shows no shadow at all, as before.
TEST_F(EnvironmentScene, ACatcherShowsTheEnvironmentsShadow) {
  const Vec3 sky{1, 1, 1}, ground{0.5, 0.5, 0.5};
  json scene = {{"render", {{"width", 48}, {"height", 32}, {"samples", 1}}},
                {"camera", {{"position", {0, 3, -6}}, {"target", {0, 0, 0}}, {"fov", 60}}},
                {"environment", {{"file", panorama("sky.exr", sky, ground)}}},
                {"radiosity", {{"mode", "backdrop"}, {"rays", 64}}},
                {"volumetrics",
                 {{{"server", "Vethra_Horizel"},
                   {"settings", {{"altitude", 0}, {"shadow_catcher", true}}}}}}};
  const Picture open = render(scene);
  for (int y = 16; y < 32; ++y)  // the lower half of the frame sees the ground
    for (int x = 0; x < 48; ++x) ASSERT_EQ(at(open, x, y).x, float(ground.x)) << x << ", " << y;

  scene["objects"] = {{{"shape", "sphere"}, {"position", {0, 1, 0}}, {"radius", 1}}};
  const Picture with = render(scene);
  const Picture without = render(scene, {HZENVIRONMENT_GLOBAL});
  // The ground 1.3 in front of the ball's foot, where the ball hides about a quarter of the
  // cosine-weighted sky.
  const int footX = 24, footY = 20;
  const double shadowed = at(with, footX, footY).x;
  EXPECT_LT(shadowed, 0.9 * ground.x);
  EXPECT_GT(shadowed, 0.5 * ground.x);
  EXPECT_EQ(at(without, footX, footY).x, float(ground.x)) << "without the service";
}

// A Radiance .hdr of flat (not run-length) RGBE pixels, each given as its four bytes.
std::string hdrBytes(int w, int h, const std::vector<std::array<unsigned char, 4>> &rgbe) {
  std::string bytes = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(h) + " +X " +
                      std::to_string(w) + "\n";
  for (const auto &p : rgbe) bytes.append(reinterpret_cast<const char *>(p.data()), 4);
  return bytes;
}

// Panoramas with finite values far beyond any light (the largest a float or an RGBE pixel
// holds), everywhere or in one pixel, under the highest intensity: the program renders a
// finite picture, with the values held to the colour limit and a warning saying so.
TEST_F(EnvironmentScene, HugeFiniteValuesGiveAFinitePicture) {
  const int w = 64, h = 32;
  const std::vector<float> all(size_t(w) * h, std::numeric_limits<float>::max());
  std::vector<float> one(size_t(w) * h, 0.25f);
  one[size_t(2) * w + 40] = 3e38f;  // by the zenith
  const std::array<unsigned char, 4> dim{128, 128, 128, 128}, brightest{255, 255, 255, 255};
  std::vector<std::array<unsigned char, 4>> rgbe(size_t(w) * h, dim);
  rgbe[5] = brightest;
  struct Case {
    std::string name;
    double intensity;
    int held;
  };
  const Case cases[] = {
      {"all.exr", 1, w * h}, {"one.exr", 1e6, 1}, {"one.hdr", 1e6, 1}, {"all.exr", 1e6, w * h}};
  writeTestExr((dir_ / "all.exr").string(), w, h, {{"R", all}, {"G", all}, {"B", all}});
  writeTestExr((dir_ / "one.exr").string(), w, h, {{"R", one}, {"G", one}, {"B", one}});
  writeFile("one.hdr", hdrBytes(w, h, rgbe));
  for (const Case &c : cases) {
    const std::string file = (dir_ / c.name).string(), out = (dir_ / "out.exr").string();
    json scene = {
        {"render", {{"width", 24}, {"height", 16}, {"samples", 2}}},
        {"camera", {{"position", {0, 1, 0}}, {"rotation", {0, -60, 0}}, {"fov", 120}}},
        {"environment", {{"file", file}, {"intensity", c.intensity}}},
        {"radiosity", {{"mode", "backdrop"}, {"rays", 16}}},
        {"objects",
         {{{"shape", "sphere"},
           {"position", {0, 1, 3}},
           {"radius", 1},
           {"surface", {{"specular", 0.5}, {"reflection", 0.5}}}}}},
        {"volumetrics", {{{"server", "Vethra_Horizel"}, {"settings", {{"altitude", 0}}}}}}};
    const std::string sceneFile = writeFile("scene.json", scene.dump());
    std::string said;
    const std::string what = c.name + " at " + std::to_string(c.intensity);
    ASSERT_EQ(runProgram("render " + sceneFile + " -q -o " + out, said), 0) << what << said;
    const std::string warning = std::to_string(c.held) +
                                (c.held == 1 ? " pixel is" : " pixels are") +
                                " brighter than 1000000 and held to 1000000";
    EXPECT_NE(said.find(warning), std::string::npos) << what << ": " << said;
    const Picture p = host::readPicture(out);
    size_t broken = 0;
    for (float v : p.pixels) broken += !std::isfinite(v);
    EXPECT_EQ(broken, 0u) << what << ": values that are NaN or infinite";
  }
}

// Panoramas that cannot be used refuse the scene at "environment.file", naming the file; bad
// pixels and odd shapes are warnings.
TEST_F(EnvironmentScene, PanoramasThatCannotBeUsedAreRefusedWithTheirPosition) {
  const std::string text = writeFile("text.exr", "not a picture");
  const std::string bytes = fileBytes(panorama("whole.exr", {1, 1, 1}, {1, 1, 1}));
  const std::string truncated = writeFile("cut.exr", bytes.substr(0, bytes.size() / 2));
  struct Case {
    json environment;
    const char *key;
    const char *says;
  } cases[] = {
      {{{"file", text}}, "environment.file", "cannot read panorama"},
      {{{"file", truncated}}, "environment.file", "cannot read panorama"},
      {{{"file", (dir_ / "missing.exr").string()}}, "environment.file", "cannot read panorama"},
      {{{"intensity", 1}}, "environment", "file"},
      {{{"file", text}, {"intensity", -1}}, "environment.intensity", ""},
      {{{"file", text}, {"spin", 1}}, "environment.spin", ""},
  };
  for (const Case &c : cases) {
    const json scene = {{"environment", c.environment}};
    try {
      host::RenderSession session(host::SceneSource::fromText(scene.dump(), "test scene", dir_),
                                  HORIZEL_MODULE_PATH);
      ADD_FAILURE() << c.environment.dump() << " was accepted";
    } catch (const host::SceneFileError &e) {
      EXPECT_EQ(e.key(), c.key) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace horizel::test

// Render passes: what the plane reports at camera rays' hits against the closed form, the
// beauty untouched by asking for passes, the shadow of a plane whatever it catches, and
// passes chosen, refused and carried through pieces of a frame by the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/film/film_outputs.h"
#include "host/trace/camera.h"
#include "render_support.h"
#include "temporary_folder.h"

namespace horizel::test {
namespace {

namespace fs = std::filesystem;
using host::Picture;
using host::Vec3;

constexpr unsigned kAllPasses = HZPASS_DEPTH | HZPASS_NORMAL | HZPASS_POSITION | HZPASS_ALBEDO |
                                HZPASS_SHADOW | HZPASS_REFLECTION | HZPASS_COVERAGE |
                                HZPASS_CATCHER;

const nlohmann::json kAllPassNames = {"depth",  "normal",     "position", "albedo",
                                      "shadow", "reflection", "coverage", "catcher"};

// The value of pass channel `name` at (x, y); fails the test when the picture lacks it.
float passAt(const Picture &p, const std::string &name, int x, int y) {
  for (const host::PassChannel &c : p.passes)
    if (c.name == name) return c.values[size_t(y) * size_t(p.width) + size_t(x)];
  ADD_FAILURE() << "no pass channel " << name;
  return NAN;
}

Vec3 pass3At(const Picture &p, const std::string &layer, const char *const names[3], int x, int y) {
  return {passAt(p, layer + "." + names[0], x, y), passAt(p, layer + "." + names[1], x, y),
          passAt(p, layer + "." + names[2], x, y)};
}
const char *const kXYZ[3] = {"X", "Y", "Z"};

TEST(RenderPasses, PlaneDepthNormalAndPositionMatchTheClosedFormUpToTheHorizon) {
  // A level camera: the horizon lies between the middle rows, so the rows just below it meet
  // the plane hundreds of metres away at a grazing angle. With several samples the pixel's
  // values come from the sample nearest its centre.
  struct Case {
    const char *what;
    double altitude;
    int samples;
  };
  const Case cases[] = {
      {"camera above", 0.0, 1}, {"camera below", 3.5, 1}, {"camera above, 5 samples", -0.25, 5}};
  const int W = 40, H = 30;
  const double fov = 60;
  const Vec3 eye{0.5, 2, -1};
  for (const Case &c : cases) {
    const nlohmann::json scene = {
        {"render",
         {{"width", W}, {"height", H}, {"samples", c.samples}, {"passes", kAllPassNames}}},
        {"camera", {{"position", {eye.x, eye.y, eye.z}}, {"rotation", {0, 0, 0}}, {"fov", fov}}},
        {"lights", {{{"type", "distant"}, {"rotation", {0, 60, 0}}}}},
        {"volumetrics",
         {{{"server", "Vethra_Horizel"}, {"settings", {{"altitude", c.altitude}}}}}}};
    const Picture p = renderScene(scene);
    const double tanHalf = std::tan(fov * M_PI / 360.0);
    const double rise = c.altitude - eye.y;
    int planePixels = 0, grazing = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; x += (y == H / 2 || y == H / 2 - 1 ? 1 : 3)) {
        // The sample nearest the pixel's centre, as the host places its samples.
        double sx = 0.5, sy = 0.5, best = 1e9;
        for (int k = 0; k < c.samples; ++k) {
          double u, v;
          host::pixelSampleOffset(x, y, k, c.samples, u, v);
          const double d2 = (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5);
          if (d2 < best) best = d2, sx = u, sy = v;
        }
        const double a = (2.0 * (x + sx) / W - 1.0) * tanHalf;
        const double b = (1.0 - 2.0 * (y + sy) / H) * tanHalf * H / W;
        const Vec3 dir = host::normalized(Vec3{a, b, 1});
        const std::string at =
            std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(y);
        const float depth = passAt(p, "Z", x, y);
        const Vec3 N = pass3At(p, "N", kXYZ, x, y), P = pass3At(p, "P", kXYZ, x, y);
        if (!(rise / dir.y > 0)) {
          EXPECT_EQ(depth, host::kBackdropDepth) << at;
          EXPECT_EQ(N, Vec3{}) << at;
          EXPECT_EQ(P, Vec3{}) << at;
          if (c.samples == 1) {
            EXPECT_EQ(passAt(p, "plane.A", x, y), 0.0f) << at;
          }
          continue;
        }
        ++planePixels;
        const double t = rise / dir.y;
        if (t > 50) ++grazing;
        const Vec3 hit = eye + dir * t;
        EXPECT_NEAR(depth, t, 2e-6 * t) << at;
        EXPECT_EQ(N, (Vec3{0, rise < 0 ? 1.0 : -1.0, 0})) << at;
        EXPECT_NEAR(P.y, c.altitude, 1e-9 * t + 1e-12) << at;
        EXPECT_NEAR(P.x, hit.x, 2e-6 * t) << at;
        EXPECT_NEAR(P.z, hit.z, 2e-6 * t) << at;
        // The whole pixel lies on the plane: full coverage and the plane's colour (0.78).
        if (c.samples == 1) {
          EXPECT_EQ(passAt(p, "plane.A", x, y), 1.0f) << at;
          EXPECT_NEAR(passAt(p, "albedo.G", x, y), 0.78, 1e-6) << at;
        }
      }
    EXPECT_GT(planePixels, 100) << c.what;
    EXPECT_GT(grazing, 10) << c.what << ": the rows by the horizon are checked";
  }
}

// Asking for passes changes no bit of the picture: not with a catcher and alpha, nor with
// a plane that reflects, nor with fog or glass, nor where the plane's shadow pass takes the
// environment's light from its radiosity (courtyard) or area and linear lights' from its
// direct light (studio).
TEST(RenderPasses, BeautyIsTheSameBitForBitWithAndWithoutPasses) {
  for (const char *name :
       {"catcher", "default", "fog", "glass", "horizon", "courtyard", "studio"}) {
    nlohmann::json scene = exampleScene(name);
    scene["render"]["width"] = 72;
    scene["render"]["height"] = 40;
    if (std::string(name) == "catcher") scene["render"]["alpha"] = true;
    const Picture plain = renderScene(scene);
    scene["render"]["passes"] = kAllPassNames;
    const Picture withPasses = renderScene(scene);
    ASSERT_EQ(withPasses.passes.size(), host::passChannelNames(kAllPasses).size()) << name;
    ASSERT_EQ(plain.pixels.size(), withPasses.pixels.size()) << name;
    EXPECT_EQ(std::memcmp(plain.pixels.data(), withPasses.pixels.data(),
                          plain.pixels.size() * sizeof(float)),
              0)
        << name;
    EXPECT_EQ(plain.alpha, withPasses.alpha) << name;
  }
}

// The shadow pass of a plane that is no catcher is the density a catcher finds at the same
// place, though the plane finds it from the light its own shading gathered: under lights
// that cast shadows, lights that cast none, area, linear and spot lights, a light without
// diffuse light (no part of any shadow on the ground), and an environment. The
// environment's share comes from the plane's radiosity rays, which start just off the plane
// where the catcher's start on it: the same estimate with other jitter, so near it, not equal.
TEST(RenderPasses, ShadowIsTheCatchersDensityWhetherOrNotThePlaneCatches) {
  struct Case {
    const char *what;
    const char *lights;  // the scene's lights and whatever else lights it, as JSON members
    double tolerance;    // per pixel
    double darkest;      // the deepest shadow, 0 to skip the check
    double openGround;   // the most shadow in the picture's corner, far from the ball
  };
  const Case cases[] = {
      // A full shadow takes the shadowing light's share: 1 / (1 + 0.4 / sin 50°) of the light.
      {"distant lights",
       R"("lights": [{"type": "distant", "rotation": [20, 50, 0], "shadow": "raytrace"},
                     {"type": "distant", "rotation": [0, 90, 0], "intensity": 0.4,
                      "shadow": "off"}])",
       1e-6, 1.0 / (1.0 + 0.4 / std::sin(50 * M_PI / 180)), 0},
      {"area, linear, spot and a light without diffuse",
       R"("lights": [{"type": "area", "position": [1.5, 3, -1], "rotation": [0, 90, 0],
                      "size": 1.5, "samples": 3, "falloff": "inverse_square", "range": 3,
                      "shadow": "raytrace"},
                     {"type": "linear", "position": [-2, 2.5, 0.5], "size": 2,
                      "shadow": "raytrace", "intensity": 0.6},
                     {"type": "spot", "position": [0, 4, -3], "target": [0, 0, 0.5],
                      "cone": 25, "shadow": "raytrace"},
                     {"type": "point", "position": [0, 0.3, -1.2], "intensity": 3,
                      "no_diffuse": true, "shadow": "raytrace"}])",
       1e-6, 0, 0},
      {"an environment",
       R"("environment": {"file": "/usr/share/blender/datafiles/studiolights/world/courtyard.exr"},
          "radiosity": {"mode": "backdrop", "rays": 64},
          "lights": [{"type": "distant", "rotation": [20, 50, 0], "shadow": "raytrace"}])",
       0.1, 0, 0.05},
  };
  for (const Case &c : cases) {
    const nlohmann::json base = nlohmann::json::parse(std::string(R"({
      "render": {"width": 48, "height": 27, "samples": 2, "passes": ["shadow", "coverage"]},
      "camera": {"position": [0, 1.5, -6], "target": [0, 0.5, 0], "fov": 50},)") +
                                                      c.lights + R"(,
      "objects": [{"shape": "sphere", "position": [0, 0.6, 0], "radius": 0.6}],
      "volumetrics": [{"server": "Vethra_Horizel", "settings": {"shadow_catcher": true}}]
    })");
    const Picture catcher = renderScene(base);
    nlohmann::json ground = base;
    ground["volumetrics"][0]["settings"]["shadow_catcher"] = false;
    const Picture plane = renderScene(ground);
    float darkest = 0;
    double sumCatcher = 0, sumPlane = 0;
    for (int y = 0; y < catcher.height; ++y)
      for (int x = 0; x < catcher.width; ++x) {
        const float a = passAt(catcher, "shadow.R", x, y), b = passAt(plane, "shadow.R", x, y);
        EXPECT_NEAR(a, b, c.tolerance) << c.what << " at " << x << "," << y;
        EXPECT_EQ(passAt(plane, "shadow.G", x, y), b) << "grey at " << x << "," << y;
        darkest = std::max(darkest, a);
        sumCatcher += a;
        sumPlane += b;
      }
    EXPECT_GT(darkest, 0.2f) << c.what << ": the ball casts a shadow";
    if (c.darkest > 0) {
      EXPECT_NEAR(darkest, c.darkest, 0.02) << c.what;
    }
    EXPECT_NEAR(sumPlane, sumCatcher, 1e-3 * catcher.width * catcher.height) << c.what;
    EXPECT_LE(passAt(catcher, "shadow.R", 0, catcher.height - 1), c.openGround) << c.what;
  }
}

class RenderPassFiles : public TemporaryFolderTest {};

TEST_F(RenderPassFiles, PassesAreChosenByNameAndRefusedBeforeRendering) {
  const std::string catcher = HORIZEL_SOURCE_DIR "/examples/catcher.json";
  const std::string small = " --width 24 --height 14 -q ";
  // A subset: those layers and no others.
  std::string output;
  ASSERT_EQ(
      runProgram("render " + catcher + small + "--passes coverage,normal -o " + at("subset.exr"),
                 output),
      0)
      << output;
  const std::vector<std::string> subset = {"N.X", "N.Y", "N.Z", "plane.A"};
  EXPECT_EQ(host::readPictureLayout(at("subset.exr")).passChannels, subset);

  int scenes = 0;
  auto sceneWith = [&](const std::string &passes) {
    nlohmann::json s = exampleScene("catcher");
    s["backdrop"].erase("image");
    s["render"]["passes"] = nlohmann::json::parse(passes);
    const std::string file = at("scene" + std::to_string(++scenes) + ".json");
    std::ofstream(file) << s.dump(1);
    return file;
  };
  struct Case {
    std::string arguments, message;
  };
  const Case cases[] = {
      {catcher + " --passes depth,fog",
       "--passes depth,fog: no pass is named \"fog\" (the passes "
       "are depth, normal, position, albedo, shadow, reflection, "
       "coverage, catcher)"},
      {catcher + " --passes depth,,normal", "an empty pass name"},
      {catcher + " --passes depth -o " + at("x.png"),
       "render passes are written as layers of an "
       ".exr; --passes needs an .exr output"},
      {catcher + " --passes depth -o " + at("x.pfm"), "--passes needs an .exr output"},
      {sceneWith(R"(["depth", "shadow"])") + " -o " + at("x.png"),
       "the scene's render.passes needs an .exr output"},
      {sceneWith(R"(["depth", "Normal"])"), "render.passes[1]: no pass is named \"Normal\""},
      {sceneWith(R"(["shadow", "shadow"])"), "render.passes[1]: \"shadow\" is listed twice"},
      {sceneWith(R"("depth")"), "render.passes"},
  };
  for (const Case &c : cases) {
    const std::string args =
        "render " + c.arguments + small +
        (c.arguments.find(" -o ") == std::string::npos ? "-o " + at("x.exr") : std::string());
    EXPECT_EQ(runProgram(args, output), 2) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
    for (const char *file : {"x.exr", "x.png", "x.pfm"})
      EXPECT_FALSE(fs::exists(at(file))) << c.arguments << ": " << file;
  }
}

// Pieces carry every pass; merged, they equal the frame rendered whole in every bit of every
// channel. A merge that cannot keep the passes is refused.
TEST_F(RenderPassFiles, MergedPiecesEqualTheWholeFrameBitForBit) {
  const std::string render = "render " HORIZEL_SOURCE_DIR
                             "/examples/catcher.json --width 67 --height 37 --threads 2 -q "
                             "--alpha --passes depth,normal,position,albedo,shadow,reflection,"
                             "coverage,catcher -o ";
  std::string output;
  ASSERT_EQ(runProgram(render + at("whole.exr"), output), 0) << output;
  // Three tiles, and three pieces at pixel bounds.
  std::string tiles, bounds;
  for (int i = 1; i <= 3; ++i) {
    const std::string piece = at("tile" + std::to_string(i) + ".exr");
    ASSERT_EQ(runProgram(render + piece + " --tile " + std::to_string(i) + "/3", output), 0)
        << output;
    tiles += " " + piece;
  }
  int n = 0;
  for (const char *rect : {"0 20 0 37", "20 67 0 11", "20 67 11 37"}) {
    const std::string piece = at("bounds" + std::to_string(++n) + ".exr");
    ASSERT_EQ(runProgram(render + piece + " --pixel-bounds " + rect, output), 0) << output;
    bounds += " " + piece;
  }
  const Picture whole = host::readPicture(at("whole.exr"));
  ASSERT_EQ(whole.passes.size(), host::passChannelNames(kAllPasses).size());
  for (const std::string &set : {tiles, bounds}) {
    ASSERT_EQ(runProgram("merge" + set + " -q -o " + at("merged.exr"), output), 0) << output;
    const Picture merged = host::readPicture(at("merged.exr"));
    EXPECT_TRUE(merged.isWholeFrame());
    EXPECT_EQ(merged.pixels, whole.pixels) << set;
    EXPECT_EQ(merged.alpha, whole.alpha) << set;
    ASSERT_EQ(merged.passes.size(), whole.passes.size()) << set;
    for (size_t c = 0; c < whole.passes.size(); ++c) {
      EXPECT_EQ(merged.passes[c].name, whole.passes[c].name);
      EXPECT_EQ(std::memcmp(merged.passes[c].values.data(), whole.passes[c].values.data(),
                            whole.passes[c].values.size() * sizeof(float)),
                0)
          << whole.passes[c].name << " from" << set;
    }
  }
  EXPECT_EQ(runProgram("merge" + tiles + " -q -o " + at("merged.png"), output), 2);
  EXPECT_NE(output.find("the pieces carry render passes, which only an .exr output holds"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(at("merged.png")));
}

}  // namespace
}  // namespace horizel::test

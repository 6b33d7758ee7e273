// The module's plane against host geometry: a large host quad at the plane's altitude with
// the same surface renders the same colours, and the plane blocks and tints light for what
// lies below it as its settings say; the host's fog model, the plane and the quad fog alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/trace/fog_model.h"
#include "render_support.h"

namespace horizel::test {
namespace {

using nlohmann::json;

// A camera looking down at the ground so that every pixel sees it within a few metres.
json groundScene() {
  return json::parse(R"({
    "render": {"width": 96, "height": 54, "samples": 1},
    "camera": {"position": [0, 2, -4], "rotation": [0, 35, 0], "fov": 40},
    "backdrop": {"color": [0.3, 0.5, 0.8]},
    "lights": [], "objects": []
  })");
}

// The plane's data names for the surface keys of host objects.
json planeSettings(const json &surface) {
  static const std::pair<const char *, const char *> names[] = {
      {"color", "color"},        {"diffuse", "Kd"},           {"specular", "Ks"},
      {"glossiness", "gloss"},   {"luminosity", "Kl"},        {"reflection", "Kr"},
      {"transparency", "Kt"},    {"refraction_index", "eta"}, {"color_highlights", "c_spec"},
      {"color_filter", "c_tran"}};
  json settings = {{"altitude", 0}};
  for (auto &[key, name] : names)
    if (surface.contains(key)) settings[name] = surface[key];
  return settings;
}

TEST(PlaneAndQuad, RenderTheSameColours) {
  struct Case {
    const char *what;
    const char *surface;  // host surface keys
    const char *extra;    // scene keys merged into the base scene
  };
  const Case cases[] = {
      {"diffuse", R"({"color": [0.6, 0.5, 0.4]})",
       R"({"lights": [{"type": "point", "position": [1, 4, 0], "shadow": "off"}]})"},
      {"specular", R"({"color": [0.3, 0.4, 0.5], "specular": 0.8, "glossiness": 0.3})",
       R"({"lights": [{"type": "point", "position": [0, 3, 3], "intensity": 0.8,
                       "falloff": "inverse", "range": 4}]})"},
      {"shadow and shadow colour", R"({"color": [0.8, 0.8, 0.7]})",
       R"({"lights": [{"type": "point", "position": [0.5, 5, 0], "shadow": "raytrace",
                       "shadow_color": [0.2, 0, 0.4]}],
           "objects": [{"shape": "sphere", "position": [0, 0.9, 0.5], "radius": 0.4}]})"},
      {"spot cone and ambient", R"({"color": [0.7, 0.7, 0.7], "luminosity": 0.1})",
       R"({"ambient": {"intensity": 0.3},
           "lights": [{"type": "spot", "position": [0, 4, 0.5], "target": [0, 0, 0.5],
                       "cone": 20, "edge": 8}]})"},
      {"reflection", R"({"color": [0.5, 0.6, 0.2], "reflection": 0.6, "color_highlights": 0.5})",
       R"({"lights": [{"type": "distant", "rotation": [20, 60, 0]}],
           "objects": [{"shape": "sphere", "position": [0, 0.7, 1.2], "radius": 0.6,
                        "surface": {"color": [0.9, 0.2, 0.1]}}]})"},
      {"fog", R"({"color": [0.6, 0.6, 0.6]})",
       R"({"fog": {"type": "nonlinear1", "min_distance": 2, "max_distance": 6,
                   "color": [0.9, 0.8, 0.7]},
           "lights": [{"type": "distant", "rotation": [0, 50, 0]}]})"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    json surface = json::parse(cases[i].surface);
    json base = groundScene();
    base.merge_patch(json::parse(cases[i].extra));

    json withPlane = base;
    withPlane["volumetrics"] = {
        {{"server", "Vethra_Horizel"}, {"settings", planeSettings(surface)}}};
    json withQuad = base;
    withQuad["objects"].push_back({{"shape", "quad"},
                                   {"position", {0, 0, 0}},
                                   {"size", {200, 1, 200}},
                                   {"surface", surface}});

    PictureDifference d = compare(renderScene(withPlane), renderScene(withQuad), 0.01);
    // Shadow edges fall on slightly different pixels with Embree's single precision.
    EXPECT_LE(d.fractionOver, 0.01)
        << "case " << i << " (" << cases[i].what << "): " << d.fractionOver * 100
        << "% of the pixels differ, first at (" << d.firstX << ", " << d.firstY << "), largest "
        << d.maxError;
  }
}

// The camera looks straight down from 4 m, so the centre pixel's hit lies exactly 4 m away
// and the others a little further.
json lookingDown() {
  return json::parse(R"({
    "render": {"width": 9, "height": 9, "samples": 1},
    "camera": {"position": [0, 4, 0], "rotation": [0, 90, 0], "fov": 30},
    "backdrop": {"color": [0, 0, 0]},
    "lights": [{"type": "distant", "rotation": [0, 90, 0], "shadow": "off"}],
    "objects": []
  })");
}

// The scene's fog three ways: the host's fog model at the centre pixel's distance, the plane
// and a host quad of the same surface. The plane's formula is the reference the host follows.
TEST(PlaneAndQuad, FogAgreesWithTheHostsFogModel) {
  struct Case {
    const char *what;
    const char *type;
    int code;
    double minDistance, maxDistance;
    double amount;  // at 4 m, with amounts from 0.1 to 0.9
  };
  const Case cases[] = {
      {"off", "off", LWFOG_NONE, 2, 6, 0.0},
      {"linear, inside", "linear", LWFOG_LINEAR, 2, 6, 0.5},
      {"nonlinear1, inside", "nonlinear1", LWFOG_NONLINEAR1, 2, 6, 0.1 + 0.8 * 0.75},
      {"nonlinear2, inside", "nonlinear2", LWFOG_NONLINEAR2, 2, 6,
       0.1 + 0.8 * std::sqrt(std::sin(host::kPi / 4))},
      {"before the range", "linear", LWFOG_LINEAR, 5, 9, 0.1},
      {"after the range", "nonlinear1", LWFOG_NONLINEAR1, 1, 3, 0.9},
      {"equal distances, before", "linear", LWFOG_LINEAR, 6, 6, 0.1},
      {"equal distances, after", "nonlinear2", LWFOG_NONLINEAR2, 2, 2, 0.9},
      {"a zero-width range at the hit", "linear", LWFOG_LINEAR, 4, 4, 0.9},
      {"a zero-width range at the hit, nonlinear", "nonlinear1", LWFOG_NONLINEAR1, 4, 4, 0.9},
  };
  const int centre = 4;
  const host::Vec3 fogColor{1.0, 0.5, 0.0};
  const json surface = {{"color", {0.6, 0.5, 0.4}}};
  json withPlane = lookingDown();
  withPlane["volumetrics"] = {{{"server", "Vethra_Horizel"}, {"settings", planeSettings(surface)}}};
  json withQuad = lookingDown();
  withQuad["objects"].push_back(
      {{"shape", "quad"}, {"position", {0, 0, 0}}, {"size", {200, 1, 200}}, {"surface", surface}});
  const host::Vec3 clear = renderScene(withQuad).at(centre, centre);
  ASSERT_GT(clear.x, 0.05) << "the ground is not lit";

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    host::FogState model;
    model.type = c.code;
    model.minDistance = c.minDistance;
    model.maxDistance = c.maxDistance;
    model.minAmount = 0.1;
    model.maxAmount = 0.9;
    const double f = model.amount(4.0);
    EXPECT_NEAR(f, c.amount, 1e-12) << "case " << i << " (" << c.what << ")";

    const json fog = {{"type", c.type},
                      {"min_distance", c.minDistance},
                      {"max_distance", c.maxDistance},
                      {"min_amount", 0.1},
                      {"max_amount", 0.9},
                      {"color", {fogColor.x, fogColor.y, fogColor.z}}};
    withPlane["fog"] = fog;
    withQuad["fog"] = fog;
    const host::Picture plane = renderScene(withPlane), quad = renderScene(withQuad);
    const host::Vec3 expected = clear * (1 - f) + fogColor * f;
    for (const auto &[name, picture] : {std::pair{"plane", &plane}, std::pair{"quad", &quad}}) {
      const host::Vec3 got = picture->at(centre, centre);
      EXPECT_NEAR(got.x, expected.x, 1e-5) << "case " << i << " (" << c.what << "), " << name;
      EXPECT_NEAR(got.y, expected.y, 1e-5) << "case " << i << " (" << c.what << "), " << name;
      EXPECT_NEAR(got.z, expected.z, 1e-5) << "case " << i << " (" << c.what << "), " << name;
    }
    PictureDifference d = compare(plane, quad, 1e-4);
    EXPECT_EQ(d.fractionOver, 0.0) << "case " << i << " (" << c.what << "): first at (" << d.firstX
                                   << ", " << d.firstY << "), largest " << d.maxError;
  }
}

// A white ball under the plane, lit by a light above it, seen by a camera under the plane.
json ballUnderPlane(const json &settings) {
  json scene = json::parse(R"({
    "render": {"width": 48, "height": 48, "samples": 1},
    "camera": {"position": [0, -0.5, -3], "target": [0, -1.5, 0], "fov": 30},
    "backdrop": {"color": [0, 0, 0]},
    "lights": [{"type": "point", "position": [0, 5, -1], "shadow": "raytrace"}],
    "objects": [{"shape": "sphere", "position": [0, -1.5, 0], "radius": 0.6,
                 "surface": {"color": [1, 1, 1]}}]
  })");
  json s = settings;
  s["altitude"] = 0;
  scene["volumetrics"] = {{{"server", "Vethra_Horizel"}, {"settings", s}}};
  return scene;
}

TEST(PlaneShadow, BlocksLightOnlyWithCastShadowOn) {
  struct Case {
    int castShadow;
    double minLight, maxLight;
  };
  const Case cases[] = {{1, 0.0, 0.001}, {0, 0.3, 2.0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    host::Picture p = renderScene(ballUnderPlane({{"cast_shadow", cases[i].castShadow}}));
    host::Vec3 c = p.at(24, 20);  // the top of the ball
    EXPECT_GE(c.y, cases[i].minLight) << "case " << i;
    EXPECT_LE(c.y, cases[i].maxLight) << "case " << i;
  }
}

TEST(PlaneTransparency, ColourFilterTintsTheLightThatPasses) {
  struct Case {
    double colorFilter;
    double expectedGreenOverRed;  // the ball is white: the ratio is that of the light
  };
  const Case cases[] = {{1.0, 0.2}, {0.5, 0.6}, {0.0, 1.0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    json settings = {{"Kt", 1.0}, {"c_tran", cases[i].colorFilter}, {"color", {1.0, 0.2, 0.2}}};
    host::Vec3 c = renderScene(ballUnderPlane(settings)).at(24, 20);
    ASSERT_GT(c.x, 0.05) << "case " << i << ": the ball is not lit";
    EXPECT_NEAR(c.y / c.x, cases[i].expectedGreenOverRed, 1e-3) << "case " << i;
    EXPECT_NEAR(c.z / c.x, cases[i].expectedGreenOverRed, 1e-3) << "case " << i;
  }
}

TEST(HostShadows, TransparentObjectsPassTintedLight) {
  struct Case {
    double transparency, colorFilter;
    host::Vec3 expected;  // light on the white ball, relative to the unblocked light
  };
  const Case cases[] = {
      {0.0, 0.0, {0, 0, 0}}, {0.5, 0.0, {0.5, 0.5, 0.5}}, {0.5, 1.0, {0.5, 0.25, 0.125}}};
  json open = ballUnderPlane({{"cast_shadow", 0}});
  double unblocked = renderScene(open).at(24, 20).x;
  ASSERT_GT(unblocked, 0.05);
  for (size_t i = 0; i < std::size(cases); ++i) {
    json scene = open;
    scene["objects"].push_back({{"shape", "quad"},
                                {"position", {0, 1, 0}},
                                {"size", {20, 1, 20}},
                                {"surface",
                                 {{"transparency", cases[i].transparency},
                                  {"color_filter", cases[i].colorFilter},
                                  {"color", {1.0, 0.5, 0.25}}}}});
    host::Vec3 c = renderScene(scene).at(24, 20);
    EXPECT_NEAR(c.x / unblocked, cases[i].expected.x, 1e-3) << "case " << i;
    EXPECT_NEAR(c.y / unblocked, cases[i].expected.y, 1e-3) << "case " << i;
    EXPECT_NEAR(c.z / unblocked, cases[i].expected.z, 1e-3) << "case " << i;
  }
}

TEST(Threads, OneAndTwoThreadsRenderTheSamePicture) {
  json scene = exampleScene("reference");
  scene["render"]["width"] = 96;
  scene["render"]["height"] = 54;
  PictureDifference d = compare(renderScene(scene, 1), renderScene(scene, 2), 0.0);
  EXPECT_EQ(d.fractionOver, 0.0) << "first difference at (" << d.firstX << ", " << d.firstY << ")";
}

}  // namespace
}  // namespace horizel::test

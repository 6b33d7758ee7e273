#include "host/scene_file/scene_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/output/image_output.h"

namespace horizel::host {
namespace {

TEST(SceneLoader, TargetTurnsTheItemTowardsIt) {
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{0, 2, -8}, {0, 0.5, 0}}, {{3, 1, 2}, {-4, 5, -1}}, {{0, 5, 0}, {0, 0, 0.001}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ItemTransform xf;
    xf.rotation = rotationTowards(cases[i].from, cases[i].to);
    Vec3 forward = frameOf(xf, 0).forward;
    EXPECT_NEAR(dot(forward, normalized(cases[i].to - cases[i].from)), 1, 1e-9) << "case " << i;
  }
}

TEST(SceneLoader, ReadsKeysDefaultsAndWords) {
  Host host;
  buildScene(host, SceneSource::fromText(R"({
    "render": {"width": 64, "height": 32, "shadows": false},
    "camera": {"position": {"keys": [[0, [0, 1, 0]], [2, [0, 3, 0]]]}, "rotation": [0, 10, 0]},
    "fog": {"type": "nonlinear2", "max_amount": 0.5},
    "lights": [{"type": "spot", "falloff": "inverse_square", "range": 3, "no_specular": true}],
    "objects": [{"shape": "box", "size": 2, "scale": [1, 2, 3]}]
  })",
                                         "test", "."));
  const Scene &s = host.scene();
  EXPECT_EQ(s.render.width, 64);
  EXPECT_EQ(s.render.renderOpts(), LWROPT_REFLECTTRACE | LWROPT_REFRACTTRACE);
  EXPECT_EQ(s.camera.xf.position.at(1), (Vec3{0, 2, 0}));
  EXPECT_EQ(s.fog.type, LWFOG_NONLINEAR2);
  EXPECT_EQ(s.fog.maxAmount.at(0), 0.5);
  ASSERT_EQ(s.lights.size(), 1u);
  EXPECT_EQ(s.lights[0].type, LWLIGHT_SPOT);
  EXPECT_EQ(s.lights[0].falloff, LWLFALL_INVDIST2);
  EXPECT_EQ(s.lights[0].flags, unsigned(LWLFL_NO_SPECULAR));
  EXPECT_EQ(s.lights[0].name, "Light1");
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(s.objects[0].size, (Vec3{2, 2, 2}));
  EXPECT_EQ(s.objects[0].xf.scale.at(0), (Vec3{1, 2, 3}));
  EXPECT_NE(s.objects[0].surface.color, nullptr);  // surfaces always get the plane's defaults
}

TEST(SceneLoader, AlphaAndABackdropPlateFromTheScenesFolder) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("horizel_plate_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Picture plate(3, 2);
  plate.set(2, 1, {0.25, 0.5, 2.0});
  writePicture(plate, (dir / "plate.exr").string());
  Host host;
  buildScene(host, SceneSource::fromText(
                       R"({"render": {"alpha": true}, "backdrop": {"image": "plate.exr"}})", "test",
                       dir.string()));
  std::filesystem::remove_all(dir);
  const Scene &s = host.scene();
  EXPECT_TRUE(s.render.alpha);
  EXPECT_EQ(s.backdrop, (Vec3{0.2, 0.3, 0.5})) << "the colour keeps its default";
  ASSERT_EQ(s.backdropPlate.width, 3);
  ASSERT_EQ(s.backdropPlate.height, 2);
  EXPECT_EQ(s.backdropPlate.at(2, 1), (Vec3{0.25, 0.5, 2.0}));

  Host plain;
  buildScene(plain, SceneSource::fromText("{}", "test", "."));
  EXPECT_FALSE(plain.scene().render.alpha);
  EXPECT_EQ(plain.scene().backdropPlate.width, 0);
}

TEST(SceneSource, LocatesKeysAndTheirNearestParent) {
  SceneSource src = SceneSource::fromText(
      "{\n  \"objects\": [\n    {\"shape\": \"sphere\",\n     \"radius\": -1}\n  ]\n}", "f.json",
      ".");
  struct Case {
    const char *key;
    int line, column;
  };
  const Case cases[] = {{"objects", 2, 3},
                        {"objects[0]", 3, 5},
                        {"objects[0].radius", 4, 6},
                        {"objects[0].surface.color", 3, 5},
                        {"", 1, 1}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SceneFileError e = src.locate(cases[i].key, "bad");
    EXPECT_EQ(e.line(), cases[i].line) << "case " << i;
    EXPECT_EQ(e.column(), cases[i].column) << "case " << i;
    EXPECT_EQ(e.file(), "f.json") << "case " << i;
  }
}

}  // namespace
}  // namespace horizel::host

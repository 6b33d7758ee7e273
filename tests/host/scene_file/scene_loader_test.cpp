/*
 * Checks how scene text becomes a host's scene and how mistakes in it are reported. A test wraps
 * JSON in a SceneSource, with a file name for messages and a folder for relative paths; buildScene
 * fills the host, and scene() is compared with the expected values. Bad input surfaces as a
 * SceneError carrying the path of the offending key, such as lights[0].range. The last two tests
 * need no host: they ask the SceneSource to turn such a path into a line and column.
 */
#include "host/scene_file/scene_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/pictures/image_output.h"
#include "temporary_folder.h"

namespace horizel::host {
namespace {

class SceneLoader : public test::TemporaryFolderTest {};

TEST_F(SceneLoader, TargetTurnsTheItemTowardsIt) {
  struct Case {
    Vec3 from, to;
  };
  const Case cases[] = {
      {{0, 2, -8}, {0, 0.5, 0}}, {{3, 1, 2}, {-4, 5, -1}}, {{0, 5, 0}, {0, 0, 0.001}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ItemTransform xf;
    // The resulting forward axis is compared instead of the angles, since different angles can
    // give one direction. With unit vectors, a dot product of 1 means they coincide. The third
    // case looks almost straight down, so its heading rests on an offset of 0.001.
    xf.rotation = rotationTowards(cases[i].from, cases[i].to);
    Vec3 forward = frameOf(xf, 0).forward;
    EXPECT_NEAR(dot(forward, normalized(cases[i].to - cases[i].from)), 1, 1e-9) << "case " << i;
  }
}

TEST_F(SceneLoader, ReadsKeysDefaultsAndWords) {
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
  // Turning shadows off removes that bit alone; reflection and refraction are absent from the text
  // and stay on by default.
  EXPECT_EQ(s.render.renderOpts(), LWROPT_REFLECTTRACE | LWROPT_REFRACTTRACE);
  // Time 1 is halfway between the keys at 0 and 2, so y, going from 1 to 3, reads 2.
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

// Values that would make the picture infinite or the tracer meaningless are refused at the
// key; the widest values a real scene uses still load.
TEST_F(SceneLoader, RefusesValuesBeyondSensibleRanges) {
  struct Case {
    const char *text, *key;
  };
  // The key names the exact value at fault: keys[1][1] is the value half of the second key. A
  // scale given as one number has no index to report. The integer cases sit one step past the
  // largest accepted value, such as 16385 against the 16384 loaded below.
  const Case refused[] = {
      {R"({"ambient": {"intensity": -1e308}})", "ambient.intensity"},
      {R"({"ambient": {"intensity": {"keys": [[0, 1], [1, 1e300]]}}})",
       "ambient.intensity.keys[1][1]"},
      {R"({"ambient": {"color": [1, -1, 1]}})", "ambient.color[1]"},
      {R"({"backdrop": {"color": [1e7, 0, 0]}})", "backdrop.color[0]"},
      {R"({"camera": {"position": [0, 1e31, 0]}})", "camera.position[1]"},
      {R"({"camera": {"target": [-1e300, 0, 0]}})", "camera.target[0]"},
      {R"({"lights": [{"intensity": 1e300}]})", "lights[0].intensity"},
      {R"({"lights": [{"range": -1}]})", "lights[0].range"},
      {R"({"lights": [{"cone": 1e9}]})", "lights[0].cone"},
      {R"({"lights": [{"shadow_color": [0, 0, 1e100]}]})", "lights[0].shadow_color[2]"},
      {R"({"fog": {"max_amount": 2}})", "fog.max_amount"},
      {R"({"fog": {"min_distance": -5}})", "fog.min_distance"},
      {R"({"objects": [{"shape": "sphere", "scale": 1e12}]})", "objects[0].scale"},
      {R"({"objects": [{"shape": "sphere", "rotation": [1e300, 0, 0]}]})",
       "objects[0].rotation[0]"},
      {R"({"render": {"width": 16385}})", "render.width"},
      {R"({"render": {"samples": 1025}})", "render.samples"},
      {R"({"render": {"threads": 1025}})", "render.threads"},
  };
  for (const Case &c : refused) {
    Host host;
    try {
      buildScene(host, SceneSource::fromText(c.text, "t.json", "."));
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const SceneError &e) {
      EXPECT_EQ(e.key(), c.key) << c.text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("expected"), std::string::npos) << e.what();
    }
  }
  Host host;
  // The integer limits are inclusive. Negative intensities and a negative scale are legal, so a
  // lower bound of zero would break this scene.
  buildScene(host, SceneSource::fromText(R"({
    "render": {"width": 16384, "height": 1, "samples": 1024, "threads": 1024},
    "camera": {"position": [0, 1e20, -9]},
    "ambient": {"intensity": -2, "color": [1000, 1, 0]},
    "lights": [{"intensity": -1e6, "range": 1e30, "cone": 90}],
    "objects": [{"shape": "sphere", "scale": [-1, 1e9, 1e-9]}]
  })",
                                         "t.json", "."));
  EXPECT_EQ(host.scene().camera.xf.position.at(0).y, 1e20);
}

// An OBJ file is read to its end: a device, a folder or a file beyond the size limit is
// refused first, naming the file and why.
TEST_F(SceneLoader, RefusesOBJFilesThatCannotBeRead) {
  makeFolder("folder.obj");
  {
    // The inner scope closes the stream, so the whole file is written before it is loaded. A
    // vertex line takes 29 bytes, and 70000 of them make 2,030,000 bytes, above the 1 MiB limit of
    // the last case.
    std::ofstream big(at("big.obj"));
    for (int i = 0; i < 70000; ++i) big << "v 0.000000 0.000000 0.000000\n";  // about 2 MiB
    big << "f 1 2 3\n";
  }
  struct Case {
    std::string file, reason;
    const char *limitMiB;
  };
  const Case cases[] = {
      {"/dev/zero", "is not a regular file", nullptr},
      {at("folder.obj"), "is a directory", nullptr},
      {at("missing.obj"), "No such file or directory", nullptr},
      {at("big.obj"), "bytes, more than the limit of 1 MiB (raise it with HORIZEL_MAX_INPUT_MB)",
       "1"},
  };
  for (const Case &c : cases) {
    // Set just for the case that carries a limit and removed at the end of the pass, so the load
    // after the loop runs under the default.
    if (c.limitMiB) ::setenv("HORIZEL_MAX_INPUT_MB", c.limitMiB, 1);
    Host host;
    nlohmann::json scene = {{"objects", {{{"shape", "mesh"}, {"file", c.file}}}}};
    try {
      buildScene(host, SceneSource::fromText(scene.dump(), "t.json", "."));
      ADD_FAILURE() << c.file << " was read";
    } catch (const SceneError &e) {
      EXPECT_EQ(e.key(), "objects[0].file");
      std::string message = e.what();
      EXPECT_NE(message.find(c.file + ": "), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    ::unsetenv("HORIZEL_MAX_INPUT_MB");
  }
  // Within the default limit the same file loads.
  Host host;
  nlohmann::json scene = {{"objects", {{{"shape", "mesh"}, {"file", at("big.obj")}}}}};
  buildScene(host, SceneSource::fromText(scene.dump(), "t.json", "."));
  // The vertices all share one position, and the count shows that they are kept apart, not merged.
  EXPECT_EQ(host.scene().objects[0].mesh.vertices.size(), 70000u);
}

TEST_F(SceneLoader, AlphaAndABackdropPlateFromTheScenesFolder) {
  Picture plate(3, 2);
  // These values are exact in binary floating point, so the pixel can be compared for equality
  // after the round trip; 2.0 shows that values above 1 are not clipped.
  plate.set(2, 1, {0.25, 0.5, 2.0});
  writePicture(plate, at("plate.exr"));
  Host host;
  buildScene(host, SceneSource::fromText(
                       R"({"render": {"alpha": true}, "backdrop": {"image": "plate.exr"}})", "test",
                       dir_.string()));
  // The scene holds the plate's pixels, not its file.
  std::filesystem::remove_all(dir_);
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
  // Lines and columns count from 1. A member is located at the opening quote of its name, an array
  // element at its first character. A path that leads nowhere falls back to the nearest parent
  // found, so objects[0].surface.color gives the position of objects[0].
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

TEST(SceneSource, LocatesEscapedAndDottedKeysAndNestedElements) {
  SceneSource src = SceneSource::fromText(
      "{\"a.b\": {\"c\": 1},\n \"k\\u0065y\": [[0, 1], [2, [3, 4]]]}", "f.json", ".");
  struct Case {
    const char *key;
    int line, column;
  };
  // A name containing a dot matches as one member, and an escaped name matches in decoded form.
  // Columns count characters as written: the escape takes six, which puts key[1][1][0] in column
  // 28. In key[0][7].x the index is past the end, so key[0] in column 15 is reported.
  const Case cases[] = {{"a.b", 1, 2},           {"a.b.c", 1, 10},        {"key", 2, 2},
                        {"key[1][1][0]", 2, 28}, {"key[1][1][1]", 2, 31}, {"key[5]", 2, 2},
                        {"key[0][7].x", 2, 15}};
  for (const Case &c : cases) {
    SceneFileError e = src.locate(c.key, "bad");
    EXPECT_EQ(e.line(), c.line) << c.key;
    EXPECT_EQ(e.column(), c.column) << c.key;
  }
}

}  // namespace
}  // namespace horizel::host

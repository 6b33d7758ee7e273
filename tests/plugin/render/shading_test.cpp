/*
 * Checks shadeSurface on a single plane hit at the origin by setting what the host callbacks
 * answer, then comparing the shaded colour with a sum worked out by hand. Light, radiosity,
 * caustics and traced colours are set in the fixture's log, and the rays the shading sends out are
 * read back from it. Plane parameters and scene settings stay changed between shadings of one
 * test, so later steps build on earlier ones. Recorded rays pile up too, which is why the log is
 * cleared before a count is checked.
 */
#include "render/shading.h"

#include <gtest/gtest.h>

#include <optional>

#include "gradient/shading_point.h"
#include "host/scene_file/texture_json.h"
#include "plane_fixture.h"

namespace horizel {
namespace {

class Shading : public test::PlaneFixture {
 protected:
  // Shades the hit at the origin of a camera ray from (0, 10, 0) straight down.
  SurfaceShade shadeOrigin(bool shadowRay = false, Vector3d N = {0, 1, 0},
                           Vector3d D = {0, -1, 0}) {
    // The hit outlives the call because shading leaves its normals in hit->mp, where tests read
    // them afterwards. The next call replaces it.
    hit.emplace(hitAt({}, N, D, shadowRay));
    return shadeSurface(*hit);
  }
  std::optional<PlaneHit> hit;  // the last one shaded
};

void expectVec(const Vector3d &v, double x, double y, double z, const std::string &what) {
  EXPECT_NEAR(v.x, x, 1e-12) << what;
  EXPECT_NEAR(v.y, y, 1e-12) << what;
  EXPECT_NEAR(v.z, z, 1e-12) << what;
}

TEST_F(Shading, DefaultPlaneUnderOneWhiteLight) {
  addLight();
  const SurfaceShade s = shadeOrigin();
  expectVec(s.shadedColor, 0.78, 0.78, 0.78, "diffuse only");
  expectVec(s.surfaceColor, 0.78, 0.78, 0.78, "colour channel");
  EXPECT_EQ(s.transparency, 0.0);
  EXPECT_EQ(s.colorFilter, 0.0);
  EXPECT_EQ(s.refractionIndex, 1.0);
  EXPECT_TRUE(log.traces.empty()) << "no reflectivity, no transparency: nothing traced";
  // Compared exactly, not within a tolerance: without a texture the shading normal must equal the
  // geometric one bit for bit.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hit->mp.wNorm[i], hit->mp.gNorm[i]) << "no bump texture";
}

// A bump texture whose value rises as 2z tilts the normal towards -Z: Nb = normalise(N - amp B)
// with B = (0, 0, 2). The other channels see Nb in wNorm and N in gNorm, and the light from
// straight above falls on the tilted normal.
TEST_F(Shading, BumpTextureBendsTheShadingNormal) {
  addLight();
  // The keys run from -20 at z = -10 to 20 at z = 10, a slope of 40 / 20 = 2 along Z. With
  // amplitude 0.5 the normal moves by 1 towards -Z, a tilt of 45 degrees, so the lit value is 0.78
  // / sqrt(2), about 0.55.
  horizel::host::applyParamJson(
      plane->bump->parameter(),
      nlohmann::json::parse(R"({"value": 0.5, "texture": [{"type": "gradient",
          "input": "Z Coordinate", "keys": [[-10, -20], [10, 20]]}]})"),
      "bump");
  const SurfaceShade s = shadeOrigin();
  const Vector3d Nb = normalized(Vector3d{0, 1, -1});  // N - 0.5 (0, 0, 2)
  expectVec(Vector3d::from(hit->mp.wNorm), Nb.x, Nb.y, Nb.z, "bumped normal");
  expectVec(Vector3d::from(hit->mp.gNorm), 0, 1, 0, "geometric normal");
  const double lit = 0.78 * dot(Vector3d{0, 1, 0}, Nb);
  EXPECT_NEAR(s.shadedColor.x, lit, 1e-9);
}

TEST_F(Shading, SumsOfLightLuminosityAmbientAndCaustics) {
  addLight();
  setColor(0.5, 0.25, 1.0);
  set(plane->Kd, 0.5);
  set(plane->Ks, 0.2);
  set(plane->Kl, 0.1);
  log.lightColor = {1, 1, 1};
  log.causticsAnswers = true;
  log.caustics = {0.01, 0.02, 0.03};
  host.scene().ambientIntensity = 0.4;  // radiosity does not answer: the ambient light does
  const SurfaceShade s = shadeOrigin();
  // Kd (C Ld) + Ks Ls + Kl C + Kd (A C) + caustics, with Ld = Ls = 1 and A = 0.4.
  const Vector3d C{0.5, 0.25, 1.0};
  // For red this is 0.25 + 0.2 + 0.05 + 0.1 + 0.01 = 0.61. Blue comes to 1.03, so the case also
  // shows that the sum is not clamped to 1.
  const Vector3d expected =
      0.5 * C + Vector3d{0.2, 0.2, 0.2} + 0.1 * C + 0.5 * 0.4 * C + Vector3d{0.01, 0.02, 0.03};
  expectVec(s.shadedColor, expected.x, expected.y, expected.z, "sum");

  // Radiosity answering replaces the ambient light.
  log.radiosityAnswers = true;
  log.radiosity = {1, 1, 1};
  const SurfaceShade r = shadeOrigin();
  // Radiosity of 1 takes the place of ambient 0.4, so the sum grows by the difference 0.6,
  // weighted by Kd and the colour: red rises by 0.15 to 0.76.
  const Vector3d withRadiosity = expected + 0.5 * 0.6 * C;
  expectVec(r.shadedColor, withRadiosity.x, withRadiosity.y, withRadiosity.z, "radiosity");
  ASSERT_FALSE(log.radiosityNormals.empty());
  expectVec(log.radiosityNormals.back(), 0, 1, 0, "the normal goes in the direction argument");
}

TEST_F(Shading, TransparencyIsLimitedAndWeightsTheSurface) {
  addLight();
  struct Case {
    double Kt, T;
  };
  // Values outside 0 to 1 are clamped before they weight the surface: -0.3 leaves the full 0.78
  // and 1.4 leaves nothing, while 0.25 keeps 0.585. The index is still 1 here, so no refracted
  // colour is mixed in.
  const Case cases[] = {{-0.3, 0.0}, {1.4, 1.0}, {0.25, 0.25}, {1.0, 1.0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    set(plane->Kt, cases[i].Kt);
    const SurfaceShade s = shadeOrigin();
    EXPECT_EQ(s.transparency, cases[i].T) << "case " << i;
    EXPECT_NEAR(s.shadedColor.x, 0.78 * (1 - cases[i].T), 1e-12) << "case " << i;
  }
}

TEST_F(Shading, ReflectionIsTracedOffTheLitSideAndTinted) {
  set(plane->Kr, 0.5);
  setColor(0.2, 0.4, 0.6);
  log.traceColor = {1, 1, 1};
  struct Case {
    double CH;
    Vector3d expected;
  };
  // No light is added, so the result is the traced white times Kr. With c_spec at 1 it is also
  // multiplied by the plane's colour: red 0.5 * 0.2 = 0.1.
  const Case cases[] = {{0.0, {0.5, 0.5, 0.5}}, {1.0, {0.1, 0.2, 0.3}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    set(plane->c_spec, cases[i].CH);
    log.traces.clear();
    const SurfaceShade s = shadeOrigin();
    ASSERT_EQ(log.traces.size(), 1u) << "case " << i;
    expectVec(log.traces[0].origin, 0, kSurfaceOffset, 0, "just above the plane");
    expectVec(log.traces[0].direction, 0, 1, 0, "mirror direction");
    const Vector3d &e = cases[i].expected;
    expectVec(s.shadedColor, e.x, e.y, e.z, "case " + std::to_string(i));
  }
  // A shadow ray still traces reflection.
  log.traces.clear();
  shadeOrigin(true);
  EXPECT_EQ(log.traces.size(), 1u);
}

TEST_F(Shading, NoReflectionWithoutReflectivityOrSceneOption) {
  shadeOrigin();
  EXPECT_TRUE(log.traces.empty());
  set(plane->Kr, 0.5);
  host.scene().render.reflection = false;
  syncScene();
  shadeOrigin();
  EXPECT_TRUE(log.traces.empty());
  // Without scene information, nothing is traced either.
  host.scene().render.reflection = true;
  host.services().withhold(LWSCENEINFO_GLOBAL);
  // Activation is repeated after the service is withheld, and again once it is restored, so the
  // handler ends the test with scene information available.
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  shadeOrigin();
  EXPECT_TRUE(log.traces.empty());
  host.services().restore(LWSCENEINFO_GLOBAL);
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

TEST_F(Shading, RefractionGoesThroughAndIsFiltered) {
  set(plane->Kt, 0.5);
  set(plane->eta, 1.5);
  setColor(0.2, 0.4, 0.6);
  log.traceColor = {1, 1, 1};
  struct Case {
    double F;
    Vector3d expected;
  };
  // Unlit again, so the surface's own half is black and the refracted white counts with weight Kt.
  // A full filter tints it: green 0.5 * 0.4 = 0.2.
  const Case cases[] = {{0.0, {0.5, 0.5, 0.5}}, {1.0, {0.1, 0.2, 0.3}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    set(plane->c_tran, cases[i].F);
    log.traces.clear();
    const SurfaceShade s = shadeOrigin();
    ASSERT_EQ(log.traces.size(), 1u) << "case " << i;
    // The offset has the opposite sign to the reflection ray's, so the ray starts on the side it
    // travels into.
    expectVec(log.traces[0].origin, 0, -kSurfaceOffset, 0, "just below the plane");
    expectVec(log.traces[0].direction, 0, -1, 0, "head-on refraction");
    const Vector3d &e = cases[i].expected;
    expectVec(s.shadedColor, e.x, e.y, e.z, "case " + std::to_string(i));
  }
  // Shadow rays, an index of exactly 1 or refraction off in the scene trace nothing.
  log.traces.clear();
  shadeOrigin(true);
  EXPECT_TRUE(log.traces.empty()) << "shadow ray";
  set(plane->eta, 1.0);
  shadeOrigin();
  EXPECT_TRUE(log.traces.empty()) << "index 1";
  set(plane->eta, 1.5);
  // The index is back at 1.5 by now, which leaves the scene option as the reason for tracing
  // nothing.
  host.scene().render.refraction = false;
  syncScene();
  shadeOrigin();
  EXPECT_TRUE(log.traces.empty()) << "refraction off";
}

TEST_F(Shading, AllocatesNothing) {
  addLight();
  set(plane->Kr, 0.5);
  set(plane->Kt, 0.5);
  set(plane->eta, 1.3);
  // Blur takes the shading through the path that can send several reflection rays for one hit.
  plane->refl_blur = 0.3;
  // Room is reserved so that the log's own growth is not counted as an allocation of the shading;
  // clearing the log later keeps that capacity.
  log.traces.reserve(64);
  log.radiosityNormals.reserve(8);
  shadeOrigin();  // warm up
  log.traces.clear();
  test::AllocationCounter counter;
  // Built after the counter starts, so setting up the hit has to be free of allocations as well.
  PlaneHit again = hitAt({}, {0, 1, 0}, {0, -1, 0});
  shadeSurface(again);
  EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace horizel

/*
 * Checks the sums that gatherDirectLight makes from the host's light samples and the module's own
 * unshadowed light, with the falloff, spot cone and projection helpers behind them. The host side
 * is played by fixedIlluminate, which copies out the global answer and appends to the global
 * illuminated, so a test sets answer, gathers, then reads both the sums and the list. Lights go
 * into the host scene first and snapshot() then caches their positions; a light added or moved
 * after that call is not seen where it stands. Expected values are worked out by hand from a white
 * light 4 units above the origin.
 */
#include "render/lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/host_services.h"
#include "cache/item_param_cache.h"
#include "host/host.h"
#include "render/frame_time.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;
using horizel::host::Vec3;

// The test's own `illuminate`: answers a fixed sample and records the lights asked.
struct IlluminateAnswer {
  int result = 1;
  Vector3d direction{0, -1, 0};
  Vector3d color{1, 1, 1};
};
// Shared by the tests through the plain function pointer in access, which can carry no state of
// its own. SetUp puts back the defaults, so a test changes just the fields it cares about.
IlluminateAnswer answer;
std::vector<LWItemID> illuminated;

// The shaded point is ignored, so the same sample comes back wherever the surface is. Recording
// the light before anything else lets tests count the calls even when the result is 0.
int fixedIlluminate(LWItemID light, const LWDVector, LWDVector direction, LWDVector color) {
  illuminated.push_back(light);
  // The host writes its sample even when it reports no light; the module must ignore it.
  answer.direction.store(direction);
  answer.color.store(color);
  return answer.result;
}

void expectVec(const Vector3d &v, double x, double y, double z, const std::string &what) {
  EXPECT_NEAR(v.x, x, 1e-12) << what;
  EXPECT_NEAR(v.y, y, 1e-12) << what;
  EXPECT_NEAR(v.z, z, 1e-12) << what;
}

class Lighting : public ::testing::Test {
 protected:
  // The globals outlive each fixture object, so they are reset here, or one test's sample and
  // light list would leak into the next. Activation must succeed before any lighting call, because
  // it looks up the host services again; hence the ASSERT.
  void SetUp() override {
    answer = IlluminateAnswer{};
    illuminated.clear();
    access.illuminate = fixedIlluminate;
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  }
  // A light 4 units above the origin, no shadows, no falloff, white.
  host::Light &addLight(int type = LWLIGHT_POINT) {
    host::Light light;
    light.type = type;
    light.xf.position = Vec3{0, 4, 0};
    light.shadowType = LWLSHAD_OFF;
    host.scene().lights.push_back(light);
    // The reference points at the light stored in the scene, so a test can go on changing it after
    // this returns. Position and rotation must be set before snapshot().
    return host.scene().lights.back();
  }
  // Light positions come from the global cache, as in a render after newTime.
  void snapshot() { fillGlobalItemCache(currentTime); }

  Host host;
  test::HandlerRecords records;
  LWVolumeAccess access{};
  const Vector3d up{0, 1, 0};
};

TEST_F(Lighting, NoLightsGiveNothing) {
  snapshot();
  const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.4);
  expectVec(sum.diffuse, 0, 0, 0, "diffuse");
  expectVec(sum.specular, 0, 0, 0, "specular");
  EXPECT_TRUE(illuminated.empty());
}

TEST_F(Lighting, HostSampleFromStraightAbove) {
  addLight();
  snapshot();
  // Light travelling along (0, -1, 0) meets the normal (0, 1, 0) at a cosine of 1, and the half
  // vector coincides with the normal as well, so both sums equal the light's colour whatever the
  // exponent.
  const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.0);
  expectVec(sum.diffuse, 1, 1, 1, "diffuse");
  expectVec(sum.specular, 1, 1, 1, "specular, c = 1");
  ASSERT_EQ(illuminated.size(), 1u);
  EXPECT_EQ(illuminated[0], host::lightId(0));
}

TEST_F(Lighting, SpecularExponentFromGlossiness) {
  addLight();
  snapshot();
  // -L chosen so that the half vector with V = up makes a cosine of 0.5 with the normal.
  const Vector3d H{std::sqrt(0.75), 0.5, 0};
  // With H = (0.866, 0.5, 0), the light travels along (-0.866, 0.5, 0), a unit vector. Turned
  // round and added to V it gives H back, whose cosine with the normal is 0.5. The light climbs,
  // so its diffuse cosine is -0.5 and must be cut to 0, while the highlight remains.
  answer.direction = -(H - up);
  struct Case {
    double G, weight;
  };
  // The expected exponents 4, 8 and 128 for glossiness 0, 0.1 and 0.5 fit 2^(10 G + 2): at G = 0.1
  // that is 2^3 = 8, which gives 0.5^8 = 0.0039.
  const Case cases[] = {
      {0.0, std::pow(0.5, 4)}, {0.5, std::pow(0.5, 128)}, {0.1, std::pow(0.5, 8)}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const DirectLight sum = gatherDirectLight(access, {}, up, up, cases[i].G);
    EXPECT_NEAR(sum.specular.x, cases[i].weight, 1e-15) << "case " << i;
    expectVec(sum.diffuse, 0, 0, 0, "light from below the horizon, case " + std::to_string(i));
  }
}

TEST_F(Lighting, FlagsSilenceDiffuseAndSpecularButTheLightIsStillSampled) {
  addLight().flags = LWLFL_NO_DIFFUSE | LWLFL_NO_SPECULAR;
  addLight().flags = LWLFL_NO_SPECULAR;
  snapshot();
  // Both lights would give a diffuse sum of 2 if the flags were ignored. Two recorded calls show
  // that a light with both parts switched off is still put to the host.
  const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.0);
  EXPECT_EQ(illuminated.size(), 2u);
  expectVec(sum.diffuse, 1, 1, 1, "only the second light's diffuse");
  expectVec(sum.specular, 0, 0, 0, "no specular");
}

TEST_F(Lighting, UnlitLightWithoutShadowColourAddsNothing) {
  addLight();
  snapshot();
  // The sample's colour stays white, so a sum of 0 proves that the result code decides and not the
  // colour. The light casts no shadows, so there is no shadow colour to fill in either.
  answer.result = 0;
  const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.0);
  expectVec(sum.diffuse, 0, 0, 0, "diffuse");
  expectVec(sum.specular, 0, 0, 0, "specular");
}

TEST_F(Lighting, ShadowColourFillsWhatTheShadowTookAway) {
  host::Light &light = addLight();
  light.shadowType = LWLSHAD_RAYTRACE;
  light.color = Vec3{0.3, 0.6, 0.9};
  // Shadow colour is pure blue, so its share shows in the z channel alone. The k of each case fits
  // the mean of the unshadowed colour less the mean of what arrived: (0.3 + 0.6 + 0.9) / 3 = 0.6
  // when nothing arrives, and 0.6 - 1.0 = -0.4 in the last case.
  light.shadowColor = Vec3{0, 0, 1};
  snapshot();
  struct Case {
    int result;
    Vector3d hostColor;
    Vector3d expected;
  };
  const Case cases[] = {
      // Fully shadowed: k = 0.6, the shadow colour alone.
      {0, {5, 5, 5}, {0, 0, 0.6}},
      // Unshadowed: k = 0.
      {1, {0.3, 0.6, 0.9}, {0.3, 0.6, 0.9}},
      // Brighter than the light itself: k = -0.4 subtracts shadow colour.
      {1, {0.7, 1.0, 1.3}, {0.7, 1.0, 1.3 - 0.4}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    answer.result = cases[i].result;
    answer.color = cases[i].hostColor;
    // The host's direction is replaced by the module's own (from the light, straight down).
    answer.direction = {1, 0, 0};
    // The host's sideways direction has a cosine of 0 with the normal and would wipe out the
    // diffuse sum, so the expected values are reached just when the module's own direction is
    // used.
    const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.0);
    const Vector3d &e = cases[i].expected;
    expectVec(sum.diffuse, e.x, e.y, e.z, "case " + std::to_string(i));
  }
}

TEST_F(Lighting, DistantLightShinesAlongItsForwardAxis) {
  host::Light &light = addLight(LWLIGHT_DISTANT);
  light.shadowType = LWLSHAD_RAYTRACE;
  light.xf.rotation = Vec3{0, 90, 0};  // pitch 90: forward points straight down
  snapshot();
  // The point lies off to the side on purpose: the line from the light's position would be (3, -4,
  // 3), so (0, -1, 0) can come from the rotation alone.
  const UnshadowedLight u = evaluateLightUnshadowed(host::lightId(0), {3, 0, 3});
  expectVec(u.direction, 0, -1, 0, "forward axis");
  expectVec(u.color, 1, 1, 1, "no falloff for distant lights");
}

TEST(LightFalloff, Codes) {
  struct Case {
    int code;
    double R, dist, expected;
  };
  // Linear is 1 - dist / R, cut to 0 beyond the range: 1 - 1/2 = 0.5, and 0 at distance 3. The
  // inverse kinds are R / dist and its square and may exceed 1 inside the range: 2 / 1 = 2,
  // squared 4. A code that matches no named falloff leaves the light at full strength.
  const Case cases[] = {
      {LWLFALL_OFF, 2, 100, 1},    {LWLFALL_LINEAR, 2, 2, 0},      {LWLFALL_LINEAR, 2, 1, 0.5},
      {LWLFALL_LINEAR, 2, 3, 0},   {LWLFALL_INVDIST, 2, 1, 2},     {LWLFALL_INVDIST, 2, 4, 0.5},
      {LWLFALL_INVDIST2, 2, 1, 4}, {LWLFALL_INVDIST2, 2, 4, 0.25}, {17, 2, 5, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_DOUBLE_EQ(distanceFalloff(cases[i].code, cases[i].R, cases[i].dist), cases[i].expected)
        << "case " << i;
}

TEST(LightFalloff, AtTheLightsPositionStaysFiniteAndContinuous) {
  struct Case {
    int code;
    double R;
  };
  // A linear falloff of range 0 divided 0 by 0 at the light itself.
  const Case cases[] = {
      {LWLFALL_INVDIST, 2}, {LWLFALL_INVDIST2, 2}, {LWLFALL_LINEAR, 0}, {LWLFALL_LINEAR, 2}};
  for (const Case &c : cases) {
    const double at = distanceFalloff(c.code, c.R, 0.0);
    EXPECT_TRUE(std::isfinite(at)) << "code " << c.code << ", range " << c.R;
    EXPECT_GE(at, 1.0) << "code " << c.code << ", range " << c.R;
    // The tolerance scales with the value because the inverse falloffs become huge this close.
    // Agreement between 0 and 1e-18 rules out a special value for exactly 0 that jumps away from
    // its neighbours.
    EXPECT_NEAR(distanceFalloff(c.code, c.R, 1e-18), at, 1e-6 * at)
        << "code " << c.code << ", range " << c.R;
  }
  // For a range of 0 the full light therefore holds at 1e-18 but must be gone by 1e-6.
  EXPECT_EQ(distanceFalloff(LWLFALL_LINEAR, 0, 1e-6), 0.0) << "a range of 0 reaches nowhere";
}

TEST_F(Lighting, FalloffUsesTheCachedPosition) {
  host::Light &light = addLight();
  light.falloff = LWLFALL_INVDIST;
  light.range = 2.0;
  snapshot();
  const UnshadowedLight u = evaluateLightUnshadowed(host::lightId(0), {0, 0, 0});
  expectVec(u.color, 0.5, 0.5, 0.5, "R / dist = 2 / 4");
  expectVec(u.direction, 0, -4, 0, "from the light to P, not normalised");

  // Here the distance is 0, so a plain R / dist would be infinite.
  const UnshadowedLight atLight = evaluateLightUnshadowed(host::lightId(0), {0, 4, 0});
  EXPECT_TRUE(std::isfinite(atLight.color.x));
}

TEST_F(Lighting, LinearFalloffOfNoRangeAtTheLightGivesNoNaN) {
  host::Light &light = addLight();
  light.falloff = LWLFALL_LINEAR;
  light.range = 0.0;
  light.shadowType = LWLSHAD_RAYTRACE;  // shadow colour: the unshadowed light is read too
  snapshot();
  const Vector3d P{0, 4, 0};  // the light's own position
  const UnshadowedLight u = evaluateLightUnshadowed(host::lightId(0), P);
  expectVec(u.color, 1, 1, 1, "the whole light at the light itself");
  // Even without a highlight a NaN would reach the colour (0 × NaN).
  const DirectLight sum = gatherDirectLight(access, P, up, up, 0.4);
  for (double v : {sum.diffuse.x, sum.diffuse.y, sum.diffuse.z, sum.specular.x, sum.specular.y,
                   sum.specular.z})
    EXPECT_TRUE(std::isfinite(v));
}

TEST(SpotCone, SmoothEdge) {
  const double radius = 0.5, edge = 0.2;
  // The first argument of coneFactor is a cosine, so it falls as the angle grows: ci = cos 0.3 =
  // 0.955 is where the soft edge begins and co = cos 0.5 = 0.878 where the light ends. The
  // half-way value 0.5 is reached midway between the cosines, not between the angles.
  const double ci = std::cos(radius - edge), co = std::cos(radius);
  struct Case {
    double s, r, e, expected;
  };
  const Case cases[] = {
      {ci, radius, edge, 1},
      {co, radius, edge, 0},
      {(ci + co) / 2, radius, edge, 0.5},
      {1.0, radius, edge, 1},
      {co - 0.01, radius, edge, 0},
      {co, radius, 0, 1},  // hard cone: s >= cos(radius) is inside
      {co - 1e-9, radius, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(coneFactor(cases[i].s, cases[i].r, cases[i].e), cases[i].expected, 1e-12)
        << "case " << i;
}

TEST_F(Lighting, SpotConeAroundTheCachedAxis) {
  host::Light &light = addLight(LWLIGHT_SPOT);
  light.xf.rotation = Vec3{0, 90, 0};  // looking straight down
  light.coneDegrees = 30.0;
  light.edgeDegrees = 0.0;
  snapshot();
  // From 4 units up, a point 1 to the side is atan(1/4) = 14 degrees off the axis and one 4 to the
  // side is 45, on either side of the 30 degree cone. With no soft edge the factor is exactly 1 or
  // 0.
  const UnshadowedLight inside = evaluateLightUnshadowed(host::lightId(0), {1, 0, 0});
  const UnshadowedLight outside = evaluateLightUnshadowed(host::lightId(0), {4, 0, 0});
  expectVec(inside.color, 1, 1, 1, "14 degrees off the axis");
  expectVec(outside.color, 0, 0, 0, "45 degrees off the axis");
}

TEST_F(Lighting, ProjectionMappingThroughTheSquarePyramid) {
  host::Light &light = addLight(LWLIGHT_SPOT);
  light.xf.position = Vec3{0, 0, 0};  // at the origin looking along +Z
  light.coneDegrees = 45.0;
  snapshot();
  struct Case {
    Vector3d P;
    bool ok;
    double u, v;
  };
  // Across the axis the point is divided by its depth times tan 45 = 1, so (1, 0, 2) gives q.x =
  // 0.5 and u = (1 + 0.5) / 2 = 0.75. The v axis runs the other way: q.y = 0.5 gives (1 - 0.5) / 2
  // = 0.25. A side offset of 2.1 at depth 2 gives 1.05, outside the image.
  const Case cases[] = {
      {{1, 0, 2}, true, 0.75, 0.5}, {{0, 1, 2}, true, 0.5, 0.25},  // v = 0 is the edge along +Up
      {{0, 0, 0.5}, false, 0, 0},  // closer than cot 45 degrees along the axis
      {{2.1, 0, 2}, false, 0, 0},  // |q.x| > 1
      {{0, 0, -2}, false, 0, 0},   // behind the light
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    double u = -1, v = -1;
    const bool ok = spotProjectionCoordinates(host::lightId(0), cases[i].P, u, v);
    EXPECT_EQ(ok, cases[i].ok) << "case " << i;
    // Coordinates are compared just for accepted points; after a refusal the test asks nothing of
    // u and v.
    if (ok && cases[i].ok) {
      EXPECT_NEAR(u, cases[i].u, 1e-12) << "case " << i;
      EXPECT_NEAR(v, cases[i].v, 1e-12) << "case " << i;
    }
  }
  // No new snapshot follows, so the angle must be read from the host at the time of the call. At
  // 45 degrees the point (0, 0, 5) would have been accepted.
  light.coneDegrees = 90.0;
  double u = 0, v = 0;
  EXPECT_FALSE(spotProjectionCoordinates(host::lightId(0), {0, 0, 5}, u, v))
      << "a cone of 90 degrees cannot be projected";
}

TEST(ProjectPoint, DividesByWUnlessZero) {
  double m[16] = {};
  // An identity matrix but for m[15], which alone sets w here: w = 2 halves (2, 4, 6) to (1, 2,
  // 3).
  m[0] = m[5] = m[10] = 1;
  m[15] = 2;
  double w = 0;
  Vector3d q = projectPoint({2, 4, 6}, m, w);
  EXPECT_EQ(w, 2);
  expectVec(q, 1, 2, 3, "divided by w");
  m[15] = 0;
  q = projectPoint({2, 4, 6}, m, w);
  EXPECT_EQ(w, 0);
  expectVec(q, 2, 4, 6, "w = 0 leaves the point undivided");
}

TEST_F(Lighting, MissingServicesGatherNoLight) {
  addLight();
  snapshot();
  for (const char *name : {LWITEMINFO_GLOBAL, LWLIGHTINFO_GLOBAL}) {
    host.services().withhold(name);
    // Services are looked up on activation, so withholding one has no effect until the handler is
    // activated again.
    ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
    illuminated.clear();
    const DirectLight sum = gatherDirectLight(access, {}, up, up, 0.0);
    expectVec(sum.diffuse, 0, 0, 0, name);
    expectVec(sum.specular, 0, 0, 0, name);
    if (hostServices.lightInfo == nullptr) {
      const UnshadowedLight u = evaluateLightUnshadowed(host::lightId(0), {});
      expectVec(u.color, 0, 0, 0, name);
    }
    prepareProjectionImages();  // must not crash either
    host.services().restore(name);
  }
  // The found services are shared beyond this test, so they are looked up once more with both
  // restored.
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

TEST_F(Lighting, LightMissingFromTheCacheStandsAtTheOrigin) {
  snapshot();  // empty scene
  host::Light &light = addLight();
  light.falloff = LWLFALL_INVDIST;
  light.range = 1.0;
  // Positions were cached while the scene was empty, so the origin stands in for (0, 4, 0). The
  // distance is then 2 and the falloff 1 / 2 = 0.5; from the light's real position it would be
  // about 0.22.
  const UnshadowedLight u = evaluateLightUnshadowed(host::lightId(0), {0, 0, 2});
  expectVec(u.color, 0.5, 0.5, 0.5, "distance to the origin");
  expectVec(u.direction, 0, 0, 2, "from the origin");
}

}  // namespace
}  // namespace horizel

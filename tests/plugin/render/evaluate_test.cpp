/*
 * Sends single rays at a plane through the handler's evaluate callback and checks the samples that
 * come back: their number, distance, colour and opacity. The fixture's ray functions write into
 * `log`, which the tests clear between cases so that entry 0 belongs to the current ray. Scene
 * changes reach the module through syncScene(), and tests that withhold or replace the scene, item
 * or fog service activate the handler again, both after the change and after undoing it. Spot
 * size, transmission opacity and fog amount are also checked by direct calls.
 */
#include "render/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plane_fixture.h"

namespace horizel {
namespace {

class Evaluate : public test::PlaneFixture {
 protected:
  // Calls through the handler's record, as the host does, with the fixture's one access record; a
  // test describes the ray by changing `access` beforehand.
  double run() { return records.handler.evaluate(plane, &access); }
};

// Distances are lengths in space, not multiples of the direction given: for (0, -2, 0) the
// multiple would be 5, yet 10 is expected. In the third case the direction has length 5 and falls
// 4, so 8 down takes 8 / 0.8 = 10.
TEST_F(Evaluate, HitsFromAboveAndBelow) {
  struct Case {
    Vector3d o, dir;
    double altitude;
    double dist;
    double normalY;
  };
  const Case cases[] = {
      {{0, 10, 0}, {0, -2, 0}, 0.0, 10.0, 1.0},
      {{0, -10, 0}, {0, 2, 0}, 0.0, 10.0, -1.0},
      {{0, 10, 0}, {3, -4, 0}, 2.0, 10.0, 1.0},  // 8 down along a 3-4-5 slope
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.samples.clear();
    log.radiosityNormals.clear();
    plane->altitude = cases[i].altitude;
    cameraRay(cases[i].o, cases[i].dir);
    EXPECT_EQ(run(), 1.0) << "case " << i;
    ASSERT_EQ(log.samples.size(), 1u) << "case " << i;
    EXPECT_DOUBLE_EQ(log.samples[0].dist, cases[i].dist) << "case " << i;
    EXPECT_EQ(log.samples[0].stride, 0.00001) << "case " << i;
    // The normal is seen through the radiosity call, which receives it as its direction argument.
    // ASSERT guards the access to entry 0 below.
    ASSERT_FALSE(log.radiosityNormals.empty()) << "case " << i;
    EXPECT_EQ(log.radiosityNormals[0].y, cases[i].normalY)
        << "the normal faces the ray, case " << i;
  }
}

// A miss still returns 1.0, so the empty sample list is what tells it from a hit.
TEST_F(Evaluate, MissesAddNothing) {
  struct Case {
    Vector3d o, dir;
    double nearClip, farClip;
  };
  // In the fourth case the hit at 10 plus the stride of 0.00001 ends at 10.00001, past the far
  // limit of 10.000005.
  const Case cases[] = {
      {{0, 10, 0}, {1, 0, 0}, 0, 1e30},        // horizontal
      {{0, 10, 0}, {0, 1, 0}, 0, 1e30},        // away from the plane
      {{0, 10, 0}, {0, 0, 0}, 0, 1e30},        // no direction at all
      {{0, 10, 0}, {0, -1, 0}, 0, 10.000005},  // within the stride of the far limit
      {{0, 10, 0}, {0, -1, 0}, 30, 25},        // near limit beyond the far limit
      {{0, 0, 0}, {0, -1, 0}, 0, 1e30},        // origin on the plane: t = 0
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.samples.clear();
    cameraRay(cases[i].o, cases[i].dir);
    // Both limits are set for each case, since `access` keeps what the case before left in it.
    access.nearClip = cases[i].nearClip;
    access.farClip = cases[i].farClip;
    EXPECT_EQ(run(), 1.0) << "case " << i;
    EXPECT_TRUE(log.samples.empty()) << "case " << i;
  }
}

// The plane is met at 10, before the near limit of 15. The hit isn't dropped; its sample is placed
// at the near limit.
TEST_F(Evaluate, NearClipMovesTheSample) {
  access.nearClip = 15;
  access.farClip = 15.5;
  run();
  ASSERT_EQ(log.samples.size(), 1u);
  EXPECT_EQ(log.samples[0].dist, 15.0);
  log.samples.clear();
  access.nearClip = 0;
  // The sample ends at 10.00001, which this limit just admits, in contrast to 10.000005 among the
  // misses.
  access.farClip = 10.00002;
  run();
  EXPECT_EQ(log.samples.size(), 1u) << "just inside the far limit";
}

// The last argument is the cosine between ray and normal. Enhanced, the plain size of 0.01 is
// multiplied by 0.5 / |cosine|: 0.5 leaves it as it is, and -0.1 gives 0.05, the sign having no
// effect.
TEST_F(Evaluate, SpotSizeWithAndWithoutEnhancedAA) {
  host.scene().render.samples = 4;
  // The sample count was changed after activation, so it has to be passed on before the module can
  // divide by sqrt(4) = 2.
  syncScene();
  access.frustum = 0.002;
  const double P[3] = {0, 0, 0};
  cameraRay({0, 10, 0}, {0, -1, 0});
  const double plain = 10 * 0.002 / 2;  // |O - P| frustum / sqrt(samples)
  plane->enhance_aa = 0;
  EXPECT_DOUBLE_EQ(textureSpotSize(*plane, access, P, 0.5), plain);
  plane->enhance_aa = 1;
  EXPECT_DOUBLE_EQ(textureSpotSize(*plane, access, P, 0.5), plain) << "60 degrees: 0.5 / 0.5";
  EXPECT_DOUBLE_EQ(textureSpotSize(*plane, access, P, -0.1), plain * 5) << "grows as 1/|V.N|";
  EXPECT_DOUBLE_EQ(textureSpotSize(*plane, access, P, 0.0), 0.5 * 10 * 0.002 / 1e-16 / 2)
      << "cosine never below 1e-16";
  // Without the scene record there is no sample count to read, and the size is that of one sample:
  // 10 * 0.002 = 0.02, with no division.
  host.services().withhold(LWSCENEINFO_GLOBAL);
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  plane->enhance_aa = 0;
  EXPECT_DOUBLE_EQ(textureSpotSize(*plane, access, P, 1.0), 10 * 0.002) << "one sample";
  // Restoring the service isn't enough by itself; the second activation lets the module find it
  // again.
  host.services().restore(LWSCENEINFO_GLOBAL);
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

TEST_F(Evaluate, OpacityRules) {
  addLight();
  struct Case {
    bool shadowRay;
    int castShadow;
    double Kt, F, eta;
    double opacity;  // the same in every channel
  };
  const Case cases[] = {
      {false, 1, 0.0, 0.0, 1.0, kOpaque},        // opaque camera ray
      {false, 1, 0.5, 0.0, 1.0, std::log(2.0)},  // half transparent
      {false, 1, 0.5, 0.0, 1.33, kOpaque},       // refracting: the module traces behind
      {true, 1, 0.5, 0.0, 1.33, std::log(2.0)},  // shadow rays ignore the index
      {true, 1, 0.0, 0.0, 1.0, kOpaque},         // opaque shadow caster
      {true, 0, 0.0, 0.0, 1.0, 0.0},             // casts no shadow
      {false, 0, 0.0, 0.0, 1.0, kOpaque},        // cast_shadow is about shadow rays only
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    log.samples.clear();
    plane->cast_shadow = c.castShadow;
    set(plane->Kt, c.Kt);
    set(plane->c_tran, c.F);
    set(plane->eta, c.eta);
    // The source item alone makes a ray a shadow ray here; origin and direction stay those of the
    // fixture's camera ray.
    access.source = c.shadowRay ? host::lightId(0) : host::cameraId(0);
    run();
    ASSERT_EQ(log.samples.size(), 1u) << "case " << i;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(log.samples[0].opacity[k], c.opacity, 1e-12) << "case " << i << " channel " << k;
  }
}

// Reports with 0 that it has no irradiance to give, while greyRadiance below answers every
// direction with the same grey.
int noIrradiance(const LWDVector, const LWDVector, LWDVector, LWDVector) {
  return 0;
}
int greyRadiance(const LWDVector, double, LWDVector color) {
  color[0] = color[1] = color[2] = 0.25;
  return 1;
}

// The shading a frame's hits get, chosen when the frame begins: a projecting plane shows the
// ground to every ray but the lights', whose rays meet its surface; a catcher lets the lights'
// rays through; without the environment there is no ground to project.
TEST_F(Evaluate, EachFramesShadingModeAndTheLightsRays) {
  addLight();
  HzEnvironmentFuncs environment{noIrradiance, greyRadiance};
  host.services().add(HZENVIRONMENT_GLOBAL, &environment);
  set(plane->Kt, 0.5);
  // With Kt at 0.5 an ordinary surface has depth ln 2. -1 can't be a depth and marks the rays that
  // must add no sample.
  const double surface = std::log(2.0), catcher = 0.0, ground = kOpaque, none = -1;
  struct Case {
    const char *what;
    int catcher, projection;
    bool offered;  // the host offers the environment
    ShadingMode mode;
    double cameraOpacity, lightOpacity;  // `none`: no sample
  };
  const Case cases[] = {
      {"a plain plane", 0, 0, true, ShadingMode::Surface, surface, surface},
      {"a catcher", 1, 0, true, ShadingMode::Catcher, catcher, none},
      {"a projecting plane", 0, 1, true, ShadingMode::ProjectedGround, ground, surface},
      {"a projecting catcher", 1, 1, true, ShadingMode::ProjectedGround, ground, none},
      {"a projecting plane without the environment", 0, 1, false, ShadingMode::Surface, surface,
       surface},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    plane->shadow_catcher = c.catcher;
    plane->ground_projection = c.projection;
    if (!c.offered) host.services().withhold(HZENVIRONMENT_GLOBAL);
    // The service is withheld before this call because the mode is settled when rendering and the
    // frame begin. The mode is read only after newFrame(), once the changed plane settings have
    // taken effect.
    ASSERT_EQ(records.rend.init(plane, 0), nullptr);
    newFrame();
    EXPECT_EQ(plane->shadingMode, c.mode);
    // Both rays belong to the same frame and mode, so a difference between them comes from the
    // ray's source.
    for (const bool fromLight : {false, true}) {
      SCOPED_TRACE(fromLight ? "a light's ray" : "a camera ray");
      const double opacity = fromLight ? c.lightOpacity : c.cameraOpacity;
      access.source = fromLight ? host::lightId(0) : host::cameraId(0);
      log.samples.clear();
      run();
      ASSERT_EQ(log.samples.size(), opacity == none ? 0u : 1u);
      if (opacity != none) {
        EXPECT_NEAR(log.samples[0].opacity[0], opacity, 1e-12);
      }
    }
    // Ends what init began, so the next case starts a render of its own; the environment is
    // offered again for it too.
    records.rend.cleanup(plane);
    host.services().restore(HZENVIRONMENT_GLOBAL);
  }
  access.source = host::cameraId(0);
}

// In the expected values a channel lets T * (1 - F + F * C) through, and the opacity is minus its
// logarithm. T = 0.5, F = 1 and C = 0.25 give 0.125, so ln 8; T = 0.5, F = 0.5 and C = 0 give
// 0.25, so ln 4. The third case shows that a transparency as small as 0.0009 already counts as
// opaque.
TEST(TransmissionOpacity, ColourFilterAndBlockedChannels) {
  struct Case {
    double T, F;
    double C[3];
    double expected[3];
  };
  const Case cases[] = {
      {0.5, 1.0, {1, 0.5, 0.25}, {std::log(2.0), std::log(4.0), std::log(8.0)}},
      {0.5, 0.5, {0, 0, 0}, {std::log(4.0), std::log(4.0), std::log(4.0)}},
      {0.0009, 0.0, {1, 1, 1}, {kOpaque, kOpaque, kOpaque}},
      // Nothing passes in a channel: blocked with a finite depth, never inf or NaN.
      {0.5, 1.0, {0, 1, -0.5}, {kOpaque, std::log(2.0), kOpaque}},
      {1.0, 1.0, {1e-320, 1, 1}, {kOpaque, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Starts at -1, which no case expects, so a channel left unwritten fails.
    double opacity[3] = {-1, -1, -1};
    transmissionOpacity(cases[i].T, cases[i].F, cases[i].C, opacity);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(opacity[k])) << "case " << i << " channel " << k;
      EXPECT_NEAR(opacity[k], cases[i].expected[k], 1e-12) << "case " << i << " channel " << k;
    }
  }
}

// The distance becomes a fraction between the two limits, here 50 / 200 = 0.25, is bent by the fog
// type and then scaled to the range of amounts. The first nonlinear type gives 0.25 * 1.75 =
// 0.4375; linear fog between 0.2 and 0.6 gives 0.2 + 0.25 * 0.4 = 0.3. With equal limits the
// fraction would be 0 / 0, so a distance at the limit takes the maximum amount and one before it
// the minimum.
TEST(FogAmount, TypesAndLimits) {
  struct Case {
    int type;
    double t, minD, maxD, minA, maxA, expected;
  };
  const double a = 0.25;
  const Case cases[] = {
      {LWFOG_LINEAR, 50, 0, 200, 0, 1, a},
      {LWFOG_NONLINEAR1, 50, 0, 200, 0, 1, a * (2 - a)},
      {LWFOG_NONLINEAR2, 50, 0, 200, 0, 1, std::sqrt(std::sin(a * M_PI / 2))},
      {LWFOG_LINEAR, 50, 0, 200, 0.2, 0.6, 0.2 + a * 0.4},
      {LWFOG_LINEAR, 5, 10, 20, 0.2, 0.6, 0.2},   // before the minimum distance
      {LWFOG_LINEAR, 25, 10, 20, 0.2, 0.6, 0.6},  // beyond the maximum distance
      {7, 50, 0, 200, 0, 1, a},                   // unknown types are linear
      // Equal distances: a step, never NaN.
      {LWFOG_LINEAR, 10, 10, 10, 0.2, 0.6, 0.6},
      {LWFOG_NONLINEAR2, 10, 10, 10, 0.2, 0.6, 0.6},
      {LWFOG_LINEAR, 9, 10, 10, 0.2, 0.6, 0.2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const double f = fogAmount(c.type, c.t, c.minD, c.maxD, c.minA, c.maxA);
    EXPECT_NEAR(f, c.expected, 1e-12) << "case " << i;
  }
}

// Wraps the real fog record to count its queries.
int fogQueries = 0;
const LWFogInfo *realFog = nullptr;
// The fog record holds plain function pointers, which can't carry state, so the counter and the
// real record are globals.
double countedMinDist(LWTime time) {
  ++fogQueries;
  return realFog->minDist(time);
}

// No light is added, so the colour of a sample is the fog's share alone. For the red channel that
// is 0.25 * 0.7 = 0.175, and half of it, 0.0875, where the plane is half transparent.
TEST_F(Evaluate, FogIsScaledAndMeasuredAtTheHit) {
  host.scene().fog.type = LWFOG_LINEAR;
  host.scene().fog.minDistance = 0.0;
  host.scene().fog.maxDistance = 100.0;
  host.scene().fog.color = host::Vec3{0.7, 0.7, 0.8};
  // Comes before the record is copied, so that the copy already has the linear type.
  syncScene();
  realFog = host.services().lookupAs<const LWFogInfo>(LWFOGINFO_GLOBAL);
  ASSERT_NE(realFog, nullptr);
  LWFogInfo wrapped = *realFog;
  wrapped.minDist = countedMinDist;
  host.services().add(LWFOGINFO_GLOBAL, &wrapped);
  // Makes the module look the fog service up again and find the wrapped record.
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  plane->fog_scale = 2.0;
  cameraRay({0, 50, 0}, {0, -1, 0});  // t = 50: fog amount 0.25 over 0..200

  struct Case {
    int fogFlag;
    double Kt, eta;
    Vector3d expected;  // the unlit plane is black, so only fog shows
  };
  const Case cases[] = {
      {0, 0.0, 1.0, {0, 0, 0}},
      {1, 0.0, 1.0, {0.25 * 0.7, 0.25 * 0.7, 0.25 * 0.8}},
      {1, 0.5, 1.0, {0.5 * 0.25 * 0.7, 0.5 * 0.25 * 0.7, 0.5 * 0.25 * 0.8}},  // seen through
      {1, 0.5, 1.5, {0.25 * 0.7, 0.25 * 0.7, 0.25 * 0.8}},                    // opaque to the host
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    log.samples.clear();
    fogQueries = 0;
    plane->fog_flag = cases[i].fogFlag;
    set(plane->Kt, cases[i].Kt);
    set(plane->eta, cases[i].eta);
    run();
    ASSERT_EQ(log.samples.size(), 1u) << "case " << i;
    // Counts the calls for the minimum distance: one for a hit with fog, none when the plane's fog
    // is switched off.
    EXPECT_EQ(fogQueries, cases[i].fogFlag ? 1 : 0) << "case " << i;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(log.samples[0].color[k], cases[i].expected[k], 1e-12)
          << "case " << i << " channel " << k;
  }
  host.scene().fog.type = LWFOG_NONE;
  // `wrapped` is a local, so the real record goes back into the services, and the activation below
  // makes the module let go of the copy before the test ends.
  host.services().add(LWFOGINFO_GLOBAL, const_cast<LWFogInfo *>(realFog));
  syncScene();
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

// The ray comes from a light and the plane casts no shadow, which gives opacity 0 when the light
// is recognised. Without item info the source can't be identified, and the opaque result shows
// that the shadow rule wasn't applied.
TEST_F(Evaluate, MissingItemInfoMeansNoShadowRay) {
  addLight();
  plane->cast_shadow = 0;
  access.source = host::lightId(0);
  host.services().withhold(LWITEMINFO_GLOBAL);
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  run();
  ASSERT_EQ(log.samples.size(), 1u);
  EXPECT_EQ(log.samples[0].opacity[0], kOpaque) << "treated as a camera ray";
  host.services().restore(LWITEMINFO_GLOBAL);
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

// Evaluation runs for every ray, so neither a hit nor a miss may allocate memory. Reflection blur,
// fog and a light are switched on to take the count through more of the shading.
TEST_F(Evaluate, AllocatesNothingOnHitsAndMisses) {
  addLight();
  set(plane->Kr, 0.3);
  plane->refl_blur = 0.5;
  host.scene().fog.type = LWFOG_LINEAR;
  syncScene();
  // The log's vectors belong to the test and would be counted when they grow. Room is reserved in
  // advance, and clear() keeps it.
  log.samples.reserve(8);
  log.traces.reserve(64);
  log.radiosityNormals.reserve(8);
  // The plain plane, then a shadow catcher half faded out, lit by a light casting shadows.
  for (int compositing : {0, 1}) {
    plane->shadow_catcher = compositing;
    // The hit at distance 10 lies halfway between 5 and 15.
    plane->fade_start = compositing ? 5 : 0;
    plane->fade_end = compositing ? 15 : 0;
    host.scene().lights[0].shadowType = compositing ? LWLSHAD_RAYTRACE : LWLSHAD_OFF;
    access.flags = LWVEF_CAMERA;
    cameraRay({0, 10, 0}, {0, -2, 0});
    log.samples.clear();
    // Memory allocated once, on first use, falls into this run and stays out of the count.
    run();  // warm up
    long count = -1;
    {
      test::AllocationCounter counter;
      run();
      cameraRay({0, 10, 0}, {0, 1, 0});
      run();
      // Read inside the block and checked after it, so that allocations made by the test framework
      // aren't counted.
      count = counter.count();
    }
    EXPECT_EQ(count, 0) << compositing;
    // One sample from the warm-up and one from the counted hit; the miss adds none. This also
    // shows that the counted ray did reach the plane.
    EXPECT_EQ(log.samples.size(), 2u) << compositing;
  }
}

}  // namespace
}  // namespace horizel

// Layered textures and texture contexts through "Texture Functions 3".
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "host/animation/envelopes.h"
#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "host/textures/noise.h"
#include "host/textures/patterns.h"
#include "host/textures/texture.h"
#include "host/textures/texture_store.h"
#include "lwenvelope.h"
#include "lwtexture.h"
#include "lwvparm.h"

namespace horizel::host {
namespace {

// Drives the host's texture function table with small textures whose results can be worked out by
// hand. A test creates a texture, adds layers, sets their parameters and evaluates it on a shading
// record from pointAt. Gradient keys and inputs are set on the host's own layer objects, reached
// through fromId. The context tests add callbacks that log into the global gLog, so that pointer
// must be set before the callbacks run and stay set until the context is destroyed. For context
// inputs, newTime prepares the time record that evaluate then reads.
LWMicropol pointAt(double x, double y, double z, double spot = 0) {
  // The braces zero the record, so a test that sets no normal or ray evaluates with both at zero.
  LWMicropol mp{};
  // Object and world positions are kept equal, so a result does not depend on which of the two a
  // layer reads.
  mp.oPos[0] = mp.wPos[0] = x;
  mp.oPos[1] = mp.wPos[1] = y;
  mp.oPos[2] = mp.wPos[2] = z;
  mp.spotSize = spot;
  return mp;
}

class TextureTest : public ::testing::Test {
 protected:
  // Must stay the first member: the table pointers below are initialised from it, and members are
  // initialised in declaration order.
  Host host;
  const LWTextureFuncs *tx = host.services().lookupAs<const LWTextureFuncs>(LWTEXTUREFUNCS_GLOBAL);
  const LWEnvelopeFuncs *env =
      host.services().lookupAs<const LWEnvelopeFuncs>(LWENVELOPEFUNCS_GLOBAL);
  const LWChannelInfo *chan = host.services().lookupAs<const LWChannelInfo>(LWCHANNELINFO_GLOBAL);

  double scalarAt(LWTextureID t, double x, double y, double z, double spot = 0) {
    LWMicropol mp = pointAt(x, y, z, spot);
    // The -1 values would show up in the result if evaluate wrote nothing; a texture with no
    // effective layer gives 0 instead.
    double v[3] = {-1, -1, -1};
    tx->evaluate(t, &mp, v);
    return v[0];
  }
  // A layer with the same value everywhere: a checker whose two values agree.
  LWTLayerID constantLayer(LWTextureID t, double value, int blend, double opacity) {
    LWTLayerID l = tx->layerAdd(t, LWTLT_CHECKER);
    tx->setParam(l, LWTXTAG_VALUE, &value);
    tx->setParam(l, LWTXTAG_VALUE2, &value);
    // Each tag gets a pointer to a variable of its own type, an int for the blend mode and a
    // double for the opacity.
    tx->setParam(l, LWTXTAG_BLEND, &blend);
    tx->setParam(l, LWTXTAG_OPACITY, &opacity);
    return l;
  }
};

// Brute-force average of an indicator over a box, to check the closed forms against.
template <class F>
double boxAverage(F indicator, double x, double w) {
  // Samples sit at the midpoints of n equal steps, so a jump in the indicator costs at most half a
  // step, 2.5e-6 of the average. The widest box, 9.9, crosses about twenty line edges, at most
  // 5e-5 in all and within the 1e-4 tolerance.
  const int n = 200000;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += indicator(x - 0.5 * w + (i + 0.5) * w / n);
  return sum / n;
}

TEST(FilteredPatterns, MatchBruteForceAverages) {
  // Compared with zero, not with one, because fmod keeps the sign: at x = -0.5 the floor is -1 and
  // fmod gives -1, which is still an odd cell.
  auto odd = [](double x) { return std::fmod(std::floor(x), 2.0) != 0.0 ? 1.0 : 0.0; };
  auto line = [](double x) {
    // The shift by half the line width centres each line on an integer, so a line of width 0.1
    // covers -0.05 to 0.05 around zero.
    double s = x + 0.05;
    return s - std::floor(s) < 0.1 ? 1.0 : 0.0;
  };
  // Zero widths check plain point sampling. A width of 2 centred on 2 covers one whole period, 1
  // to 3, and must give one half for the odd cells. The last case looks for lost precision far
  // from the origin.
  struct Case {
    double x, w;
  } cases[] = {{0.5, 0.0},  {1.5, 0.0}, {-0.5, 0.0}, {0.3, 0.5},   {0.9, 0.4},
               {-1.2, 1.7}, {2.0, 2.0}, {7.25, 3.3}, {-40.1, 9.9}, {1e4 + 0.2, 0.05}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    double x = cases[i].x, w = cases[i].w;
    double wantOdd = w > 0 ? boxAverage(odd, x, w) : odd(x);
    double wantLine = w > 0 ? boxAverage(line, x, w) : line(x);
    EXPECT_NEAR(filteredOddFraction(x, w), wantOdd, 1e-4) << "case " << i;
    EXPECT_NEAR(filteredLineFraction(x, w, 0.1), wantLine, 1e-4) << "case " << i;
  }
}

TEST(FilteredPatterns, NonFiniteInputGivesTheAverage) {
  // The fallback is the long-run average of each pattern: one half for the cells and the line
  // width, here 0.2, for the lines. A NaN that leaked through would fail, since it equals nothing.
  EXPECT_EQ(filteredOddFraction(INFINITY, 0.1), 0.5);
  EXPECT_EQ(filteredOddFraction(1.5, NAN), 0.5);
  EXPECT_EQ(filteredLineFraction(NAN, 0.1, 0.2), 0.2);
  EXPECT_EQ(fractalNoise({NAN, 0, 0}, 4, 0), 0.5);
}

// Finite points beyond the 64-bit integers (a point far out seen through a tiny texture
// size) still find their lattice cell, and near the largest doubles, where a finer octave's
// coordinate overflows, that octave adds nothing: the noise stays a value in range (not NaN),
// the same each time.
TEST(FilteredPatterns, NoiseFarBeyondTheIntegersStaysInRange) {
  for (double far : {1e19, -1e19, 2.5e30, -2.5e30, 1e300, -1.7e308}) {
    const Vec3 points[] = {{far, 0.5, 0.5}, {0.5, far, 0.5}, {0.5, 0.5, far}, {far, far, far}};
    for (const Vec3 &p : points) {
      const double v = fractalNoise(p, 4, 0);
      EXPECT_GE(v, 0.0) << far;
      EXPECT_LE(v, 1.0) << far;
      EXPECT_EQ(v, fractalNoise(p, 4, 0)) << far;
    }
  }
}

TEST_F(TextureTest, CheckerFadesToItsAverageAsTheSpotGrows) {
  LWTextureID t = tx->create(LWVPTX_COLOR, "C", nullptr, nullptr);
  LWTLayerID l = tx->layerAdd(t, LWTLT_CHECKER);
  double white[3] = {1, 1, 1}, red[3] = {0.8, 0, 0};
  tx->setParam(l, LWTXTAG_COLOR, white);
  tx->setParam(l, LWTXTAG_COLOR2, red);
  // Halfway between the two colours: (1 + 0.8) / 2 = 0.9 for red and (1 + 0) / 2 = 0.5 for green
  // and blue.
  const double average[3] = {0.9, 0.5, 0.5};
  // Points in both kinds of cell, the plane at y = 0 exactly (a cell boundary of a solid
  // checker, which a planar one does not have).
  const double points[][3] = {{0.3, 0, 0.2}, {1.3, 0, 0.2}, {-0.7, 0, 5.6}, {123.4, 0, -77.9}};
  for (size_t p = 0; p < std::size(points); ++p) {
    double previous = 1e9;
    // The spots must stay in ascending order, because each result is compared with the one before
    // it.
    for (double spot : {0.0, 0.1, 0.5, 1.0, 3.1, 10.3, 1000.7, 1e12, double(INFINITY)}) {
      LWMicropol mp = pointAt(points[p][0], points[p][1], points[p][2], spot);
      double c[3];
      tx->evaluate(t, &mp, c);
      // Blue is left out because it has the same values as green in both colours and would only
      // count the same error twice.
      double off = std::fabs(c[0] - average[0]) + std::fabs(c[1] - average[1]);
      if (spot == 0) {
        // Both colours are equally far from the average: white is off by 0.1 + 0.5, and red by 0.1
        // + 0.5 as well.
        EXPECT_NEAR(off, 0.6, 1e-12) << "point " << p << ": a pure cell colour";
      }
      EXPECT_LE(off, previous + 1e-12) << "point " << p << " spot " << spot;
      EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1])) << "point " << p;
      // A wide but finite box can still hold part of an unpaired cell, so the result is close to
      // the average without being equal to it.
      if (spot >= 1000) {
        EXPECT_NEAR(off, 0.0, 2e-3) << "point " << p << " spot " << spot;
      }
      previous = off;
    }
  }
}

TEST_F(TextureTest, GrazingRaysWidenTheFilterAlongTheirDirection) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "C", nullptr, nullptr);
  tx->layerAdd(t, LWTLT_CHECKER);  // values 1 and 0: the average is 0.5
  // The same point and spot, near a cell edge across X; the ray comes from straight above,
  // then ever flatter along +X. Seen head-on the spot stays inside its cell.
  struct Case {
    // The bounds tighten as the ray flattens. The cosine between ray and normal is slope / sqrt(1
    // + slope²), about 0.71, 0.2 and 0.002 for the last three cases. The first bound, 0.5, is as
    // far as values of 0 and 1 can lie from their average.
    double slope, maxOff;
  } cases[] = {{1e9, 0.5}, {1.0, 0.49}, {0.2, 0.2}, {0.002, 0.01}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWMicropol mp = pointAt(0.9, 0, 0.4, 0.15);
    mp.gNorm[1] = 1;
    mp.ray[0] = 1;
    // Negative, so the ray travels down against the upward normal.
    mp.ray[1] = -cases[i].slope;
    double v[3];
    tx->evaluate(t, &mp, v);
    EXPECT_LE(std::fabs(v[0] - 0.5), cases[i].maxOff) << "case " << i;
  }
}

TEST_F(TextureTest, BlendModesAndInvert) {
  // The lower layer is an opaque 0.5 and the upper one 0.2 at half opacity. Normal gives 0.35, add
  // 0.6 and subtract 0.4. Multiply gives 0.3, because opacity fades the factor towards one: 0.5 ×
  // 0.6. Inverting turns 0.2 into 0.8 before the blend, so the last case gives 0.65.
  struct Case {
    int blend;
    bool invert;
    double want;
  } cases[] = {
      {LWTXBLEND_NORMAL, false, 0.5 + 0.5 * (0.2 - 0.5)},
      {LWTXBLEND_ADD, false, 0.5 + 0.5 * 0.2},
      {LWTXBLEND_SUBTRACT, false, 0.5 - 0.5 * 0.2},
      {LWTXBLEND_MULTIPLY, false, 0.5 * (0.5 + 0.5 * 0.2)},
      {LWTXBLEND_NORMAL, true, 0.5 + 0.5 * (0.8 - 0.5)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWTextureID t = tx->create(LWVPTX_PERCENT, "P", nullptr, nullptr);
    constantLayer(t, 0.5, LWTXBLEND_NORMAL, 1.0);
    LWTLayerID top = constantLayer(t, 0.2, cases[i].blend, 0.5);
    // Copied from the bool into an int so that the pointer passed on refers to a whole int.
    int invert = cases[i].invert;
    tx->setParam(top, LWTXTAG_INVERT, &invert);
    LWMicropol mp = pointAt(0.3, 0, 0.3);
    double v[3] = {0, 0, 0};
    double opacity = tx->evaluate(t, &mp, v);
    EXPECT_NEAR(v[0], cases[i].want, 1e-12) << "case " << i;
    // The opaque lower layer already covers everything, and no blend mode above it may lower the
    // combined opacity.
    EXPECT_NEAR(opacity, 1.0, 1e-12) << "case " << i;
    tx->destroy(t);
  }
}

TEST_F(TextureTest, CombinedOpacityOfPartlyOpaqueLayers) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "P", nullptr, nullptr);
  constantLayer(t, 1.0, LWTXBLEND_NORMAL, 0.5);
  constantLayer(t, 1.0, LWTXBLEND_NORMAL, 0.5);
  LWMicropol mp = pointAt(0, 0, 0);
  double v[3];
  // What shows through is the product of the gaps: 1 - 0.5 × 0.5 = 0.75. Adding the opacities
  // would give 1 instead.
  EXPECT_NEAR(tx->evaluate(t, &mp, v), 0.75, 1e-12);
  EXPECT_NEAR(v[0], 0.75, 1e-12);  // over a zero base
}

TEST_F(TextureTest, GradientKeysAreLinearBetweenAndConstantBeyond) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "G", nullptr, nullptr);
  TextureLayer *l = fromId(tx->layerAdd(t, LWTLT_GRADIENT));
  ASSERT_TRUE(fromId(t)->setGradientInput(*l, "X Coordinate", "", nullptr));
  // In a scalar texture the first number of a key is its position and the last its value. The
  // positions ascend, and at x = 3, halfway from 1 down to 0.5, the result is 0.75.
  l->keys = {{0, {}, 0}, {2, {}, 1}, {4, {}, 0.5}};
  const double cases[][2] = {{-1, 0}, {0, 0}, {1, 0.5}, {2, 1}, {3, 0.75}, {4, 0.5}, {9, 0.5}};
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(scalarAt(t, cases[i][0], 0, 0), cases[i][1], 1e-12) << "case " << i;
}

TEST_F(TextureTest, GradientOfPreviousLayer) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "G", nullptr, nullptr);
  constantLayer(t, 0.25, LWTXBLEND_NORMAL, 1.0);
  TextureLayer *l = fromId(tx->layerAdd(t, LWTLT_GRADIENT));
  ASSERT_TRUE(fromId(t)->setGradientInput(*l, "Previous Layer", "", nullptr));
  // The falling ramp maps an input v to 1 - v, so 0.25 from the layer below becomes 0.75. Reading
  // the x coordinate, which is 0, would give 1.
  l->keys = {{0, {}, 1}, {1, {}, 0}};
  EXPECT_NEAR(scalarAt(t, 0, 0, 0), 0.75, 1e-12);
}

TEST_F(TextureTest, UnknownGradientInputIsRefused) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "G", nullptr, nullptr);
  TextureLayer *l = fromId(tx->layerAdd(t, LWTLT_GRADIENT));
  std::string error;
  EXPECT_FALSE(fromId(t)->setGradientInput(*l, "Nonsense", "", &error));
  // The message must contain the refused name, so that a user can tell which input was wrong.
  EXPECT_NE(error.find("Nonsense"), std::string::npos);
  // This input is known but takes no item, so naming one is an error too.
  EXPECT_FALSE(fromId(t)->setGradientInput(*l, "X Coordinate", "Key", &error));
}

TEST_F(TextureTest, BumpIsTheGradientOfTheScalar) {
  LWTextureID t = tx->create(LWVPTX_VECTOR, "B", nullptr, nullptr);
  TextureLayer *l = fromId(tx->layerAdd(t, LWTLT_GRADIENT));
  ASSERT_TRUE(fromId(t)->setGradientInput(*l, "Z Coordinate", "", nullptr));
  // The slope is 400 / 200 = 2, and the keys lie far from z = 1, so no sample near the point
  // reaches the constant ends.
  l->keys = {{-100, {}, -200}, {100, {}, 200}};  // value = 2 z
  // A spot of zero is included because the gradient must stay finite without any width to measure
  // across.
  for (double spot : {0.0, 0.01, 0.5}) {
    LWMicropol mp = pointAt(3, 0, 1, spot);
    double g[3];
    tx->evaluate(t, &mp, g);
    EXPECT_NEAR(g[0], 0, 1e-9) << "spot " << spot;
    EXPECT_NEAR(g[1], 0, 1e-9) << "spot " << spot;
    EXPECT_NEAR(g[2], 2, 1e-6) << "spot " << spot;
  }
}

TEST_F(TextureTest, NoiseStaysInRangeAndFlattensWithTheSpot) {
  // The extremes start at the opposite ends of the allowed range, so samples inside it replace
  // them.
  double sum = 0, minV = 1, maxV = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    // Uneven steps keep the samples from falling on a regular grid, and the negative z direction
    // covers coordinates below zero. The last point is near x = 1480, z = -920.
    Vec3 p{i * 0.37, i * 0.011, -i * 0.23};
    double v = fractalNoise(p, 5, 0);
    EXPECT_EQ(v, fractalNoise(p, 5, 0)) << "noise is deterministic";
    sum += v;
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
    // A spot wider than the coarsest feature leaves only the average.
    EXPECT_EQ(fractalNoise(p, 5, 2.0), 0.5);
  }
  EXPECT_GE(minV, 0.0);
  EXPECT_LE(maxV, 1.0);
  // Without this check a function that returned 0.5 everywhere would pass all the others.
  EXPECT_GT(maxV - minV, 0.4) << "the noise has contrast";
  EXPECT_NEAR(sum / n, 0.5, 0.05);
}

TEST_F(TextureTest, LayerOpacityIsAnEnvelopeInTheLayersGroup) {
  LWTextureID t = tx->create(LWVPTX_PERCENT, "P", nullptr, nullptr);
  LWChanGroupID instance = env->createGroup(nullptr, "Instance");
  LWTLayerID l = constantLayer(t, 1.0, LWTXBLEND_NORMAL, 1.0);
  LWChanGroupID g = tx->layerEnvGroup(l);
  ASSERT_NE(g, nullptr);
  // Called after the layer was added on purpose: a group that already exists must be moved, not
  // just new ones.
  tx->setEnvGroup(t, instance);
  EXPECT_EQ(chan->nextGroup(instance, nullptr), g) << "layer groups move under the texture's";
  LWChannelID c = chan->nextChannel(g, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(chan->channelName(c), "Opacity");
  EXPECT_EQ(chan->nextChannel(g, c), nullptr);

  // Animate the opacity: 0 at time 0, 1 at time 1; the texture follows its time.
  LWEnvelopeID e = chan->channelEnvelope(c);
  env->createKey(e, 0.0, 0.0);
  env->createKey(e, 1.0, 1.0);
  for (double time : {0.0, 0.5, 1.0}) {
    tx->newTime(t, time, 0);
    // A value of 1 over the zero base makes the result equal to the opacity, and the linear
    // envelope makes the opacity equal to the time.
    EXPECT_NEAR(scalarAt(t, 0, 0, 0), time, 1e-12) << "time " << time;
  }
}

TEST_F(TextureTest, ParamTagsRoundTrip) {
  LWTextureID t = tx->create(LWVPTX_COLOR, "T", nullptr, nullptr);
  LWTLayerID l = tx->layerAdd(t, LWTLT_IMAGE);
  EXPECT_EQ(tx->layerType(l), LWTLT_IMAGE);
  LWImageID img = reinterpret_cast<LWImageID>(imageStore().add("I", 1, 1, {1, 1, 1}));
  ASSERT_EQ(tx->setParam(l, LWTXTAG_IMAGE, &img), 1);
  LWImageID got = nullptr;
  ASSERT_EQ(tx->getParam(l, LWTXTAG_IMAGE, &got), 1);
  EXPECT_EQ(got, img);
  // The -1 in back makes a getParam that writes nothing fail the comparison below.
  int blend = LWTXBLEND_MULTIPLY, back = -1;
  tx->setParam(l, LWTXTAG_BLEND, &blend);
  tx->getParam(l, LWTXTAG_BLEND, &back);
  EXPECT_EQ(back, LWTXBLEND_MULTIPLY);
  // An unknown blend mode, an axis beyond the third and an unknown tag are each refused with a
  // return value of 0.
  int badBlend = 17, badAxis = 3;
  EXPECT_EQ(tx->setParam(l, LWTXTAG_BLEND, &badBlend), 0);
  EXPECT_EQ(tx->setParam(l, LWTXTAG_AXIS, &badAxis), 0);
  EXPECT_EQ(tx->setParam(l, 999, &blend), 0);
  double opacity = 0.25, o = 0;
  tx->setParam(l, LWTXTAG_OPACITY, &opacity);
  tx->getParam(l, LWTXTAG_OPACITY, &o);
  EXPECT_EQ(o, 0.25);
  // A refused layer type must leave nothing behind: the list still starts and ends with the one
  // image layer.
  EXPECT_EQ(tx->layerAdd(t, 42), nullptr);
  EXPECT_EQ(tx->firstLayer(t), l);
  EXPECT_EQ(tx->nextLayer(t, l), nullptr);
}

TEST_F(TextureTest, ImageLayerShowsPixelsAndAveragesWideSpots) {
  // 2 × 2 image over a 2 × 2 tile centred on the origin, seen from above (axis Y).
  std::vector<float> px = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
  LWImageID img = reinterpret_cast<LWImageID>(imageStore().add("Quad", 2, 2, px));
  LWTextureID t = tx->create(LWVPTX_COLOR, "T", nullptr, nullptr);
  LWTLayerID l = tx->layerAdd(t, LWTLT_IMAGE);
  tx->setParam(l, LWTXTAG_IMAGE, &img);
  double size[3] = {2, 2, 2};
  tx->setParam(l, LWTXTAG_SIZE, size);
  struct Case {
    double x, z;
    Vec3 want;
  } cases[] = {{-0.5, 0.5, {1, 0, 0}},  // top left: +Z is up the image
               {0.5, 0.5, {0, 1, 0}},
               {-0.5, -0.5, {0, 0, 1}},
               {0.5, -0.5, {1, 1, 1}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The spot is tiny beside a pixel, which is one unit wide here, so the centre of each pixel
    // shows its pure colour.
    LWMicropol mp = pointAt(cases[i].x, 0, cases[i].z, 0.01);
    double c[3];
    tx->evaluate(t, &mp, c);
    EXPECT_NEAR(c[0], cases[i].want.x, 1e-9) << "case " << i;
    EXPECT_NEAR(c[1], cases[i].want.y, 1e-9) << "case " << i;
    EXPECT_NEAR(c[2], cases[i].want.z, 1e-9) << "case " << i;
  }
  // A spot of 50 spans many repeats of the tile. Each channel is 1 in two of the four pixels, so
  // the average is 0.5.
  LWMicropol far = pointAt(0.3, 0, 0.1, 50);
  double c[3];
  tx->evaluate(t, &far, c);
  EXPECT_NEAR(c[0], 0.5, 1e-6);
  EXPECT_NEAR(c[1], 0.5, 1e-6);
  EXPECT_NEAR(c[2], 0.5, 1e-6);
}

TEST_F(TextureTest, CopyIsDeep) {
  LWTextureID a = tx->create(LWVPTX_PERCENT, "A", nullptr, nullptr);
  LWTLayerID la = constantLayer(a, 0.5, LWTXBLEND_NORMAL, 1.0);
  LWTextureID b = tx->create(LWVPTX_PERCENT, "B", nullptr, nullptr);
  // The destination starts with two layers, so the checks below show that copy replaces its layers
  // and does not append to them.
  constantLayer(b, 0.9, LWTXBLEND_NORMAL, 1.0);
  constantLayer(b, 0.9, LWTXBLEND_NORMAL, 1.0);
  tx->copy(b, a);
  LWTLayerID lb = tx->firstLayer(b);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(tx->nextLayer(b, lb), nullptr);
  // The copied layer needs an envelope group of its own, or animating one texture would change the
  // other.
  EXPECT_NE(tx->layerEnvGroup(lb), tx->layerEnvGroup(la));
  EXPECT_EQ(scalarAt(b, 0, 0, 0), 0.5);
  // These changes would bring the source down to 0.5 × 0.1 = 0.05, so any sharing between the
  // textures would show in b.
  double v = 0.1, half = 0.5;
  tx->setParam(la, LWTXTAG_VALUE, &v);
  tx->setParam(la, LWTXTAG_VALUE2, &v);
  tx->setParam(la, LWTXTAG_OPACITY, &half);
  EXPECT_EQ(scalarAt(b, 0, 0, 0), 0.5);
}

TEST_F(TextureTest, SaveAndLoadRoundTrip) {
  LWTextureID a = tx->create(LWVPTX_COLOR, "A", nullptr, nullptr);
  LWTLayerID c = tx->layerAdd(a, LWTLT_CHECKER);
  double col[3] = {0.2, 0.4, 0.6}, size[3] = {0.5, 1, 0.75}, rot[3] = {30, 0, 0};
  tx->setParam(c, LWTXTAG_COLOR, col);
  tx->setParam(c, LWTXTAG_SIZE, size);
  tx->setParam(c, LWTXTAG_ROTATION, rot);
  LWTLayerID n = tx->layerAdd(a, LWTLT_NOISE);
  int blend = LWTXBLEND_ADD;
  double opacity = 0.3;
  tx->setParam(n, LWTXTAG_BLEND, &blend);
  tx->setParam(n, LWTXTAG_OPACITY, &opacity);
  TextureLayer *g = fromId(tx->layerAdd(a, LWTLT_GRADIENT));
  fromId(a)->setGradientInput(*g, "Distance to Origin", "", nullptr);
  g->keys = {{0, {1, 0, 0}, 0.3}, {5, {0, 0, 1}, 0.1}};
  // At half opacity the gradient lets the checker and the noise show through, so a setting lost
  // from any of the three layers can change the result.
  double gOpacity = 0.5;
  tx->setParam(toId(g), LWTXTAG_OPACITY, &gOpacity);
  for (IoEncoding enc : {IoEncoding::Binary, IoEncoding::Text}) {
    SaveState save(enc);
    tx->save(a, save.record());
    LWTextureID b = tx->create(LWVPTX_COLOR, "B", nullptr, nullptr);
    LoadState load(enc, save.data());
    tx->load(b, load.record());
    for (double x : {-2.3, 0.1, 0.7, 3.9}) {
      LWMicropol mp = pointAt(x, 0.2, x * 0.7, 0.05);
      double va[3], vb[3];
      tx->evaluate(a, &mp, va);
      tx->evaluate(b, &mp, vb);
      // Compared exactly, in the text encoding too: the numbers must come back without rounding.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(va[k], vb[k]) << "x " << x;
    }
  }
}

// ---- Contexts ------------------------------------------------------------------------------

struct ContextLog {
  std::atomic<int> prepared{0}, released{0}, evaluated{0};
  // Not locked: times and numbers are filled only by ctxTime, which these tests trigger through
  // newTime on a single thread.
  std::vector<double> times;
  std::vector<int> numbers;
  std::mutex mutex;  // evaluate runs on several threads at once
  LWItemID lastItem = nullptr;
  std::string lastName;
};
// The callbacks find the running test's log through this pointer, so at most one context test can
// use it at a time.
ContextLog *gLog = nullptr;

struct TimeRecord {
  double time;
};

double ctxEvaluate(LWTxtrParamDesc *param, int paramNb, LWMicropol *mp, LWGradientTimeData data) {
  ++gLog->evaluated;
  {
    // The lock covers only the two fields that threads overwrite; the counter above is atomic.
    std::lock_guard<std::mutex> lock(gLog->mutex);
    gLog->lastItem = param->itemID;
    gLog->lastName = param->name;
  }
  // Without a record the time counts as -1, which lowers the result by 10 and so cannot pass for
  // time 0.
  double t = data ? static_cast<TimeRecord *>(data)->time : -1;
  // Number, time and position take separate decimal places: input 3 at time 1 and x = 0 gives 310.
  return paramNb * 100 + t * 10 + mp->wPos[0];
}
LWGradientTimeData ctxTime(void *, LWTxtrParamDesc *, int paramNb, LWTime time, LWFrame) {
  ++gLog->prepared;
  gLog->times.push_back(time);
  gLog->numbers.push_back(paramNb);
  // Ownership passes to the host, which hands the record to ctxCleanup exactly once.
  return new TimeRecord{time};
}
void ctxCleanup(LWTxtrParamDesc *, int, LWGradientTimeData data) {
  ++gLog->released;
  delete static_cast<TimeRecord *>(data);
}

class ContextTest : public TextureTest {
 protected:
  // Destroyed before the host, which belongs to the base class, so the context must be gone by the
  // end of TearDown or its cleanup would write into a dead log.
  ContextLog log;
  LWTxtrContextID ctx = nullptr;
  void SetUp() override {
    gLog = &log;
    Light key;
    key.name = "Key";
    host.scene().lights.push_back(key);
    ctx = tx->contextCreate({ctxEvaluate, ctxTime, ctxCleanup});
    const char *names[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
      LWTxtrParamDesc d{};
      d.name = names[i];
      // Only Beta picks an item, a light; -1 marks the inputs that take none.
      d.itemType = i == 1 ? LWI_LIGHT : -1;
      tx->contextAddParam(ctx, d);
    }
  }
  // The context releases the records its textures still hold, as a module does at shutdown.
  void TearDown() override {
    // Runs before gLog is cleared, because releasing the records calls ctxCleanup. The pointer is
    // null when a test has already destroyed the context.
    if (ctx) tx->contextDestroy(ctx);
    gLog = nullptr;
  }
  LWTextureID gradientTexture(const char *input, const char *item) {
    LWTextureID t = tx->create(LWVPTX_PERCENT, "T", ctx, nullptr);
    TextureLayer *l = fromId(tx->layerAdd(t, LWTLT_GRADIENT));
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(fromId(t)->setGradientInput(*l, input, item, nullptr));
    // The slope is 1 between the keys, so inputs must stay within ±1000 or they are cut off at the
    // ends.
    l->keys = {{-1000, {}, -1000}, {1000, {}, 1000}};  // passes the input through
    return t;
  }
};

TEST_F(ContextTest, InputsAreNumberedFromOneAndCarryThePickedItem) {
  LWTextureID t = gradientTexture("Beta", "Key");
  tx->newTime(t, 0.0, 0);
  EXPECT_NEAR(scalarAt(t, 0.5, 0, 0), 200 + 0 + 0.5, 1e-9);
  EXPECT_EQ(log.lastItem, lightId(0));
  EXPECT_EQ(log.lastName, "Beta");
  // The number given to the time callback matches the one given to evaluate: Beta is the second
  // input, counted from one.
  EXPECT_EQ(log.numbers, std::vector<int>{2});
  LWTextureID u = gradientTexture("Alpha", "");
  tx->newTime(u, 0.0, 0);
  EXPECT_NEAR(scalarAt(u, 0, 0, 0), 100, 1e-9);
  // An input that takes no item refuses one; an unknown item is refused too.
  TextureLayer scratch;
  EXPECT_FALSE(fromId(u)->setGradientInput(scratch, "Alpha", "Key", nullptr));
  EXPECT_FALSE(fromId(u)->setGradientInput(scratch, "Beta", "Nobody", nullptr));
}

TEST_F(ContextTest, OneRecordPerTimeReleasedWhenTheTimeChangesAndAtCleanup) {
  LWTextureID t = gradientTexture("Gamma", "");
  tx->newTime(t, 1.0, 30);
  tx->newTime(t, 1.0, 30);  // the same time again: the record is kept
  EXPECT_EQ(log.prepared, 1);
  EXPECT_NEAR(scalarAt(t, 0, 0, 0), 300 + 10, 1e-9);
  tx->newTime(t, 2.0, 60);
  EXPECT_EQ(log.prepared, 2);
  // Moving to a new time gives back the old record, so a texture holds at most one at a time.
  EXPECT_EQ(log.released, 1);
  EXPECT_NEAR(scalarAt(t, 0, 0, 0), 300 + 20, 1e-9);
  tx->cleanup(t);
  EXPECT_EQ(log.released, 2);
  // A second cleanup finds nothing to release and must not free the record again.
  tx->cleanup(t);
  EXPECT_EQ(log.released, 2);
  tx->newTime(t, 3.0, 90);
  // Destroying a texture that still holds a record releases it, without a cleanup call first.
  tx->destroy(t);
  EXPECT_EQ(log.prepared, 3);
  EXPECT_EQ(log.released, 3);
  EXPECT_EQ(log.times, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST_F(ContextTest, DestroyingTheContextReleasesItsRecords) {
  LWTextureID t = gradientTexture("Gamma", "");
  tx->newTime(t, 1.0, 30);
  tx->contextDestroy(ctx);
  // Cleared so that TearDown does not destroy the context a second time.
  ctx = nullptr;
  EXPECT_EQ(log.released, 1);
  // The layer no longer has an input: it is skipped, leaving the zero base.
  EXPECT_EQ(scalarAt(t, 0, 0, 0), 0.0);
}

TEST_F(ContextTest, ThreadsShareTheRecordAndAgreeWithOneThread) {
  LWTextureID t = gradientTexture("Gamma", "");
  tx->newTime(t, 0.5, 15);
  std::vector<double> serial(2000), parallel(2000);
  for (size_t i = 0; i < serial.size(); ++i) serial[i] = scalarAt(t, i * 0.01, 0, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      // Thread k takes elements k, k + 4, k + 8 and so on, so no two threads write the same
      // element and the vector needs no lock.
      for (size_t i = k; i < parallel.size(); i += 4) {
        LWMicropol mp = pointAt(i * 0.01, 0, 0);
        double v[3];
        tx->evaluate(t, &mp, v);
        parallel[i] = v[0];
      }
    });
  for (auto &th : threads) th.join();
  // Exact equality is right here, since both runs do the same arithmetic on the same record.
  EXPECT_EQ(serial, parallel);
  // None of the evaluations may prepare a record of its own; the one from newTime serves them all.
  EXPECT_EQ(log.prepared, 1);
}

}  // namespace
}  // namespace horizel::host

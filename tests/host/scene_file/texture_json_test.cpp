// Textures and channel values from scene JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host/host.h"
#include "host/json/scene_error.h"
#include "host/scene_file/texture_json.h"
#include "host/textures/images.h"
#include "host/textures/texture.h"
#include "host/textures/vparm.h"
#include "lwtexture.h"
#include "lwvparm.h"

namespace horizel::host {
namespace {

using nlohmann::json;

// Returns the input's own number, so the value a gradient receives shows which context input was
// read. SetUp adds "Slope" first and "Light Incidence" second, so reading the latter gives 2.
double ctxValue(LWTxtrParamDesc *, int paramNb, LWMicropol *, LWGradientTimeData) {
  return paramNb;
}
// No time data is made, and ctxValue ignores that argument, so the cleanup callback has nothing to
// free.
LWGradientTimeData ctxTime(void *, LWTxtrParamDesc *, int, LWTime, LWFrame) {
  return nullptr;
}
void ctxCleanup(LWTxtrParamDesc *, int, LWGradientTimeData) {}

// Each test gets a fresh Host with one light, one named image and a context of two gradient
// inputs. Members initialise in declaration order, so host must stay above vp and tx, whose
// initialisers look up their function tables through it.
class TextureJsonTest : public ::testing::Test {
 protected:
  Host host;
  const LWVParmFuncs *vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
  const LWTextureFuncs *tx = host.services().lookupAs<const LWTextureFuncs>(LWTEXTUREFUNCS_GLOBAL);
  LWTxtrContextID ctx = nullptr;

  void SetUp() override {
    // Gradient layers find their item by name. "Key" becomes light 0, while a name such as "Fill"
    // matches nothing and must be refused.
    Light key;
    key.name = "Key";
    host.scene().lights.push_back(key);
    imageStore().add("Tiles", 1, 1, {0.5f, 0.5f, 0.5f});
    ctx = tx->contextCreate({ctxValue, ctxTime, ctxCleanup});
    // The order of the two contextAddParam calls fixes the input numbers, so swapping them would
    // break the expected inputNumber of 2. An itemType of -1 means the input takes no item, and
    // LWI_LIGHT means it needs a light.
    LWTxtrParamDesc slope{}, light{};
    slope.name = "Slope";
    slope.itemType = -1;
    light.name = "Light Incidence";
    light.itemType = LWI_LIGHT;
    tx->contextAddParam(ctx, slope);
    tx->contextAddParam(ctx, light);
  }
  // Makes a colour channel that may be textured. Passing ctx to setup ties the channel to the
  // context, which is how the "input" names in the JSON can be matched to its parameters.
  LWVParmID colorParm() {
    LWVParmID p = vp->create(LWVP_COLOR, LWVPTX_COLOR);
    vp->setup(p, "Color", nullptr, ctx, nullptr, "Test", nullptr);
    return p;
  }
};

TEST_F(TextureJsonTest, BuildsLayersWithTheirSettings) {
  LWVParmID p = colorParm();
  // The last three layers have zero opacity: their settings are read and stored, but they leave
  // the evaluated colour to the checker and the gradient.
  applyParamJson(p, json::parse(R"({"value": [0.1, 0.2, 0.3], "texture": [
      {"type": "checker", "color": [1, 0, 0], "color2": [0, 0, 1], "size": 2,
       "center": [1, 0, 1], "axis": "y"},
      {"type": "gradient", "input": "Light Incidence", "item": "Key", "blend": "multiply",
       "opacity": 0.5, "invert": true, "keys": [[0, [1, 1, 1]], [4, 0.0]]},
      {"type": "image", "image": "Tiles", "opacity": 0},
      {"type": "noise", "octaves": 3, "opacity": 0},
      {"type": "grid", "line_width": 0.2, "rotation": [45, 0, 0], "opacity": 0}]})"),
                 "objects[0].surface.color");
  // A texture next to a plain value puts the channel in the texture state. The plain value is kept
  // as the base, as the last check of this test shows.
  ASSERT_EQ(vp->getState(p), LWVPSF_TEX);
  Texture &t = *fromId(vp->getTex(p));
  ASSERT_EQ(t.layers().size(), 5u);
  const TextureLayer &c = *t.layers()[0];
  EXPECT_EQ(c.type, LWTLT_CHECKER);
  // A single number for size spreads to all three axes, so 2 becomes (2, 2, 2).
  EXPECT_EQ(c.size, (Vec3{2, 2, 2}));
  EXPECT_EQ(c.center, (Vec3{1, 0, 1}));
  const TextureLayer &g = *t.layers()[1];
  EXPECT_EQ(g.input, GradientInput::Context);
  EXPECT_EQ(g.inputNumber, 2);
  // The item name in the JSON has been resolved to the ID of the first light.
  EXPECT_EQ(g.desc.itemID, lightId(0));
  EXPECT_EQ(g.blend, LWTXBLEND_MULTIPLY);
  EXPECT_TRUE(g.invert);
  // This key gives its colour as the single number 0.0, which fills all three components.
  EXPECT_EQ(g.keys[1].color, (Vec3{0, 0, 0}));
  EXPECT_EQ(t.layers()[2]->image, imageStore().findByName("Tiles"));
  EXPECT_EQ(t.layers()[3]->octaves, 3);
  EXPECT_EQ(t.layers()[4]->lineWidth, 0.2);

  // (0.5, 0, 0.5) lies in the checker's first (red) cell. The gradient's input is 2 (the
  // context's input number), so its colour is half white: inverted, half white again, and
  // multiplied in at half opacity: red × (0.5 + 0.5 × 0.5).
  LWMicropol mp{};
  // Object and world positions are set alike, so the result is the same whichever space a layer
  // reads.
  mp.oPos[0] = mp.wPos[0] = 0.5;
  mp.oPos[2] = mp.wPos[2] = 0.5;
  double r[3];
  vp->getVal(p, 0.0, &mp, r);
  EXPECT_NEAR(r[0], 0.75, 1e-12);
  EXPECT_NEAR(r[1], 0.0, 1e-12);
  // With no micropolygon there is no spot to evaluate the texture at, so the base value comes
  // back: blue is 0.3 here, where the red checker cell would give 0.
  vp->getVal(p, 0.0, nullptr, r);
  EXPECT_EQ(r[2], 0.3);
}

TEST_F(TextureJsonTest, ChannelValueForms) {
  LWVParmID scalar = vp->create(LWVP_PERCENT, LWVPTX_PERCENT);
  double r[3];
  applyParamJson(scalar, json(0.25), "k");
  // A scalar channel hands its value back as the return value, while the colour checks below read
  // the components from r.
  EXPECT_EQ(vp->getVal(scalar, 0, nullptr, r), 0.25);

  LWVParmID color = colorParm();
  applyParamJson(color, json::parse("0.5"), "k");
  vp->getVal(color, 0, nullptr, r);
  EXPECT_EQ(r[2], 0.5);
  applyParamJson(color, json::parse("[1, 0.5, 0]"), "k");
  vp->getVal(color, 0, nullptr, r);
  EXPECT_EQ(r[1], 0.5);

  // The keys are listed at times 0, 2 and 1, yet time 0.5 has to fall between the keys at 0 and 1:
  // halfway from 0 to 1 is 0.5. Keys must therefore be ordered by time and not by their place in
  // the list.
  applyParamJson(color, json::parse(R"({"envelope": [[0, [0, 0, 0]], [2, [1, 2, 4], "stepped"],
                                              [1, [1, 1, 1], "linear"]]})"),
                 "k");
  EXPECT_EQ(vp->getState(color), LWVPSF_ENV);
  vp->getVal(color, 0.5, nullptr, r);
  EXPECT_NEAR(r[0], 0.5, 1e-12);
  // Past the end the key latest in time holds, so blue is 4 from time 2 and not 1 from the key
  // listed last.
  vp->getVal(color, 5, nullptr, r);
  EXPECT_EQ(r[2], 4);
}

TEST_F(TextureJsonTest, ErrorsNameTheKey) {
  // Pairs bad JSON with the exact path the error must carry, starting from the "p" passed in. An
  // unknown key or a bad element is named itself, down to its index, as in p.envelope[1][1]. A
  // missing setting is named as if it were there, as in p.texture[0].image, but a missing type
  // names the whole layer. The color flag chooses between a colour and a percent channel, as three
  // numbers suit only the former.
  struct Case {
    const char *json;
    bool color;
    const char *key;
  } cases[] = {
      {R"("red")", true, "p"},
      {R"([1, 2])", true, "p"},
      {R"([1, 2, 3])", false, "p"},
      {R"({"valu": 1})", false, "p.valu"},
      {R"({"envelope": []})", false, "p.envelope"},
      {R"({"envelope": [[0, 1], [1]]})", false, "p.envelope[1]"},
      {R"({"envelope": [[0, 1, "wobbly"]]})", false, "p.envelope[0][2]"},
      // Values whose products with light would overflow.
      {R"(1e300)", false, "p"},
      {R"([1, -1e7, 0])", true, "p[1]"},
      {R"({"value": -2e6})", false, "p.value"},
      {R"({"envelope": [[0, 1], [1, 1e9]]})", false, "p.envelope[1][1]"},
      {R"({"texture": [{"type": "checker", "color2": [0, 0, 1e308]}]})", true,
       "p.texture[0].color2[2]"},
      {R"({"texture": {}})", true, "p.texture"},
      {R"({"texture": [{"opacity": 1}]})", true, "p.texture[0]"},
      {R"({"texture": [{"type": "marble"}]})", true, "p.texture[0].type"},
      {R"({"texture": [{"type": "checker"}, {"type": "grid", "blend": "screen"}]})", true,
       "p.texture[1].blend"},
      {R"({"texture": [{"type": "checker", "colour": [1, 1, 1]}]})", true, "p.texture[0].colour"},
      {R"({"texture": [{"type": "checker", "color": [1, "x", 1]}]})", true,
       "p.texture[0].color[1]"},
      {R"({"texture": [{"type": "checker", "size": [1, 0, 1]}]})", true, "p.texture[0].size"},
      {R"({"texture": [{"type": "checker", "axis": "w"}]})", true, "p.texture[0].axis"},
      {R"({"texture": [{"type": "noise", "octaves": 2.5}]})", true, "p.texture[0].octaves"},
      {R"({"texture": [{"type": "image"}]})", true, "p.texture[0].image"},
      {R"({"texture": [{"type": "image", "image": "Nope"}]})", true, "p.texture[0].image"},
      {R"({"texture": [{"type": "gradient", "keys": [[0, 1]]}]})", true, "p.texture[0].input"},
      {R"({"texture": [{"type": "gradient", "input": "Wetness", "keys": [[0, 1]]}]})", true,
       "p.texture[0].input"},
      {R"({"texture": [{"type": "gradient", "input": "Slope"}]})", true, "p.texture[0].keys"},
      {R"({"texture": [{"type": "gradient", "input": "Slope", "keys": [[0, 1], [1]]}]})", true,
       "p.texture[0].keys[1]"},
      {R"({"texture": [{"type": "gradient", "input": "Light Incidence", "item": "Fill",
           "keys": [[0, 1]]}]})",
       true, "p.texture[0].item"},
      {R"({"texture": [{"type": "gradient", "input": "Slope", "item": "Key",
           "keys": [[0, 1]]}]})",
       true, "p.texture[0].item"},
      {R"({"texture": [{"type": "checker", "item": "Key"}]})", true, "p.texture[0].item"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Every case starts with a new channel, so nothing left by an earlier failure can affect it.
    LWVParmID p = cases[i].color ? colorParm() : vp->create(LWVP_PERCENT, LWVPTX_PERCENT);
    try {
      applyParamJson(p, json::parse(cases[i].json), "p");
      // Reached only if nothing was thrown. ADD_FAILURE does not stop the test, so the remaining
      // cases still run.
      ADD_FAILURE() << "case " << i << " was accepted";
    } catch (const SceneError &e) {
      EXPECT_EQ(e.key(), cases[i].key) << "case " << i << ": " << e.what();
      EXPECT_GT(std::string(e.what()).size(), 10u) << "case " << i;
    }
  }
}

TEST_F(TextureJsonTest, NotTexturableChannelRefusesATexture) {
  // LWVPTX_NONE makes the channel untexturable. The layer list is empty, so no layer's own
  // settings can cause the throw.
  LWVParmID p = vp->create(LWVP_FLOAT, LWVPTX_NONE);
  EXPECT_THROW(applyParamJson(p, json::parse(R"({"texture": []})"), "eta"), SceneError);
}

TEST_F(TextureJsonTest, AFailedLayerListChangesNothing) {
  LWVParmID p = colorParm();
  applyParamJson(p, json::parse(R"({"texture": [{"type": "checker"}, {"type": "grid"}]})"), "p");
  LWTextureID t = vp->getTex(p);
  // The first new layer is valid and only the second fails, so the whole list must be read before
  // the old one is replaced. Swapping layers in one by one would lose the checker and grid checked
  // below.
  EXPECT_THROW(applyTextureJson(t, json::parse(R"([{"type": "noise"}, {"type": "bogus"}])"), "p"),
               SceneError);
  ASSERT_EQ(fromId(t)->layers().size(), 2u);
  EXPECT_EQ(fromId(t)->layers()[1]->type, LWTLT_GRID);
  // A texture made for a failing channel value is taken away again.
  LWVParmID q = colorParm();
  // Unlike p above, q had no texture before the call, so its earlier state is a null ID and not an
  // older layer list.
  EXPECT_THROW(applyParamJson(q, json::parse(R"({"texture": [{"type": "x"}]})"), "q"), SceneError);
  EXPECT_EQ(vp->getTex(q), nullptr);
}

}  // namespace
}  // namespace horizel::host

// Variant parameters through "LWVParmFuncs 2".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "lwenvelope.h"
#include "lwtexture.h"
#include "lwvparm.h"

namespace horizel::host {
namespace {

// Checks parameters that can hold a fixed value, an envelope for each component and a texture on
// top. The fixture makes a colour parameter whose owner callback, recordEvent, writes to this log,
// and tests then switch envelopes and texture on or off through setState. Values are read with
// getVal, which needs a shading record before it applies the texture. Copying, saving and loading
// are checked by comparing what two parameters return at the same points.
struct EventLog {
  std::vector<int> codes;
  LWVParmID parm = nullptr;
  void *userData = nullptr;
};

// Answers the automatic size with a box of its own, as an owner would.
int recordEvent(LWVParmID parm, void *userData, int code, void *data) {
  auto *log = static_cast<EventLog *>(userData);
  log->codes.push_back(code);
  // Only the latest sender is kept, while the codes pile up in order until a test clears them.
  log->parm = parm;
  log->userData = userData;
  if (code == LWVPEVENT_AUTOSIZE) {
    // The data for this event is three pairs, one per axis, each holding the low and then the high
    // bound. The bounds -2 and 2 make a box of size 4.
    auto *box = static_cast<double(*)[2]>(data);
    for (int a = 0; a < 3; ++a) {
      box[a][0] = -2;
      box[a][1] = 2;
    }
  }
  return 1;
}

LWMicropol pointAt(double x, double z) {
  LWMicropol mp{};
  mp.oPos[0] = mp.wPos[0] = x;
  mp.oPos[2] = mp.wPos[2] = z;
  return mp;
}

class VParmTest : public ::testing::Test {
 protected:
  Host host;
  const LWVParmFuncs *vp = host.services().lookupAs<const LWVParmFuncs>(LWVPARMFUNCS_GLOBAL);
  const LWTextureFuncs *tx = host.services().lookupAs<const LWTextureFuncs>(LWTEXTUREFUNCS_GLOBAL);
  const LWEnvelopeFuncs *env =
      host.services().lookupAs<const LWEnvelopeFuncs>(LWENVELOPEFUNCS_GLOBAL);
  const LWChannelInfo *chan = host.services().lookupAs<const LWChannelInfo>(LWCHANNELINFO_GLOBAL);
  EventLog events;
  // Null until colorParm runs; each call makes a new group and replaces this one.
  LWChanGroupID group = nullptr;

  LWVParmID colorParm() {
    group = env->createGroup(nullptr, "Instance");
    LWVParmID p = vp->create(LWVP_COLOR, LWVPTX_COLOR);
    // The address of events comes back to recordEvent as its user data, which is how the callback
    // finds this fixture's log.
    vp->setup(p, "Color", group, nullptr, recordEvent, "Test", &events);
    const double c[3] = {0.2, 0.4, 0.6};
    vp->setVal(p, c);
    return p;
  }
  // A checker layer of white and black cells, one unit wide.
  void addChecker(LWVParmID p, double opacity = 1.0) {
    // The texture bit must already be set, because getTex returns null without it.
    LWTLayerID l = tx->layerAdd(vp->getTex(p), LWTLT_CHECKER);
    // Size and centre are set by hand because a new layer would otherwise take the owner's box,
    // with a size of 4.
    double one[3] = {1, 1, 1}, size[3] = {1, 1, 1}, center[3] = {0, 0, 0};
    tx->setParam(l, LWTXTAG_COLOR, one);
    tx->setParam(l, LWTXTAG_SIZE, size);
    tx->setParam(l, LWTXTAG_CENTER, center);
    tx->setParam(l, LWTXTAG_OPACITY, &opacity);
  }
};

TEST_F(VParmTest, StaticValue) {
  LWVParmID p = colorParm();
  double r[3] = {};
  // The first component is both the return value and the first entry of the array.
  EXPECT_EQ(vp->getVal(p, 0.0, nullptr, r), 0.2);
  EXPECT_EQ(r[1], 0.4);
  EXPECT_EQ(r[2], 0.6);
  // One-component parameters fill one value only.
  LWVParmID s = vp->create(LWVP_PERCENT, LWVPTX_PERCENT);
  double one = 0.75, out[3] = {-1, -1, -1};
  vp->setVal(s, &one);
  EXPECT_EQ(vp->getVal(s, 0.0, nullptr, out), 0.75);
  EXPECT_EQ(out[1], -1);
  // An unknown kind of parameter yields null and not a default one.
  EXPECT_EQ(vp->create(0x77, LWVPTX_NONE), nullptr);
}

TEST_F(VParmTest, EnvelopesPerComponent) {
  LWVParmID p = colorParm();
  vp->setState(p, LWVPSF_ENV);
  EXPECT_EQ(vp->getState(p), LWVPSF_ENV);
  LWEnvelopeID e[3];
  vp->getEnv(p, e);
  ASSERT_NE(e[0], nullptr);
  ASSERT_NE(e[2], nullptr);
  // They start where the static value was, then follow their keys.
  double r[3];
  // With no keys added yet, the value holds at any time, here well away from time 0.
  vp->getVal(p, 5.0, nullptr, r);
  EXPECT_EQ(r[2], 0.6);
  // Green starts at 0.4 at time 0 and now reaches 1.4 at time 1, so halfway it is 0.9. Red has its
  // own envelope and stays at 0.2.
  env->createKey(e[1], 1.0, 1.4);
  vp->getVal(p, 0.5, nullptr, r);
  EXPECT_NEAR(r[1], 0.9, 1e-12);
  EXPECT_EQ(r[0], 0.2);

  std::vector<std::string> names;
  for (LWChannelID c = chan->nextChannel(group, nullptr); c; c = chan->nextChannel(group, c))
    names.push_back(chan->channelName(c));
  // Channel names come from the name given to setup plus a suffix for each component, in component
  // order.
  EXPECT_EQ(names, (std::vector<std::string>{"Color.R", "Color.G", "Color.B"}));

  vp->setState(p, 0);
  vp->getEnv(p, e);
  EXPECT_EQ(e[0], nullptr);
  // Clearing the bit must also take the channels out of the owner's group, not just hide them from
  // getEnv.
  EXPECT_EQ(chan->nextChannel(group, nullptr), nullptr);
}

TEST_F(VParmTest, TextureOnAndOff) {
  LWVParmID p = colorParm();
  EXPECT_EQ(vp->getTex(p), nullptr);
  vp->setState(p, LWVPSF_TEX);
  ASSERT_NE(vp->getTex(p), nullptr);
  // The owner hears of the texture: first asked for its size, then told it exists.
  EXPECT_EQ(events.codes, (std::vector<int>{LWVPEVENT_AUTOSIZE, LWVPEVENT_TEXTURE}));
  EXPECT_EQ(events.parm, p);
  EXPECT_EQ(events.userData, &events);

  // New layers fit the box the owner gave: size 4, centred on the origin.
  LWTLayerID l = tx->layerAdd(vp->getTex(p), LWTLT_CHECKER);
  double size[3];
  tx->getParam(l, LWTXTAG_SIZE, size);
  EXPECT_EQ(size[0], 4);

  double half = 0.5;
  tx->setParam(l, LWTXTAG_OPACITY, &half);
  LWMicropol white = pointAt(0.5, 0.5);  // an even cell: the first colour, white
  double r[3];
  vp->getVal(p, 0.0, &white, r);
  // White at half opacity over the parameter's own value: 0.2 + 0.5 × 0.8 = 0.6 for red and 0.6 +
  // 0.5 × 0.4 = 0.8 for blue.
  EXPECT_NEAR(r[0], 0.6, 1e-12);
  EXPECT_NEAR(r[2], 0.8, 1e-12);
  // Without a shading record the texture is left out.
  vp->getVal(p, 0.0, nullptr, r);
  EXPECT_EQ(r[0], 0.2);

  vp->setState(p, 0);
  EXPECT_EQ(vp->getTex(p), nullptr);
  vp->getVal(p, 0.0, &white, r);
  // The same shading record is passed again, so only the cleared bit can explain the plain value.
  EXPECT_EQ(r[0], 0.2);
}

TEST_F(VParmTest, PercentTextureCompositesTheScalar) {
  LWVParmID p = vp->create(LWVP_PERCENT, LWVPTX_PERCENT);
  double base = 0.4;
  vp->setVal(p, &base);
  // This parameter was never given an owner through setup, so the texture must also come into
  // being without a callback.
  vp->setState(p, LWVPSF_TEX);
  LWTLayerID l = tx->layerAdd(vp->getTex(p), LWTLT_CHECKER);
  double v = 0.9;
  int add = LWTXBLEND_ADD;
  tx->setParam(l, LWTXTAG_VALUE, &v);
  tx->setParam(l, LWTXTAG_VALUE2, &v);
  tx->setParam(l, LWTXTAG_BLEND, &add);
  LWMicropol mp = pointAt(0.1, 0.1);
  double r[3];
  // 0.4 + 0.9 = 1.3: the parameter's value is the base under the layers, and a percentage is not
  // clamped at 1.
  EXPECT_NEAR(vp->getVal(p, 0.0, &mp, r), 1.3, 1e-12);
}

TEST_F(VParmTest, NotTexturableIgnoresTheTextureBit) {
  LWVParmID p = vp->create(LWVP_FLOAT, LWVPTX_NONE);
  vp->setState(p, LWVPSF_TEX | LWVPSF_ENV);
  // Only the texture bit is dropped; the envelope bit set in the same call must survive.
  EXPECT_EQ(vp->getState(p), LWVPSF_ENV);
  EXPECT_EQ(vp->getTex(p), nullptr);
}

TEST_F(VParmTest, CopyIsDeepAndIndependent) {
  LWVParmID a = colorParm();
  vp->setState(a, LWVPSF_ENV | LWVPSF_TEX);
  addChecker(a);
  LWEnvelopeID ea[3];
  vp->getEnv(a, ea);
  env->createKey(ea[0], 1.0, 1.0);

  LWVParmID b = vp->create(LWVP_COLOR, LWVPTX_COLOR);
  // The copy keeps its own setup and shares only the group, so both sets of channels live side by
  // side there.
  vp->setup(b, "Other", group, nullptr, recordEvent, "Test", &events);
  ASSERT_EQ(vp->copy(b, a), 1);
  EXPECT_EQ(vp->getState(b), LWVPSF_ENV | LWVPSF_TEX);
  LWEnvelopeID eb[3];
  vp->getEnv(b, eb);
  // Different handles show that the copy got envelopes and a texture of its own and not references
  // to the source's.
  EXPECT_NE(eb[0], ea[0]);
  EXPECT_NE(vp->getTex(b), vp->getTex(a));

  LWMicropol mp = pointAt(0.5, 0.5);
  double ra[3], rb[3];
  vp->getVal(a, 0.5, &mp, ra);
  vp->getVal(b, 0.5, &mp, rb);
  EXPECT_EQ(ra[0], rb[0]);

  // Changing the source afterwards leaves the copy alone.
  env->createKey(ea[0], 0.5, 7.0);
  LWTLayerID la = tx->firstLayer(vp->getTex(a));
  double zero = 0;
  // At zero opacity the source shows its bare value again; the copy must go on showing the opaque
  // white cell.
  tx->setParam(la, LWTXTAG_OPACITY, &zero);
  double after[3];
  vp->getVal(b, 0.5, &mp, after);
  EXPECT_EQ(after[0], rb[0]);
  EXPECT_EQ(after[1], rb[1]);

  // Copying an untextured, unanimated parameter removes both from the destination.
  LWVParmID plain = vp->create(LWVP_COLOR, LWVPTX_COLOR);
  // The source here has neither bit set, so copying must also take things away from the
  // destination.
  vp->copy(b, plain);
  EXPECT_EQ(vp->getState(b), 0);
}

TEST_F(VParmTest, InitMPClearsAndNamesTheShadingObject) {
  LWMicropol mp;
  // Filled with a nonzero pattern first, so a field that initMP left alone would show up in the
  // comparison.
  std::memset(&mp, 0x5a, sizeof mp);
  vp->initMP(&mp);
  LWMicropol zero{};
  EXPECT_EQ(std::memcmp(&mp, &zero, sizeof mp), 0);

  Object a, b;
  a.name = "Ball";
  b.name = "Floor";
  host.scene().objects = {a, b};
  host.scene().shadingObject = "Floor";
  vp->initMP(&mp);
  // The object is looked up by name: Floor is the second in the list, so its index is 1.
  EXPECT_EQ(mp.objID, objectId(1));
  host.scene().shadingObject = "Missing";
  vp->initMP(&mp);
  // The record still held Floor's ID from the call before, so a failed lookup must overwrite it
  // with null.
  EXPECT_EQ(mp.objID, nullptr);
}

TEST_F(VParmTest, SaveAndLoadKeepValueStateAndLayers) {
  for (IoEncoding enc : {IoEncoding::Binary, IoEncoding::Text}) {
    LWVParmID a = colorParm();
    vp->setState(a, LWVPSF_ENV | LWVPSF_TEX);
    // At 0.7 the layer lets the value underneath through: red in a white cell is 0.2 + 0.7 × 0.8 =
    // 0.76. Errors in the value and in the layer can both show.
    addChecker(a, 0.7);
    SaveState save(enc);
    ASSERT_EQ(vp->save(a, save.record()), nullptr);

    // Source a has already logged the same two events, so they are cleared to leave only those
    // caused by loading b.
    events.codes.clear();
    LWVParmID b = vp->create(LWVP_COLOR, LWVPTX_COLOR);
    vp->setup(b, "Color", group, nullptr, recordEvent, "Test", &events);
    LoadState load(enc, save.data());
    ASSERT_EQ(vp->load(b, load.record()), nullptr);
    EXPECT_EQ(vp->getState(b), LWVPSF_ENV | LWVPSF_TEX);
    // The texture was made through the owner, so it could claim the texture's envelopes.
    EXPECT_EQ(events.codes, (std::vector<int>{LWVPEVENT_AUTOSIZE, LWVPEVENT_TEXTURE}));
    // The points fall in cells 0, 1 and -4 along x, so both colours and a negative coordinate are
    // compared.
    for (double x : {0.5, 1.5, -3.2}) {
      LWMicropol mp = pointAt(x, 0.25);
      double ra[3], rb[3];
      vp->getVal(a, 0.0, &mp, ra);
      vp->getVal(b, 0.0, &mp, rb);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(ra[k], rb[k]) << "x " << x;
    }
  }
}

TEST_F(VParmTest, UnreadableDataIsReportedAndChangesNothing) {
  LWVParmID p = colorParm();
  SaveState save(IoEncoding::Text);
  // A single stray number stands where the saved parameter should begin.
  const int32_t junk[] = {12345};
  save.record()->writeI4(save.record(), junk, 1);
  LoadState load(IoEncoding::Text, save.data());
  // A non-null result is the error; success is null, as in the round trip above.
  EXPECT_NE(vp->load(p, load.record()), nullptr);
  double r[3];
  vp->getVal(p, 0.0, nullptr, r);
  // The value and state are read back because a failed load must not leave the parameter half
  // changed.
  EXPECT_EQ(r[0], 0.2);
  EXPECT_EQ(vp->getState(p), 0);
}

// A save whose writes fail inside the host (memory runs out as the stream grows) reports an
// error: the write primitives return nothing, so the parameter's save must.
TEST_F(VParmTest, SaveWhoseWritesFailReportsAnError) {
  LWVParmID p = colorParm();
  SaveState save(IoEncoding::Text);
  LWError error = nullptr;
  {
    // The inner braces end the failure before the checks below, which may need memory themselves.
    test::AllocationFailure noMemory;
    error = vp->save(p, save.record());
  }
  EXPECT_NE(error, nullptr);
  // The stream remembers the failed write as well, so its data cannot pass for a finished save.
  EXPECT_FALSE(save.complete());
}

}  // namespace
}  // namespace horizel::host

// Envelopes and channel groups through "Animation Envelopes" and "Channel Info 2".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "host/animation/envelopes.h"
#include "host/host.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "lwenvelope.h"

namespace horizel::host {
namespace {

// Each test gets its own Host, so envelopes and groups from one test can't show up in another. The
// members initialise in order: host has to stand before env and chan, whose initialisers look the
// two services up in it.
class EnvelopeTest : public ::testing::Test {
 protected:
  Host host;
  const LWEnvelopeFuncs *env =
      host.services().lookupAs<const LWEnvelopeFuncs>(LWENVELOPEFUNCS_GLOBAL);
  const LWChannelInfo *chan = host.services().lookupAs<const LWChannelInfo>(LWCHANNELINFO_GLOBAL);

  // Builds an envelope outside any group. createKey takes a time and a value but no shape, so the
  // shape is set afterwards through the key that createKey returned.
  LWEnvelopeID make(std::vector<EnvelopeKey> keys) {
    LWEnvelopeID e = env->create(nullptr, "E", 0);
    for (const auto &k : keys) {
      LWEnvKeyID key = env->createKey(e, k.time, k.value);
      // keySet takes its value through a pointer, here to an int for a shape and further down to a
      // double for a time, so the shape goes into a local int first.
      int shape = k.shape;
      env->keySet(e, key, LWKEY_SHAPE, &shape);
    }
    return e;
  }
};

TEST_F(EnvelopeTest, ServicesAreOffered) {
  ASSERT_NE(env, nullptr);
  ASSERT_NE(chan, nullptr);
}

// The shape of the key that starts a span governs that span, and outside the keys the nearest end
// value holds. So linear gives 0 at -5 and 10 at 99, and stepped stays at 0 until its second key
// is reached at 2.
TEST_F(EnvelopeTest, ShapesAndEnds) {
  const std::vector<EnvelopeKey> linear = {{0, 0, LWSHAPE_LINEAR}, {2, 10, LWSHAPE_LINEAR}};
  const std::vector<EnvelopeKey> stepped = {{0, 0, LWSHAPE_STEPPED}, {2, 10, LWSHAPE_LINEAR}};
  // Catmull-Rom: the middle key has a flat tangent, the first one the slope to its neighbour.
  const std::vector<EnvelopeKey> hill = {
      {0, 0, LWSHAPE_SMOOTH}, {1, 1, LWSHAPE_SMOOTH}, {2, 0, LWSHAPE_SMOOTH}};
  // A smooth curve through keys on a line is that line.
  const std::vector<EnvelopeKey> line = {
      {0, 0, LWSHAPE_SMOOTH}, {1, 1, LWSHAPE_SMOOTH}, {3, 3, LWSHAPE_SMOOTH}};
  // Shapes change from span to span: at 0.9 the stepped first key still holds 0, while at 1.5 the
  // linear second key gives 4 + 0.5 * (8 - 4) = 6.
  const std::vector<EnvelopeKey> mixed = {
      {0, 0, LWSHAPE_STEPPED}, {1, 4, LWSHAPE_LINEAR}, {2, 8, LWSHAPE_LINEAR}};
  // For hill at 0.5 the cubic weighs both end values by 1/2 and the starting tangent by 1/8. With
  // values 0 and 1 and tangents 1 and 0 that is 0 + 1/8 + 1/2 = 0.625. The second span mirrors the
  // first, so 1.5 gives the same.
  struct Case {
    const std::vector<EnvelopeKey> *keys;
    double time, want;
  } cases[] = {
      {&linear, -5, 0},    {&linear, 0, 0},     {&linear, 0.5, 2.5}, {&linear, 2, 10},
      {&linear, 99, 10},   {&stepped, 1.99, 0}, {&stepped, 2, 10},   {&stepped, 3, 10},
      {&hill, 0.5, 0.625}, {&hill, 1, 1},       {&hill, 1.5, 0.625}, {&hill, -1, 0},
      {&hill, 7, 0},       {&line, 0.5, 0.5},   {&line, 2, 2},       {&mixed, 0.9, 0},
      {&mixed, 1.5, 6},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWEnvelopeID e = make(*cases[i].keys);
    EXPECT_NEAR(env->evaluate(e, cases[i].time), cases[i].want, 1e-12) << "case " << i;
    env->destroy(e);
  }
}

// With a single key there is no span to interpolate, so its value holds on both sides of it.
TEST_F(EnvelopeTest, NoKeysIsZeroAndOneKeyIsConstant) {
  LWEnvelopeID e = env->create(nullptr, "E", 0);
  EXPECT_EQ(env->evaluate(e, 3.0), 0.0);
  env->createKey(e, 1.0, 7.5);
  EXPECT_EQ(env->evaluate(e, -10.0), 7.5);
  EXPECT_EQ(env->evaluate(e, 10.0), 7.5);
}

// The keys are created in the order 2, 0, 1, so a walk that followed creation instead of time
// would show.
TEST_F(EnvelopeTest, KeysApi) {
  LWEnvelopeID e = env->create(nullptr, "E", 0);
  LWEnvKeyID k2 = env->createKey(e, 2.0, 20.0);
  LWEnvKeyID k0 = env->createKey(e, 0.0, 0.0);
  LWEnvKeyID k1 = env->createKey(e, 1.0, 10.0);
  // A key at an existing time replaces its value instead of adding a key.
  EXPECT_EQ(env->createKey(e, 1.0, 11.0), k1);

  std::vector<LWEnvKeyID> order;
  // A null key starts the walk at the earliest key, and a null result ends it after the last.
  for (LWEnvKeyID k = env->nextKey(e, nullptr); k; k = env->nextKey(e, k)) order.push_back(k);
  EXPECT_EQ(order, (std::vector<LWEnvKeyID>{k0, k1, k2}));
  EXPECT_EQ(env->findKey(e, 2.0), k2);
  // findKey matches a key's own time and does not fall back on a neighbour: 1.5 lies between two
  // keys and finds none.
  EXPECT_EQ(env->findKey(e, 1.5), nullptr);

  double v = 0;
  ASSERT_EQ(env->keyGet(e, k1, LWKEY_VALUE, &v), 1);
  EXPECT_EQ(v, 11.0);

  // Moving a key in time keeps the walk in time order.
  double t = 5.0;
  // Moving k0 from 0 to 5 takes it past both others, so the order becomes k1, k2, k0. Time 6 then
  // lies beyond k0, whose value 0 holds.
  ASSERT_EQ(env->keySet(e, k0, LWKEY_TIME, &t), 1);
  EXPECT_EQ(env->nextKey(e, nullptr), k1);
  EXPECT_EQ(env->nextKey(e, k2), k0);
  EXPECT_EQ(env->evaluate(e, 6.0), 0.0);

  int badShape = 9;
  EXPECT_EQ(env->keySet(e, k1, LWKEY_SHAPE, &badShape), 0);
  // An unknown tag is refused with 0, just as the shape out of range is above.
  EXPECT_EQ(env->keyGet(e, k1, 42, &v), 0);
  // A key of another envelope is refused.
  LWEnvelopeID other = env->create(nullptr, "O", 0);
  EXPECT_EQ(env->keyGet(other, k1, LWKEY_VALUE, &v), 0);

  // This leaves k2 at time 2 and k0 at time 5. Time 0 is before both, so it takes k2's value, 20.
  env->destroyKey(e, k1);
  EXPECT_EQ(env->nextKey(e, nullptr), k2);
  EXPECT_EQ(env->evaluate(e, 0.0), 20.0);
}

TEST_F(EnvelopeTest, CopyIsIndependent) {
  LWEnvelopeID a = make({{0, 1, LWSHAPE_LINEAR}, {1, 3, LWSHAPE_SMOOTH}});
  LWEnvelopeID b = env->create(nullptr, "B", 0);
  env->createKey(b, 9.0, 9.0);
  // Copying replaces the keys of the target and does not merge them: the key at 9 is gone
  // afterwards. Halfway between 1 and 3 the copy gives 2, and it still does once the source gets a
  // key of 100 at that time.
  ASSERT_EQ(env->copy(b, a), 1);
  EXPECT_EQ(env->evaluate(b, 0.5), 2.0);
  EXPECT_EQ(env->findKey(b, 9.0), nullptr);
  env->createKey(a, 0.5, 100.0);
  EXPECT_EQ(env->evaluate(b, 0.5), 2.0);
}

// Subgroups and channels of a group are walked separately, and neither walk descends: Z belongs to
// subA and so is missing from the channels of top.
TEST_F(EnvelopeTest, GroupsAndChannelsListInCreationOrder) {
  LWChanGroupID top = env->createGroup(nullptr, "Instance");
  LWChanGroupID subA = env->createGroup(top, "A");
  LWChanGroupID subB = env->createGroup(top, "B");
  LWEnvelopeID x = env->create(top, "X", 0);
  LWEnvelopeID y = env->create(top, "Y", 0);
  LWEnvelopeID z = env->create(subA, "Z", 0);
  env->createKey(y, 0.0, 4.0);

  EXPECT_EQ(chan->nextGroup(top, nullptr), subA);
  EXPECT_EQ(chan->nextGroup(top, subA), subB);
  EXPECT_EQ(chan->nextGroup(top, subB), nullptr);
  // A null parent stands for the root, where top was created.
  EXPECT_EQ(chan->nextGroup(nullptr, nullptr), top);

  std::vector<std::string> names;
  for (LWChannelID c = chan->nextChannel(top, nullptr); c; c = chan->nextChannel(top, c)) {
    names.push_back(chan->channelName(c));
    EXPECT_EQ(chan->channelParent(c), top);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"X", "Y"}));

  LWChannelID second = chan->nextChannel(top, chan->nextChannel(top, nullptr));
  EXPECT_EQ(chan->channelEnvelope(second), y);
  EXPECT_EQ(chan->channelEvaluate(second, 0.0), 4.0);
  EXPECT_EQ(chan->channelName(chan->nextChannel(subA, nullptr)), std::string("Z"));

  // A destroyed envelope also leaves its group's list, so the first channel of top is now y.
  env->destroy(x);
  EXPECT_EQ(chan->channelEnvelope(chan->nextChannel(top, nullptr)), y);
  (void)z;
}

TEST_F(EnvelopeTest, DestroyedGroupLeavesItsChannelsAlive) {
  LWChanGroupID g = env->createGroup(nullptr, "G");
  LWEnvelopeID e = env->create(g, "E", 0);
  env->createKey(e, 0.0, 2.0);
  env->destroyGroup(g);
  // The cast relies on an envelope and its channel being the same object under two ID types. Once
  // the group is gone the channel reports no parent, not a dangling one.
  EXPECT_EQ(chan->channelParent(reinterpret_cast<LWChannelID>(e)), nullptr);
  EXPECT_EQ(env->evaluate(e, 0.0), 2.0);
}

TEST_F(EnvelopeTest, SaveAndLoadRoundTrip) {
  for (IoEncoding enc : {IoEncoding::Binary, IoEncoding::Text}) {
    // 0.1 and 1/3 have no exact binary form, so the exact comparison below also requires the text
    // encoding to write enough digits to restore the same doubles.
    LWEnvelopeID a =
        make({{0, 0.1, LWSHAPE_STEPPED}, {1.25, 1.0 / 3, LWSHAPE_SMOOTH}, {2, -7, LWSHAPE_LINEAR}});
    SaveState save(enc);
    ASSERT_EQ(env->save(a, save.record()), 1);
    LWEnvelopeID b = env->create(nullptr, "B", 0);
    LoadState load(enc, save.data());
    ASSERT_EQ(env->load(b, load.record()), 1);
    // The times fall before the first key, in the stepped span, on a key, in the smooth span and
    // after the last key.
    for (double t : {-1.0, 0.5, 1.25, 1.6, 3.0})
      EXPECT_EQ(env->evaluate(b, t), env->evaluate(a, t)) << "time " << t;
  }
}

TEST_F(EnvelopeTest, UnreadableDataLeavesKeys) {
  LWEnvelopeID e = make({{0, 5, LWSHAPE_LINEAR}});
  SaveState save(IoEncoding::Binary);
  const int32_t wrongVersion[] = {99, 1};
  save.record()->writeI4(save.record(), wrongVersion, 2);
  LoadState load(IoEncoding::Binary, save.data());
  EXPECT_EQ(env->load(e, load.record()), 0);
  EXPECT_EQ(env->evaluate(e, 0.0), 5.0);
  // Data that ends in the middle of a key changes nothing either.
  LWEnvelopeID full = make({{0, 1, LWSHAPE_LINEAR}, {1, 2, LWSHAPE_LINEAR}});
  SaveState whole(IoEncoding::Binary);
  env->save(full, whole.record());
  // Three bytes short, the data breaks off after the first key could already have been read. A
  // load that stored keys as it went would leave the value 1 at time 0 and lose the 5 expected
  // below.
  std::string cut = whole.data().substr(0, whole.data().size() - 3);
  LoadState partial(IoEncoding::Binary, cut);
  EXPECT_EQ(env->load(e, partial.record()), 0);
  EXPECT_EQ(env->evaluate(e, 1.0), 5.0);
}

// A save whose writes fail inside the host (memory runs out as the stream grows) fails.
TEST_F(EnvelopeTest, SaveWhoseWritesFailFails) {
  LWEnvelopeID e = make({{0, 0.1, LWSHAPE_LINEAR}, {1.25, 1.0 / 3, LWSHAPE_SMOOTH}});
  SaveState save(IoEncoding::Text);
  // Starting from -1, a result of 0 can only have come from save.
  int saved = -1;
  {
    // The failure is confined to this block, so that the checks after it can allocate again.
    test::AllocationFailure noMemory;
    saved = env->save(e, save.record());
  }
  EXPECT_EQ(saved, 0);
  EXPECT_FALSE(save.complete());
}

}  // namespace
}  // namespace horizel::host

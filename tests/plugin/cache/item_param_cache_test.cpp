/*
 * Checks the item parameter cache, which holds the parameters of a scene's items for one time. The
 * fixture builds a small scene and wraps the host's item info, so that walk and parameter calls
 * are recorded and then passed on. Tests of the class hand this wrapper to fill, while tests of
 * the module-level functions activate the handler first and use the service the module got there.
 * The recorder keeps its state in globals, because the wrapper consists of plain function
 * pointers, and SetUp resets them.
 */
#include "cache/item_param_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/host.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;
using horizel::host::Vec3;

// Wraps the real host's item info to record the calls a fill makes.
struct Call {
  char op;  // 'f' first, 'n' next, 'p' param
  LWItemID item;
  int arg;  // type for first, code for param
  double time;
};
std::vector<Call> calls;
// The recorders call through this pointer unchecked, so SetUp has to set it before a fill uses
// them.
const LWItemInfo *realInfo = nullptr;
LWItemID repeatAfter = nullptr;  // when set, `next` reports this item once more
bool repeated = false;
int paramCalls = 0;

LWItemID recFirst(LWItemType type, LWItemID parent) {
  calls.push_back({'f', parent, type, 0});
  return realInfo->first(type, parent);
}
LWItemID recNext(LWItemID item) {
  calls.push_back({'n', item, 0, 0});
  // The flag limits the repeat to one; without it, next would answer the same item forever and the
  // walk would not end.
  if (item == repeatAfter && !repeated) {
    repeated = true;
    return item;
  }
  return realInfo->next(item);
}
void recParam(LWItemID item, LWItemParam code, LWTime time, LWDVector v) {
  calls.push_back({'p', item, code, time});
  // Counted before the value is fetched, so the first call of a test is number 1.
  ++paramCalls;
  realInfo->param(item, code, time, v);
}

class ItemCache : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &scene = host.scene();
    for (int i = 0; i < 2; ++i) {
      host::Light light;
      light.name = "L" + std::to_string(i);
      // The two keys let a value tell its time: L0 is at (1, 2, 3) at time 0, (5, 6, 7) at time 1
      // and (3, 4, 5) half-way. L1 has x one higher, so the lights can't be confused.
      light.xf.position.addKey(0.0, Vec3{1.0 + i, 2, 3});
      light.xf.position.addKey(1.0, Vec3{5.0 + i, 6, 7});
      scene.lights.push_back(light);
    }
    for (int i = 0; i < 2; ++i) {
      host::Object object;
      object.name = "O" + std::to_string(i);
      object.xf.position = Vec3{10.0 * (i + 1), 0, 0};
      scene.objects.push_back(object);
    }
    host::Bone bone;
    bone.name = "B";
    bone.object = 1;
    scene.bones.push_back(bone);
    realInfo = host.services().lookupAs<const LWItemInfo>(LWITEMINFO_GLOBAL);
    ASSERT_NE(realInfo, nullptr);
    // The whole table is copied first, so the entries not replaced below still reach the host.
    wrapped = *realInfo;
    wrapped.first = recFirst;
    wrapped.next = recNext;
    wrapped.param = recParam;
    calls.clear();
    repeatAfter = nullptr;
    repeated = false;
    paramCalls = 0;
  }
  static void expectVec(const double v[3], double x, double y, double z, const char *what) {
    EXPECT_DOUBLE_EQ(v[0], x) << what;
    EXPECT_DOUBLE_EQ(v[1], y) << what;
    EXPECT_DOUBLE_EQ(v[2], z) << what;
  }
  Host host;
  LWItemInfo wrapped{};
  // These are initialised before SetUp adds the items, so an id depends on the index and not on
  // the item being there yet.
  LWItemID light0 = host::lightId(0), light1 = host::lightId(1), camera = host::cameraId(0);
  LWItemID object0 = host::objectId(0), object1 = host::objectId(1), bone = host::boneId(0);
};

TEST_F(ItemCache, FillWalksLightsCamerasObjectsWithTheirBones) {
  ItemParamCache cache;
  cache.fill(&wrapped, 0.5);
  // The items whose parameters were asked, in order, and the walk calls between them.
  std::vector<LWItemID> snapshotted;
  // Successive calls for one item collapse into one entry; an item visited again later would show
  // up as an extra one.
  for (const Call &c : calls)
    if (c.op == 'p' && (snapshotted.empty() || snapshotted.back() != c.item))
      snapshotted.push_back(c.item);
  const std::vector<LWItemID> expected = {light0, light1, camera, object0, object1, bone};
  EXPECT_EQ(snapshotted, expected);
  std::vector<int> firstTypes;
  for (const Call &c : calls)
    if (c.op == 'f') firstTypes.push_back(c.arg);
  // Bones are asked for once per object, so there are two bone walks although the scene has a
  // single bone.
  const std::vector<int> expectedFirsts = {LWI_LIGHT, LWI_CAMERA, LWI_OBJECT, LWI_BONE, LWI_BONE};
  EXPECT_EQ(firstTypes, expectedFirsts);
  // Bones are asked for right after their object, with the object as parent.
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == 'f' && calls[i].arg == LWI_BONE) {
      EXPECT_TRUE(calls[i].item == object0 || calls[i].item == object1) << "call " << i;
    }
  }
  // Twelve codes per item in the fixed order, all at the fill time.
  const int codeOrder[12] = {1, 8, 5, 6, 7, 12, 2, 3, 4, 9, 10, 11};
  std::vector<int> codes;
  for (const Call &c : calls)
    if (c.op == 'p' && c.item == light1) {
      codes.push_back(c.arg);
      EXPECT_EQ(c.time, 0.5);
    }
  EXPECT_EQ(codes, std::vector<int>(codeOrder, codeOrder + 12));
  // Six items: two lights, a camera, two objects and a bone, which makes 72 calls.
  EXPECT_EQ(paramCalls, 12 * 6);
  EXPECT_EQ(cache.size(), 6u);
  EXPECT_EQ(cache.time(), 0.5);
}

TEST_F(ItemCache, LookupAnswersTheHostsValuesAndLeavesMissesAlone) {
  ItemParamCache cache;
  double out[3] = {-1, -1, -1};
  cache.lookup(light0, LWIP_W_POSITION, out);
  expectVec(out, -1, -1, -1, "a cache never filled finds nothing");

  cache.fill(&wrapped, 0.5);
  for (int code = 1; code <= 12; ++code) {
    // The two arrays start out different, so a code for which neither side writes anything fails
    // the comparison.
    double host[3] = {7, 7, 7}, cached[3] = {8, 8, 8};
    realInfo->param(light1, code, 0.5, host);
    cache.lookup(light1, code, cached);
    EXPECT_EQ(cached[0], host[0]) << "code " << code;
    EXPECT_EQ(cached[1], host[1]) << "code " << code;
    EXPECT_EQ(cached[2], host[2]) << "code " << code;
  }
  cache.lookup(light0, LWIP_W_POSITION, out);
  expectVec(out, 3, 4, 5, "halfway between the keys");

  struct Miss {
    LWItemID item;
    int code;
  };
  // The codes just outside 1 to 12, a negative code, a light the scene does not have, and no item
  // at all.
  const Miss misses[] = {
      {light0, 0}, {light0, 13}, {light0, -1}, {host::lightId(7), 8}, {nullptr, 8}};
  for (size_t i = 0; i < std::size(misses); ++i) {
    double untouched[3] = {-2, -2, -2};
    cache.lookup(misses[i].item, misses[i].code, untouched);
    EXPECT_EQ(untouched[0], -2) << "miss " << i;
    EXPECT_EQ(untouched[1], -2) << "miss " << i;
    EXPECT_EQ(untouched[2], -2) << "miss " << i;
  }
}

TEST_F(ItemCache, RefillReplacesTheSnapshot) {
  ItemParamCache cache;
  cache.fill(&wrapped, 0.0);
  // The first snapshot still holds light1, so a refill that merely added to it would go on
  // answering for it.
  host.scene().lights.pop_back();  // light1 is gone
  cache.fill(&wrapped, 1.0);
  double out[3] = {-1, -1, -1};
  cache.lookup(light1, LWIP_W_POSITION, out);
  expectVec(out, -1, -1, -1, "an item the host no longer reports");
  cache.lookup(light0, LWIP_W_POSITION, out);
  expectVec(out, 5, 6, 7, "the new time's value");
  EXPECT_EQ(cache.size(), 5u);
}

TEST_F(ItemCache, AnItemReportedTwiceKeepsOneRecordWithItsLastValues) {
  repeatAfter = light0;
  // Each param call answers a different x, so the last snapshot is recognisable.
  wrapped.param = [](LWItemID item, LWItemParam code, LWTime time, LWDVector v) {
    recParam(item, code, time, v);
    // Written after the host's answer, so it replaces the x the host gave. The counter is a
    // global, which lets the lambda stay without captures and convert to a function pointer.
    v[0] = paramCalls;
  };
  ItemParamCache cache;
  cache.fill(&wrapped, 0.0);
  EXPECT_EQ(cache.size(), 6u);
  double out[3] = {0, 0, 0};
  // LWIP_POSITION is the first code asked for an item: calls 1 to 12 belong to light0's first
  // snapshot, and call 13 opens the second.
  cache.lookup(light0, LWIP_POSITION, out);
  EXPECT_EQ(out[0], 13) << "the first parameter of the second snapshot (call 13)";
}

TEST_F(ItemCache, WithoutItemInfoTheOldSnapshotStays) {
  ItemParamCache cache;
  cache.fill(&wrapped, 0.0);
  cache.fill(nullptr, 1.0);
  double out[3] = {0, 0, 0};
  cache.lookup(light0, LWIP_W_POSITION, out);
  expectVec(out, 1, 2, 3, "time 0 snapshot kept");
  // The time stays together with the values, so it still describes the snapshot that is held.
  EXPECT_EQ(cache.time(), 0.0);

  // The module-level operations with the service withheld at activation.
  host.services().withhold(LWITEMINFO_GLOBAL);
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  ItemParamCache *perTime = createItemParamCache();
  ASSERT_NE(perTime, nullptr);
  fillItemParamCache(perTime, 0.0);
  EXPECT_EQ(perTime->size(), 0u);
  destroyItemParamCache(perTime);
  host.services().restore(LWITEMINFO_GLOBAL);
  // The last activation ran without the service, so the module needs another one to pick it up
  // again.
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
}

TEST_F(ItemCache, NullCacheOperationsDoNothing) {
  fillItemParamCache(nullptr, 1.0);
  double out[3] = {4, 4, 4};
  lookupItemParam(nullptr, light0, LWIP_W_POSITION, out);
  expectVec(out, 4, 4, 4, "null cache");
  destroyItemParamCache(nullptr);
}

TEST_F(ItemCache, PerTimeAndGlobalCachesAnswerForTheirOwnTimes) {
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  ItemParamCache *early = createItemParamCache();
  ItemParamCache *late = createItemParamCache();
  fillItemParamCache(early, 0.0);
  fillItemParamCache(late, 1.0);
  // Filled after the other two, so a store shared between the caches would show in the early and
  // late values.
  fillGlobalItemCache(0.5);
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, g[3] = {0, 0, 0};
  lookupItemParam(early, light0, LWIP_W_POSITION, a);
  lookupItemParam(late, light0, LWIP_W_POSITION, b);
  lookupGlobalItemParam(light0, LWIP_W_POSITION, g);
  expectVec(a, 1, 2, 3, "time 0");
  expectVec(b, 5, 6, 7, "time 1");
  expectVec(g, 3, 4, 5, "time 0.5");
  destroyItemParamCache(early);
  destroyItemParamCache(late);
}

TEST_F(ItemCache, ConcurrentLookupsNeverSeeAPartialSnapshot) {
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  // light0 is at (1, 2, 3) at time 0 and (5, 6, 7) at time 1; a torn read would mix them.
  fillGlobalItemCache(0.0);
  ItemParamCache *perTime = createItemParamCache();
  // Both caches are filled before a reader starts; a lookup that found nothing would leave zeros,
  // which count as torn.
  fillItemParamCache(perTime, 1.0);
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0}, reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&, t] {
      while (!stop.load()) {
        double v[3] = {0, 0, 0};
        // One reader uses the per-time cache and two the global one, so both kinds of lookup run
        // against a fill.
        if (t == 0)
          lookupItemParam(perTime, light0, LWIP_W_POSITION, v);
        else
          lookupGlobalItemParam(light0, LWIP_W_POSITION, v);
        const bool early = v[0] == 1 && v[1] == 2 && v[2] == 3;
        const bool late = v[0] == 5 && v[1] == 6 && v[2] == 7;
        if (!early && !late) ++torn;
        ++reads;
      }
    });
  for (int i = 0; i < 300; ++i) {
    // The two caches swap times in opposite step, so refills keep replacing one valid position
    // with the other while the readers run.
    fillGlobalItemCache(i % 2 ? 1.0 : 0.0);
    fillItemParamCache(perTime, i % 2 ? 0.0 : 1.0);
  }
  while (reads.load() < 1000) std::this_thread::yield();
  stop = true;
  // The readers must have ended before the cache is destroyed, as one of them looks things up in
  // it.
  for (auto &reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
  destroyItemParamCache(perTime);
}

}  // namespace
}  // namespace horizel

/*
 * Drives the installed callbacks through the record slots, as a host would, on instances made by
 * create and released by destroy. Besides the answers, the tests watch two pieces of state that
 * newTime updates for the whole module: currentTime and the global item cache. Both outlast a
 * test, so a test that moves the time ends with newTime at 0.
 */
#include "module/handler_callbacks.h"

#include <gtest/gtest.h>

#include "cache/item_param_cache.h"
#include "host/host.h"
#include "plane/plane_instance.h"
#include "render/frame_time.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

// host is declared before records, so it is built first and is there when SetUp activates the
// handler. A fatal failure in SetUp keeps the test body from running.
class HandlerCallbacks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(test::activateHandler(records), AFUNC_OK); }
  PlaneInstance *create() {
    LWError error = nullptr;
    auto *plane = static_cast<PlaneInstance *>(records.inst.create(nullptr, nullptr, &error));
    EXPECT_EQ(error, nullptr);
    return plane;
  }
  Host host;
  test::HandlerRecords records;
};

TEST_F(HandlerCallbacks, DescriptionFlagsAndItems) {
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  const char *text = records.inst.descln(plane);
  EXPECT_STREQ(text, "Vethra's Horizel version 0.35");
  // The text lies in the instance itself, so the pointer is good only until destroy.
  EXPECT_EQ(text, plane->description);
  EXPECT_EQ(records.inst.descln(plane), text) << "the same buffer every time";
  EXPECT_EQ(records.handler.flags(plane), 7u);
  EXPECT_EQ(records.item.useItems(plane), nullptr);
  // The null entry ends the list of IDs.
  const LWItemID ids[] = {host::lightId(0), host::lightId(1), nullptr};
  const double altitude = plane->altitude;
  records.item.changeID(plane, ids);
  EXPECT_EQ(plane->altitude, altitude);
  records.inst.destroy(plane);
}

TEST_F(HandlerCallbacks, NewTimeStoresTheTimeUntilTheNext) {
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(records.rend.init(plane, 0), nullptr);
  EXPECT_EQ(records.rend.newTime(plane, 75, 2.5), nullptr);
  EXPECT_EQ(currentTime, 2.5);
  records.rend.cleanup(plane);
  // cleanup leaves the time alone; only another newTime replaces it.
  EXPECT_EQ(currentTime, 2.5);
  records.rend.newTime(plane, 0, 0.0);
  records.inst.destroy(plane);
}

TEST_F(HandlerCallbacks, NewTimeRefillsTheGlobalCache) {
  host::Light light;
  light.xf.position.addKey(0.0, host::Vec3{0, 0, 0});
  // The height goes from 0 at time 0 to 4 at time 2, so the newTime at 1.0 below should cache 2.
  // The lookup takes no time argument, which is why the value has to come from that refill.
  light.xf.position.addKey(2.0, host::Vec3{0, 4, 0});
  host.scene().lights.push_back(light);
  PlaneInstance *plane = create();
  ASSERT_NE(plane, nullptr);
  records.rend.newTime(plane, 30, 1.0);
  double pos[3] = {0, 0, 0};
  lookupGlobalItemParam(host::lightId(0), LWIP_W_POSITION, pos);
  EXPECT_DOUBLE_EQ(pos[1], 2.0);
  records.rend.newTime(plane, 0, 0.0);
  records.inst.destroy(plane);
}

}  // namespace
}  // namespace horizel

/*
 * Checks how fillShadingPoint turns a ray and a hit point into a shading record: what it copies,
 * the length, cosine and dominant axes it derives, and what the remaining fields hold. Most tests
 * pass null as the first argument and need no host. The last one activates the handler in a
 * simulated host and calls the overload without that argument, so the host's defaults go in before
 * the fill.
 */
#include "gradient/shading_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/host_services.h"
#include "host/host.h"
#include "test_support.h"

namespace horizel {
namespace {

using horizel::host::Host;

// The stubs are there to be compared by address after the fill. dummyTrace and dummyShade share a
// signature, so the compiler would accept a swap of the two, and only the comparison can catch it.
int dummyIlluminate(LWItemID, const LWDVector, LWDVector, LWDVector) {
  return 0;
}
double dummyTrace(const LWDVector, const LWDVector, LWDVector) {
  return -1;
}
double dummyCast(const LWDVector, const LWDVector) {
  return -1;
}
double dummyShade(const LWDVector, const LWDVector, LWDVector) {
  return -1;
}

LWVolumeAccess rayFrom(Vector3d o, Vector3d dir) {
  LWVolumeAccess access{};
  o.store(access.o);
  dir.store(access.dir);
  access.illuminate = dummyIlluminate;
  access.rayTrace = dummyTrace;
  access.rayCast = dummyCast;
  access.rayShade = dummyShade;
  return access;
}

TEST(ShadingPoint, FillsTheHitWithoutObjectSpace) {
  const LWVolumeAccess access = rayFrom({0, 5, 0}, {6, -10, 8});  // not unit length
  LWMicropol mp;
  // The byte pattern makes leftovers visible: a field that is neither filled nor cleared would
  // fail the zero checks at the end.
  std::memset(&mp, 0xab, sizeof mp);
  fillShadingPoint(nullptr, mp, access, {3, 0, 4}, {0, 1, 0});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mp.oPos[i], (Vector3d{3, 0, 4})[i]) << "axis " << i;
    EXPECT_EQ(mp.wPos[i], mp.oPos[i]) << "axis " << i;
    EXPECT_EQ(mp.oScl[i], 1.0) << "axis " << i;
    EXPECT_EQ(mp.gNorm[i], (Vector3d{0, 1, 0})[i]) << "axis " << i;
    EXPECT_EQ(mp.wNorm[i], mp.gNorm[i]) << "axis " << i;
    EXPECT_EQ(mp.ray[i], access.dir[i]) << "the direction is copied as given, axis " << i;
    EXPECT_EQ(mp.raySource[i], access.o[i]) << "axis " << i;
  }
  EXPECT_EQ(mp.bumpHeight, 0.0);
  EXPECT_EQ(mp.spotSize, 0.0);
  // The hit lies (3, -5, 4) from the origin, so the length is sqrt(9 + 25 + 16). The ray drops 5
  // of that against the normal, which gives a cosine of about 0.707. The given direction is twice
  // that offset, so its own length must not leak into either value.
  EXPECT_DOUBLE_EQ(mp.rayLength, std::sqrt(50.0));
  EXPECT_DOUBLE_EQ(mp.cosine, 5 / std::sqrt(50.0));
  for (int i = 0; i < 9; ++i) {
    const double identity = (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0;
    EXPECT_EQ(mp.oXfrm[i], identity) << "element " << i;
    EXPECT_EQ(mp.wXfrm[i], identity) << "element " << i;
  }
  EXPECT_EQ(mp.contextFlags, 0);
  EXPECT_EQ(mp.illuminate, dummyIlluminate);
  EXPECT_EQ(mp.rayTrace, dummyTrace);
  EXPECT_EQ(mp.rayCast, dummyCast);
  EXPECT_EQ(mp.rayShade, dummyShade);
  EXPECT_EQ(mp.shadingContext, nullptr);
  // Without the host's reset the record is cleared, so nothing stale is left behind.
  EXPECT_EQ(mp.objID, nullptr);
  EXPECT_EQ(mp.polNum, 0);
  EXPECT_EQ(mp.verts[0], nullptr);
  EXPECT_EQ(mp.txVal, 0.0);
}

TEST(ShadingPoint, HitAtTheRayOrigin) {
  const LWVolumeAccess access = rayFrom({1, 0, 1}, {0, -1, 0});
  LWMicropol mp;
  fillShadingPoint(nullptr, mp, access, {1, 0, 1}, {0, 1, 0});
  EXPECT_EQ(mp.rayLength, 0.0);
  // A ray of no length gets cosine 0, although its direction runs straight against the normal and
  // would give 1.
  EXPECT_EQ(mp.cosine, 0.0);
  EXPECT_EQ(mp.wPos[0], 1.0);
  EXPECT_EQ(mp.oAxis, 1);
}

TEST(ShadingPoint, DominantAxisTiesGoToTheLowerAxis) {
  struct Case {
    Vector3d N;
    int axis;
  };
  // Components are compared by magnitude and a later axis must be strictly larger to win: (-3, 1,
  // 2) gives 0, (0, 0.7, 0.7) gives 1, and a zero normal stays at 0.
  const Case cases[] = {
      {{0, 1, 0}, 1},        {{0, -1, 0}, 1},    {{0.6, 0.6, 0.4}, 0}, {{0.5, 0.5, 0.5}, 0},
      {{0.1, 0.2, -0.9}, 2}, {{0, 0.7, 0.7}, 1}, {{0, 0, 0}, 0},       {{-3, 1, 2}, 0},
  };
  const LWVolumeAccess access = rayFrom({0, 5, 0}, {0, -1, 0});
  for (size_t i = 0; i < std::size(cases); ++i) {
    LWMicropol mp;
    fillShadingPoint(nullptr, mp, access, {}, cases[i].N);
    EXPECT_EQ(mp.oAxis, cases[i].axis) << "case " << i;
    EXPECT_EQ(mp.wAxis, cases[i].axis) << "case " << i;
  }
}

TEST(ShadingPoint, ResetsThroughTheHostFirst) {
  Host host;
  host::Object ground;
  ground.name = "Ground";
  host.scene().objects.push_back(ground);
  host.scene().shadingObject = "Ground";  // the host's reset names this object
  test::HandlerRecords records;
  ASSERT_EQ(test::activateHandler(records), AFUNC_OK);
  ASSERT_NE(lookupLateServices().vparmFuncs, nullptr);
  LWMicropol mp;
  // With the record overwritten first, objID can only match if the reset wrote it during the call
  // below.
  std::memset(&mp, 0xab, sizeof mp);
  fillShadingPoint(mp, rayFrom({0, 5, 0}, {0, -1, 0}), {}, {0, 1, 0});
  EXPECT_EQ(mp.objID, host::objectId(0)) << "fields the fill leaves keep the host's defaults";
  EXPECT_EQ(mp.polNum, 0);
  EXPECT_DOUBLE_EQ(mp.rayLength, 5.0);
}

}  // namespace
}  // namespace horizel

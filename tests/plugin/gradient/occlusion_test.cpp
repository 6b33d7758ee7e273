/*
 * Checks the occlusion sampler with a ray cast function of the test's own, so that the number of
 * casts, their directions and the returned fraction can be compared with known values. The sample
 * helper passes sampleOcclusion a record whose rayCast is recordingCast, which logs each direction
 * and lets the blocks predicate decide whether it hits. A plain function pointer carries no state,
 * so the log is reached through castLog, which is set only while a test runs. SetUp also restarts
 * the random sequence, without which the exact values would depend on the tests run before.
 */
#include "gradient/occlusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/vector3d.h"

namespace horizel {
namespace {

// Ray casts recorded by the test's own cast function; `blocks` decides what a cast meets.
struct CastLog {
  std::vector<Vector3d> directions;
  // Null means that no cast hits anything.
  bool (*blocks)(const Vector3d &) = nullptr;
};
thread_local CastLog *castLog = nullptr;

double recordingCast(const LWDVector, const LWDVector direction) {
  Vector3d d = Vector3d::from(direction);
  castLog->directions.push_back(d);
  // A positive distance reports a hit and a negative one a miss.
  return castLog->blocks && castLog->blocks(d) ? 1.0 : -1.0;
}

class OcclusionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetOcclusionRandom();
    castLog = &log;
    record.rayCast = recordingCast;
  }
  void TearDown() override { castLog = nullptr; }

  double sample(Vector3d n, int rings, int sectors, int half) {
    double P[3] = {0, 0, 0}, N[3];
    n.store(N);
    return sampleOcclusion(&record, P, N, rings, sectors, half);
  }

  CastLog log;
  LWMicropol record{};
};

TEST_F(OcclusionTest, FirstDrawsOfTheSequence) {
  // Dividing a 32-bit draw by 2^32 maps it into [0, 1), the first to about 0.3646. A double holds
  // the result exactly, so the draws are compared without a tolerance.
  const double scale = 1.0 / 4294967296.0;
  EXPECT_EQ(nextOcclusionRandom(), 1566083942.0 * scale);
  EXPECT_EQ(nextOcclusionRandom(), 3769590079.0 * scale);
  EXPECT_EQ(nextOcclusionRandom(), 799445724.0 * scale);
}

// With one ring and one sector, the single direction follows from the first two draws and
// the tangent frame: for N = +Y the frame is T = (0, 0, -1), B = (-1, 0, 0).
TEST_F(OcclusionTest, SingleSampleUsesTheDocumentedFrame) {
  sample({0, 1, 0}, 1, 1, 0);
  ASSERT_EQ(log.directions.size(), 1u);
  const double scale = 1.0 / 4294967296.0;
  const double u1 = 1566083942.0 * scale, u2 = 3769590079.0 * scale;
  // The only ring spans the whole hemisphere, so u1 moves theta from the horizon towards the
  // normal: 90 * (1 - 0.3646) is about 57 degrees. The only sector spans the full turn, so phi is
  // about 0.8777 * 360 = 316 degrees.
  const double theta = std::acos(0.0) - u1 * (std::acos(0.0) - std::acos(1.0));
  const double phi = u2 * 6.283185307179586;
  const Vector3d T{0, 0, -1}, B{-1, 0, 0}, N{0, 1, 0};
  const Vector3d expected =
      std::sin(theta) * (std::cos(phi) * T + std::sin(phi) * B) + std::cos(theta) * N;
  EXPECT_NEAR(log.directions[0].x, expected.x, 1e-12);
  EXPECT_NEAR(log.directions[0].y, expected.y, 1e-12);
  EXPECT_NEAR(log.directions[0].z, expected.z, 1e-12);
}

TEST_F(OcclusionTest, CountsBlockedDirectionsOverTheHemisphere) {
  struct Case {
    Vector3d normal;
    bool (*blocks)(const Vector3d &);
    double expected;  // negative: only check it is a multiple of 1/27 strictly inside (0, 1)
  };
  const Case cases[] = {
      {{0, 1, 0}, [](const Vector3d &) { return true; }, 1.0},
      {{0, 1, 0}, [](const Vector3d &) { return false; }, 0.0},
      {{1, 0, 0}, [](const Vector3d &) { return true; }, 1.0},
      {{0, 1, 0}, [](const Vector3d &d) { return d.x > 0; }, -1.0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // This clears the predicate as well as the directions, so blocks has to be set afterwards.
    // castLog stays valid because the object itself is kept.
    log = {};
    log.blocks = cases[i].blocks;
    const double value = sample(cases[i].normal, 3, 9, 0);
    EXPECT_EQ(log.directions.size(), 27u) << "case " << i;
    for (const Vector3d &d : log.directions)
      EXPECT_GE(dot(d, normalized(cases[i].normal)), -1e-12) << "case " << i;
    if (cases[i].expected >= 0) {
      EXPECT_EQ(value, cases[i].expected) << "case " << i;
    } else {
      EXPECT_GT(value, 0.0) << "case " << i;
      EXPECT_LT(value, 1.0) << "case " << i;
      EXPECT_NEAR(value * 27, std::round(value * 27), 1e-9) << "case " << i;
    }
  }
}

TEST_F(OcclusionTest, HalfOcclusionCountsBelowTheHorizonWithoutCasting) {
  // Around a downward normal all 27 directions point below the horizon, which gives 27 / 27.
  EXPECT_EQ(sample({0, -1, 0}, 3, 9, 1), 1.0);
  EXPECT_TRUE(log.directions.empty());
  // Ambient occlusion of the same normal casts every direction.
  EXPECT_EQ(sample({0, -1, 0}, 3, 9, 0), 0.0);
  EXPECT_EQ(log.directions.size(), 27u);
}

TEST_F(OcclusionTest, RecordWithoutRayCastGivesZero) {
  record.rayCast = nullptr;
  // With a cast function these same arguments give 1 without casting, so the 0 shows that a
  // missing rayCast decides the result even when no ray is needed.
  EXPECT_EQ(sample({0, -1, 0}, 3, 9, 1), 0.0);
}

}  // namespace
}  // namespace horizel

#include "render/glossy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "base/vector3d.h"

namespace horizel {
namespace {

// The test's own tracer: records every traced ray and answers colours from a list.
struct TraceLog {
  std::vector<Vector3d> origins, directions;
  std::vector<Vector3d> answers;  // cycled; black when empty
};
TraceLog *traceLog = nullptr;

double recordTrace(const LWDVector position, const LWDVector direction, LWDVector color) {
  TraceLog &log = *traceLog;
  // The module clears the colour before each call.
  EXPECT_EQ(color[0], 0.0);
  EXPECT_EQ(color[1], 0.0);
  EXPECT_EQ(color[2], 0.0);
  log.origins.push_back(Vector3d::from(position));
  log.directions.push_back(Vector3d::from(direction));
  if (!log.answers.empty())
    log.answers[(log.directions.size() - 1) % log.answers.size()].store(color);
  return 1.0;
}

class Glossy : public ::testing::Test {
 protected:
  void SetUp() override {
    traceLog = &log;
    access.rayTrace = recordTrace;
    setGlossyRandomState(1);
  }
  void TearDown() override { traceLog = nullptr; }
  TraceLog log;
  LWVolumeAccess access{};
};

// The generator in closed form: bits 16..30 of the LCG state.
std::vector<int> expectedRandoms(uint32_t state, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) {
    state = state * 214013u + 2531011u;
    out.push_back(static_cast<int>((state >> 16) & 0x7fff));
  }
  return out;
}

TEST_F(Glossy, SharpTracesOnceWhateverTheHemisphere) {
  log.answers = {{0.2, 0.4, 0.6}};
  const Vector3d d = normalized({1, 1, 0});
  const Vector3d c = traceGlossy(access, {1, 2, 3}, d, {0, -1, 0}, 0.0, 4);
  ASSERT_EQ(log.directions.size(), 1u);
  EXPECT_EQ(log.directions[0].x, d.x);
  EXPECT_EQ(log.directions[0].y, d.y);
  EXPECT_EQ(log.origins[0].z, 3.0);
  EXPECT_EQ(c.x, 0.2);
  EXPECT_EQ(c.z, 0.6);
  EXPECT_EQ(glossyRandomState(), 1u) << "the sharp case draws no random number";
}

TEST_F(Glossy, BlurredGridStaysWithinAQuarterOfBlurAndUsesTheSequence) {
  const Vector3d d{0, 0, 1};
  const double blur = 0.5;
  traceGlossy(access, {}, d, d, blur, 2);
  ASSERT_EQ(log.directions.size(), 4u);
  // Rebuild the expected directions from the closed-form generator: a, b, a, b, ...
  const std::vector<int> r = expectedRandoms(1, 8);
  const Vector3d axis = normalized({d.z - d.y, d.x - d.z, d.y - d.x});
  const Vector3d U = 0.5 * blur * axis;
  const Vector3d W = 0.5 * blur * cross(d, axis);
  int k = 0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i, ++k) {
      const double a = (r[2 * k] / 32767.0 + i) / 2 - 0.5;
      const double b = (r[2 * k + 1] / 32767.0 + j) / 2 - 0.5;
      const Vector3d S = d + b * U + a * W;
      EXPECT_NEAR(log.directions[k].x, S.x, 1e-15) << "sample " << k;
      EXPECT_NEAR(log.directions[k].y, S.y, 1e-15) << "sample " << k;
      EXPECT_NEAR(log.directions[k].z, S.z, 1e-15) << "sample " << k;
      // Offsets along U and W stay within blur / 4 of d (U, W are unit and perpendicular).
      const Vector3d off = log.directions[k] - d;
      EXPECT_LE(std::fabs(dot(off, normalized(U))), blur / 4 + 1e-15) << "sample " << k;
      EXPECT_LE(std::fabs(dot(off, normalized(W))), blur / 4 + 1e-15) << "sample " << k;
    }
  }
}

TEST_F(Glossy, HemisphereRejectsAndAverages) {
  const Vector3d d = normalized({0.3, 0.9, -0.2});
  // With Nh = d every sample is kept (offsets are perpendicular to d).
  log.answers = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  Vector3d c = traceGlossy(access, {}, d, d, 1.0, 2);
  EXPECT_EQ(log.directions.size(), 4u);
  EXPECT_NEAR(c.x, 0.5, 1e-15);
  EXPECT_NEAR(c.y, 0.5, 1e-15);
  EXPECT_NEAR(c.z, 0.5, 1e-15);
  // With Nh = -d every sample is rejected: nothing traced, black.
  log.directions.clear();
  c = traceGlossy(access, {}, d, -d, 1.0, 4);
  EXPECT_TRUE(log.directions.empty());
  EXPECT_EQ(c.x + c.y + c.z, 0.0);
  // n <= 0 with blur: nothing traced, black.
  c = traceGlossy(access, {}, d, d, 1.0, 0);
  EXPECT_TRUE(log.directions.empty());
  EXPECT_EQ(c.x + c.y + c.z, 0.0);
}

TEST_F(Glossy, ZeroDotWithTheHemisphereNormalIsAccepted) {
  // d along (1, 1, 1): both grid axes vanish, so every sample is d itself, and a hemisphere
  // normal perpendicular to d gives a dot product of exactly 0.
  const Vector3d d = normalized({1, 1, 1});
  const Vector3d Nh{1, -1, 0};
  ASSERT_EQ(dot(d, Nh), 0.0);
  traceGlossy(access, {}, d, Nh, 0.5, 3);
  EXPECT_EQ(log.directions.size(), 9u);
}

TEST(GlossyRandom, EachThreadHasItsOwnSequenceFromOne) {
  const std::vector<int> expected = expectedRandoms(1, 16);
  std::vector<std::vector<int>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < 16; ++i) seen[t].push_back(glossyRandom());
    });
  for (auto &thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
}

}  // namespace
}  // namespace horizel

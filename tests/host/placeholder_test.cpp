/*
 * One constant check that passes whenever the test program builds and runs.
 */
#include <gtest/gtest.h>
TEST(Build, Configures) {
  EXPECT_EQ(1 + 1, 2);
}

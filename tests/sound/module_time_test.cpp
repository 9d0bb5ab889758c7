#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "sound/sound_module.h"

// A damaged module (found by fuzz_music) reported an endless duration,
// which was converted to int unchecked.
TEST(ModuleTime, SecondsBecomeMillisecondsWithinAnInt) {
  struct Case {
    double seconds;
    int ms;
  };
  const Case cases[] = {
      {0.0, 0},
      {1.5, 1500},
      {0.0009, 0},
      {-2.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), INT_MAX},
      {1e12, INT_MAX},
      {2147483.646, 2147483646},
  };
  for (const Case& c : cases) EXPECT_EQ(MillisecondsOf(c.seconds), c.ms) << c.seconds;
}

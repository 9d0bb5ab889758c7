#include "core/runtime_rand.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The same linear congruence worked out here at 64 bits and reduced by hand.
int Reference(uint64_t* state) {
  *state = (*state * 214013u + 2531011u) % 4294967296ull;
  return static_cast<int>((*state / 65536u) % 32768u);
}

TEST(RuntimeRandTest, FollowsTheRuntimeSequence) {
  // Seed 1, the initial state: the first values the runtime is known to give.
  RuntimeSrand(1);
  EXPECT_EQ(RuntimeRand(), 41);
  EXPECT_EQ(RuntimeRand(), 18467);
  EXPECT_EQ(RuntimeRand(), 6334);
  EXPECT_EQ(RuntimeRand(), 26500);

  for (uint32_t seed : {0u, 12345u, 0xFFFFFFFFu}) {
    RuntimeSrand(seed);
    uint64_t state = seed;
    for (int i = 0; i < 1000; ++i) {
      const int value = RuntimeRand();
      ASSERT_EQ(value, Reference(&state)) << "seed " << seed << " draw " << i;
      ASSERT_LE(value, kRuntimeRandMax);
    }
  }
}

}  // namespace

#include "app/fps_counter.h"

#include <gtest/gtest.h>

namespace {

TEST(FpsCounterTest, ZeroUntilMoreThanOneSecondHasPassed) {
  CFpsCounter counter;
  // 20 ms frames: at exactly 1000 ms the span is not yet more than a second.
  for (uint32_t ms = 0; ms <= 1000; ms += 20) EXPECT_EQ(counter.Frame(ms), 0.0f) << ms;
  const float span = 1020 * 0.001f;
  EXPECT_EQ(counter.Frame(1020), 52.0f / span);  // frames 0, 20, ..., 1020
  EXPECT_EQ(counter.frames, 0u);
  EXPECT_EQ(counter.lastTime, span);

  // The value holds until the next span of more than a second.
  EXPECT_EQ(counter.Frame(1500), 52.0f / span);
  EXPECT_EQ(counter.Frame(2030), 2.0f / (2030 * 0.001f - span));
}

TEST(FpsCounterTest, StartResetsTheMeasure) {
  CFpsCounter counter;
  counter.Frame(5000);
  ASSERT_NE(counter.fps, 0.0f);
  counter.Start();
  EXPECT_EQ(counter.fps, 0.0f);
  EXPECT_EQ(counter.frames, 0u);
  EXPECT_EQ(counter.lastTime, 0.0f);
}

}  // namespace

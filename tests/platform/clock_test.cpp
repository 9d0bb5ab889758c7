/*
 * Checks the tick clocks and the timer that reads them. The fixture installs a virtual clock, so
 * time moves only when a test calls SetFrame, and puts the earlier clock back afterwards. At its
 * 50 frames per second each frame is 20 ms.
 */
#include <gtest/gtest.h>

#include "demo/timer.h"
#include "platform/tick_clock.h"

namespace {

// Installs a virtual clock for one test.
class VirtualClockTest : public ::testing::Test {
 protected:
  // clock_ is declared before previous_, so it is fully built when its address is installed.
  VirtualClockTest() : clock_(50), previous_(SetTickClock(&clock_)) {}
  ~VirtualClockTest() override { SetTickClock(previous_); }
  CVirtualTickClock clock_;
  CTickClock* previous_;
};

TEST_F(VirtualClockTest, FrameKReadsFloorOfKThousandthsOverFps) {
  struct Case {
    uint32_t fps;
    uint64_t frame;
    uint32_t ms;
  };
  const Case cases[] = {{50, 0, 0},  {50, 1, 20},  {50, 499, 9980}, {30, 1, 33},
                        {30, 2, 66}, {30, 3, 100}, {60, 7, 116},    {7, 1, 142}};
  // Ticks come from the frame number, not from adding up rounded frames: frame 3 at 30 fps is 3000
  // / 30 = 100, not 3 * 33 = 99.
  for (const Case& c : cases) {
    CVirtualTickClock clock(c.fps);
    clock.SetFrame(c.frame);
    SetTickClock(&clock);
    EXPECT_EQ(TickCount(), c.ms) << c.fps << " fps, frame " << c.frame;
  }
}

TEST_F(VirtualClockTest, TimerStatesOverTheTickCount) {
  CTimer timer;
  clock_.SetFrame(10);  // 200 ms
  EXPECT_EQ(timer.Elapsed(), 0u);
  timer.Start();
  clock_.SetFrame(15);
  EXPECT_EQ(timer.Elapsed(), 100u);
  timer.Start();  // already running: nothing changes
  EXPECT_EQ(timer.Elapsed(), 100u);
  timer.Pause();
  clock_.SetFrame(40);
  EXPECT_EQ(timer.Elapsed(), 100u);
  timer.Start();  // carries on from the frozen value
  clock_.SetFrame(41);
  EXPECT_EQ(timer.Elapsed(), 120u);
  timer.Stop();
  EXPECT_EQ(timer.Elapsed(), 0u);
  timer.Start();  // from stopped it counts from 0
  clock_.SetFrame(42);
  EXPECT_EQ(timer.Elapsed(), 20u);
}

TEST_F(VirtualClockTest, ElapsedSurvivesATickCountWrap) {
  CTimer timer;
  timer.state = CTimer::kRunning;
  // 16 ms before the 32-bit count wraps; unsigned subtraction gives 20 - 0xFFFFFFF0 = 36.
  timer.start = 0xFFFFFFF0u;
  clock_.SetFrame(1);  // 20 ms after the wrap
  EXPECT_EQ(timer.Elapsed(), 36u);
}

TEST(SystemTickClockTest, DoesNotRunBackwards) {
  CSystemTickClock clock;
  const uint32_t first = clock.Milliseconds();
  EXPECT_GE(clock.Milliseconds(), first);
}

}  // namespace

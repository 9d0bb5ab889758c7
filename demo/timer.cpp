/*
 * Measures elapsed milliseconds that can be frozen and resumed.
 */
#include "demo/timer.h"

#include "platform/tick_clock.h"

uint32_t CTimer::Elapsed() const {
  switch (state) {
    case kPaused:
      return pausedElapsed;
    case kRunning:
      return TickCount() - start;
    default:
      return 0;
  }
}

void CTimer::Start() {
  if (state == kPaused) {
    // Moves the origin back by the frozen time: 300 ms frozen and a tick count of 1000 give start
    // 700.
    start = TickCount() - pausedElapsed;
  } else if (state == kStopped) {
    start = TickCount();
  }
  state = kRunning;
}

void CTimer::Stop() { state = kStopped; }

void CTimer::Pause() {
  if (state != kRunning) return;
  pausedElapsed = TickCount() - start;
  state = kPaused;
}

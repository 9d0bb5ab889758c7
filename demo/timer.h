#pragma once

#include <cstdint>

// A millisecond timer over the tick count (platform/tick_clock.h).
class CTimer {
 public:
  enum State : int32_t { kStopped = 0, kPaused = 1, kRunning = 2 };

  // 0 when stopped, the frozen value when paused, now - start when running
  // (32-bit unsigned arithmetic, so a wrapped tick count still works).
  uint32_t Elapsed() const;
  // From paused it carries on from the frozen value, from stopped it counts
  // from 0; a running timer is left alone.
  void Start();
  void Stop();
  // Freezes a running timer at its current value.
  void Pause();

  int32_t state = kStopped;
  uint32_t start = 0;          // tick count (ms) at which the timer reads 0
  uint32_t pausedElapsed = 0;  // ms
};

#pragma once

#include <cstdint>

#include "demo/timer.h"

// Frames per second over spans of just over a second.
class CFpsCounter {
 public:
  void Start();
  // One frame: reads the timer and returns the current fps value.
  float Frame();
  // The same with the timer's reading given, in milliseconds.
  float Frame(uint32_t elapsedMs);

  CTimer timer;
  float fps = 0.0f;
  float time = 0.0f;      // seconds, last reading
  float lastTime = 0.0f;  // seconds of the last fps update
  uint32_t frames = 0;    // since the last update
};

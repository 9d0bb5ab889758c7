/*
 * Counts frames and renews the rate only when more than a second has passed, so in between Frame
 * returns the previous value.
 */
#include "app/fps_counter.h"

void CFpsCounter::Start() {
  timer.Start();
  fps = 0.0f;
  time = 0.0f;
  lastTime = 0.0f;
  frames = 0;
}

float CFpsCounter::Frame() { return Frame(timer.Elapsed()); }

float CFpsCounter::Frame(uint32_t elapsedMs) {
  time = static_cast<float>(elapsedMs) * 0.001f;
  frames += 1;
  const float span = time - lastTime;
  // With 51 frames over 1.02 s the rate becomes 50; until the first renewal it stays 0.
  if (span > 1.0f) {
    fps = static_cast<float>(frames) / span;
    frames = 0;
    lastTime = time;
  }
  return fps;
}

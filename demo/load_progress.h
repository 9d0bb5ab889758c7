#pragma once

#include <cstdint>

// Filled by the demo's step-by-step initialisation; the loading screen shows it.
struct LoadProgress {
  uint8_t done = 0;
  uint8_t soundReady = 0;
  uint8_t visual1Done = 0;
  uint8_t transitionsDone = 0;
  uint8_t visual2Done = 0;
  uint8_t audioDone = 0;
  int32_t visual1Index = 0;
  int32_t transitionIndex = 0;
  int32_t visual2Index = 0;
};

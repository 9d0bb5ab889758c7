#pragma once

#include <array>
#include <string>

#include "demo/load_progress.h"

// One line of the loading screen, at (frameX + dx, frameY + dy).
struct ProgressLine {
  int dx;
  int dy;
  std::string text;
};

// The six lines for the progress so far and the sizes of the three lists.
std::array<ProgressLine, 6> ProgressLines(const LoadProgress& progress, int visual1Parts, int transitions,
                                          int visual2Parts);

// Loading done so far, 0..1, for the headless progress bar.
float ProgressFraction(const LoadProgress& progress, int visual1Parts, int transitions, int visual2Parts);

// "Loading [#####-----]  50%" over width cells (another label for other work).
std::string ProgressBar(float fraction, int width, const char* label = "Loading");

// "frame_000042" + extension.
std::string FrameFileName(uint64_t frame, const char* extension);

#pragma once

#include <cstdint>

// How the 512 x 256 frame reaches the screen.
enum class PresentationMode {
  kCentred,    // copied into the middle of the back buffer
  kStretched,  // scaled to the screen width, S = 2H/3 rows high
  kDirect,     // rendered straight into rows 64..319 of a 512 x 384 back buffer
  kFit,        // the back buffer is the frame: the display scales it to fit, 2:1 kept
  kNone,       // unsupported screen size: nothing is loaded
};

struct Presentation {
  PresentationMode mode = PresentationMode::kNone;
  uint32_t frameX = 0;         // column of the frame's top-left corner in the back buffer
  uint32_t frameY = 0;         // row of the frame's top-left corner
  uint32_t stretchHeight = 0;  // S, stretched mode only
  float zoomX = 0.0f;          // stretched mode: W / 513 and S / 257
  float zoomY = 0.0f;
};

// The mode for a W x H screen; all divisions are unsigned integer divisions.
Presentation ChoosePresentation(uint32_t screenWidth, uint32_t screenHeight, bool stretchToScreen);

// The largest rectangle of the frame's 2:1 aspect inside a W x H area,
// centred: bars above and below, or at the sides, take the rest.
struct FitRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
FitRect FitFrame(uint32_t areaWidth, uint32_t areaHeight);

// The frame-rate line's origin: (frameX, frameY + 10) centred, (0, frameY + 10) otherwise.
void FpsOrigin(const Presentation& p, int* x, int* y);

/*
 * Works out where the 512 x 256 frame lands on a screen or in an area, using unsigned integer
 * arithmetic for positions and sizes.
 */
#include "app/presentation.h"

Presentation ChoosePresentation(uint32_t W, uint32_t H, bool stretchToScreen) {
  // A size that passes neither test, such as 800 x 384, keeps the default mode kNone.
  Presentation p;
  // The frame is 256 rows high, but the test is against 384.
  if (W > 512 && H > 384) {
    if (!stretchToScreen) {
      p.mode = PresentationMode::kCentred;
      p.frameY = (H - 256) / 2;
      p.frameX = (W - 512) / 2;
    } else {
      p.mode = PresentationMode::kStretched;
      p.stretchHeight = (2 * H) / 3;
      p.frameY = (H - p.stretchHeight) / 2;
      p.frameX = 0;
      p.zoomX = static_cast<float>(W) * (1.0f / 513.0f);
      p.zoomY = static_cast<float>(p.stretchHeight) * (1.0f / 257.0f);
    }
  } else if (W == 512 && H == 384) {
    p.mode = PresentationMode::kDirect;
    p.frameY = 64;
    p.frameX = 0;
  }
  return p;
}

void FpsOrigin(const Presentation& p, int* x, int* y) {
  *x = p.mode == PresentationMode::kCentred ? static_cast<int>(p.frameX) : 0;
  *y = static_cast<int>(p.frameY) + 10;
}

FitRect FitFrame(uint32_t W, uint32_t H) {
  FitRect r;
  // For 1920 x 1080 the width is the limit: 1920 x 960 at y = 60.
  if (W >= 2 * H) {
    r.height = H;
    r.width = 2 * H;
  } else {
    r.width = W;
    r.height = W / 2;
  }
  r.x = (W - r.width) / 2;
  r.y = (H - r.height) / 2;
  return r;
}

#pragma once

#include "platform/display.h"

// A display without a window: the back buffer lives in memory and Flip
// presents nothing. Rows can carry padding words to mimic a wider pitch.
class CHeadlessDisplay : public CDisplay {
 public:
  explicit CHeadlessDisplay(int rowPaddingWords = 0) : padding_(rowPaddingWords) {}

  int Create(const DisplayMode& mode, bool fullScreen, bool createWindow) override;
  void ToggleFullScreen() override { fullScreen_ = !fullScreen_; }
  int Flip() override { return HasBackBuffer() ? 0 : -1; }
  bool ResizeBackBuffer(int width, int height) override;

 private:
  int padding_;
};

/*
 * Creates and resizes a back buffer held in memory, zeroed each time.
 */
#include "platform/headless_display.h"

int CHeadlessDisplay::Create(const DisplayMode& mode, bool fullScreen, bool) {
  fullScreen_ = fullScreen;
  width_ = static_cast<int>(mode.width);
  height_ = static_cast<int>(mode.height);
  AllocateBackBuffer(width_, height_, padding_);
  // An empty buffer locks to null; unlocking it would raise a warning.
  if (Lock()) Unlock();
  return 0;
}

bool CHeadlessDisplay::ResizeBackBuffer(int width, int height) {
  width_ = width;
  height_ = height;
  AllocateBackBuffer(width_, height_, padding_);
  return true;
}

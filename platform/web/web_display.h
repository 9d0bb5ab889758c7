#pragma once

#include "platform/display.h"

// The display in a web page: the back buffer is shown in the page's canvas
// at each Flip (the canvas is the size of the mode; the page's style sheet
// scales it), full screen through the browser's full-screen mode.
class CWebDisplay : public CDisplay {
 public:
  int Create(const DisplayMode& mode, bool fullScreen, bool createWindow) override;
  void ToggleFullScreen() override;
  int Flip() override;
  bool ResizeBackBuffer(int width, int height) override;
  void SetTitle(const std::string& title) override;
};

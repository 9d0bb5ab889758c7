/*
 * Keeps the back buffer in the program's memory and lets the page show it through
 * Module.tkPlatform, which must exist before Create runs. Create and ResizeBackBuffer pair each
 * allocation with a canvas of the same size.
 */
#include "platform/web/web_display.h"

#include <emscripten.h>

int CWebDisplay::Create(const DisplayMode& mode, bool, bool) {
  width_ = static_cast<int>(mode.width);
  height_ = static_cast<int>(mode.height);
  AllocateBackBuffer(width_, height_, 0);
  if (Lock()) Unlock();
  // The page decides between window and full screen: a page may enter full
  // screen only when the viewer asks.
  fullScreen_ = false;
  EM_ASM({ Module.tkPlatform.createCanvas($0, $1); }, width_, height_);
  return 0;
}

void CWebDisplay::ToggleFullScreen() {
  // The page's answer sets the flag, not the request itself.
  fullScreen_ = EM_ASM_INT({ return Module.tkPlatform.toggleFullScreen() ? 1 : 0; }) != 0;
}

bool CWebDisplay::ResizeBackBuffer(int width, int height) {
  width_ = width;
  height_ = height;
  AllocateBackBuffer(width_, height_, 0);
  EM_ASM({ Module.tkPlatform.createCanvas($0, $1); }, width_, height_);
  return true;
}

int CWebDisplay::Flip() {
  if (!HasBackBuffer()) return -1;
  // The script receives BackBuffer() as a byte offset into the module's heap.
  EM_ASM({ Module.tkPlatform.present($0, $1, $2, $3); }, BackBuffer(), width_, height_, RowWords());
  return 0;
}

void CWebDisplay::SetTitle(const std::string& title) {
  title_ = title;
  EM_ASM({ Module.tkPlatform.setTitle(UTF8ToString($0)); }, title_.c_str());
}

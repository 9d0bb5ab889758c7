#pragma once

#include "platform/display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct SdlDisplayOptions {
  bool vsync = false;    // present with vertical sync
  bool nearest = false;  // nearest instead of linear filtering when the window scales the picture
};

// The back buffer in system memory, shown through a streaming texture that
// the renderer scales to the window or the desktop with the back buffer's
// aspect kept (bars where the shapes differ).
// Full screen uses the desktop's mode, so F11 never changes the video mode.
class CSdlDisplay : public CDisplay {
 public:
  explicit CSdlDisplay(const SdlDisplayOptions& options = {});
  ~CSdlDisplay() override;

  int Create(const DisplayMode& mode, bool fullScreen, bool createWindow) override;
  void ToggleFullScreen() override;
  int Flip() override;
  bool ResizeBackBuffer(int width, int height) override;
  // Nearest or linear filtering where the window scales the picture.
  void SetNearest(bool nearest) override;
  void SetTitle(const std::string& title) override;
  void* Window() const override { return window_; }

 private:
  bool CreateFullScreen();
  bool CreateWindowed();
  bool CreatePresenter();
  bool CreateTexture();
  void ReleasePresenter();

  SdlDisplayOptions options_;
  int windowWidth_ = 0, windowHeight_ = 0;  // the mode's size, whatever the back buffer's
  bool videoStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

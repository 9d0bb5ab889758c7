/*
 * Carries a picture from the back buffer to an SDL window: Flip uploads it to a texture and the
 * renderer draws that. Create builds the chain in order, from video to a hidden window, renderer,
 * texture and window mode, and allocates the back buffer last. The texture and the back buffer
 * share width_ and height_, so ResizeBackBuffer replaces both. Teardown runs backwards, because
 * the texture depends on the renderer and the renderer on the window.
 */
#include "platform/sdl_display.h"

#include <SDL.h>

#include "core/error_log.h"
#include "core/message_box.h"

CSdlDisplay::CSdlDisplay(const SdlDisplayOptions& options) : options_(options) {}

CSdlDisplay::~CSdlDisplay() {
  if (videoStarted_) SDL_ShowCursor(SDL_ENABLE);
  ReleasePresenter();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // SDL counts the starts of a subsystem, so this gives back only the one Create took.
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int CSdlDisplay::Create(const DisplayMode& mode, bool fullScreen, bool createWindow) {
  fullScreen_ = fullScreen;
  width_ = static_cast<int>(mode.width);
  height_ = static_cast<int>(mode.height);
  // ResizeBackBuffer leaves these two alone: after a 640 by 480 mode and a resize to 1280 by 960,
  // CreateWindowed still asks for 640 by 480.
  windowWidth_ = width_;
  windowHeight_ = height_;

  if (createWindow) {
    if (!videoStarted_) videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (videoStarted_) {
      // The window stays hidden until the presenter and the window mode are settled, so no
      // half-prepared window appears.
      const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
      window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, windowWidth_,
                                 windowHeight_, flags);
    }
    if (!window_) {
      ShowMessageBox("Error", "Displaying window impossible.", MessageBoxIcon::Error);
      return 1;
    }
  }
  // Without createWindow the call can go on only with a window left by an earlier Create.
  if (!window_) return 1;

  const bool ready = CreatePresenter() && (fullScreen_ ? CreateFullScreen() : CreateWindowed());
  if (!ready) {
    SDL_ShowCursor(SDL_ENABLE);
    return 1;
  }
  SDL_ShowWindow(window_);
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);

  AllocateBackBuffer(width_, height_, 0);
  if (Lock()) Unlock();
  return 0;
}

bool CSdlDisplay::CreatePresenter() {
  ReleasePresenter();
  const Uint32 flags = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, flags);
  // The fallback to software rendering drops the vsync request.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  return CreateTexture();
}

bool CSdlDisplay::CreateTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  // SDL reads this hint when a texture is created, so it must be set before SDL_CreateTexture;
  // SetNearest changes a texture that already exists.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, options_.nearest ? "nearest" : "linear");
  // The logical size letterboxes the picture and keeps its aspect.
  SDL_RenderSetLogicalSize(renderer_, width_, height_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
  if (!texture_) {
    // The renderer goes too, so Flip returns -1 and ResizeBackBuffer returns false until a
    // presenter is created again.
    ReleasePresenter();
    return false;
  }
  return true;
}

bool CSdlDisplay::ResizeBackBuffer(int width, int height) {
  if (!renderer_) return false;
  width_ = width;
  height_ = height;
  if (!CreateTexture()) return false;
  AllocateBackBuffer(width_, height_, 0);
  return true;
}

void CSdlDisplay::SetNearest(bool nearest) {
  options_.nearest = nearest;
  if (texture_) SDL_SetTextureScaleMode(texture_, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

void CSdlDisplay::ReleasePresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
}

bool CSdlDisplay::CreateFullScreen() { return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0; }

bool CSdlDisplay::CreateWindowed() {
  if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
  SDL_SetWindowSize(window_, windowWidth_, windowHeight_);
  // Place the window at the top-left of the usable desktop area.
  SDL_Rect area;
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetDisplayUsableBounds(index, &area) == 0) SDL_SetWindowPosition(window_, area.x, area.y);
  return true;
}

void CSdlDisplay::SetTitle(const std::string& title) {
  CDisplay::SetTitle(title);
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void CSdlDisplay::ToggleFullScreen() {
  if (!window_) return;
  if (!fullScreen_) {
    if (!CreateFullScreen()) {
      ShowWarning("DX error : cannot Create FullScreen Display");
      return;
    }
    SDL_ShowCursor(SDL_DISABLE);
    // The flag changes only after SDL has accepted the switch, so a failed one leaves it matching
    // the window.
    fullScreen_ = true;
  } else {
    if (!CreateWindowed()) {
      ShowWarning("DX error : cannot Create Windowed Display");
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    fullScreen_ = false;
  }
}

int CSdlDisplay::Flip() {
  if (!renderer_ || !texture_ || !HasBackBuffer()) return -1;
  // SDL wants the pitch in bytes, and a pixel word has four: a row of 640 words gives 2560.
  if (SDL_UpdateTexture(texture_, nullptr, BackBuffer(), RowWords() * 4) != 0) return -1;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  return 0;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window's caption before anything plays.
constexpr char kWindowTitle[] = "TKSoft";

// The mode the display is created with.
struct DisplayMode {
  uint32_t width = 640;
  uint32_t height = 480;
  uint32_t bitsPerPixel = 32;
};

// Space around the text of a label, inside its band, in pixels.
constexpr int kLabelMargin = 2;

struct DisplayRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The program's screen: a lockable 32-bit back buffer of the mode's size,
// presented by Flip. Pixels are 0xAARRGGBB, rows top to bottom, Pitch()
// bytes apart. The SDL display shows it in a window or full screen; the
// headless one keeps it in memory only.
class CDisplay {
 public:
  virtual ~CDisplay();

  // 0 on success, 1 on failure (its message already shown).
  virtual int Create(const DisplayMode& mode, bool fullScreen, bool createWindow) = 0;
  virtual void ToggleFullScreen() = 0;
  // Records the moved window's client rectangle (windowed only).
  virtual void Move(int x, int y);
  // As Flip; a display without a window of its own ignores the rectangle.
  virtual int Present(const DisplayRect& destination);
  // 0 when presented, negative when there is nothing to present.
  virtual int Flip() = 0;
  // Every byte of every row, the whole pitch, becomes value.
  virtual void Clear(uint8_t value);
  // Text in pure blue (0x000000FF) with the built-in face, cell top-left at
  // (x, y) truncated; the background is left as it is.
  virtual void DrawText(const char* text, float x, float y);
  // Text that reads on any picture: light glyphs with their cells' top-left
  // at (x, y) on a dark band kLabelMargin wider on every side.
  void DrawLabel(const char* text, int x, int y);
  // A back buffer of another size (cleared); the window keeps its own size.
  // False when the display cannot show one of that size.
  virtual bool ResizeBackBuffer(int width, int height) = 0;
  // Nearest or linear filtering where the display scales the back buffer.
  virtual void SetNearest(bool) {}
  // The back buffer's first pixel (and Pitch() refreshed), or null.
  virtual uint32_t* Lock();
  virtual void Unlock();

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return pitch_; }  // bytes
  // The window's caption; a display without a window only keeps it.
  virtual void SetTitle(const std::string& title) { title_ = title; }
  const std::string& Title() const { return title_; }
  // The platform window (SDL_Window*), or null.
  virtual void* Window() const { return nullptr; }
  const DisplayRect& WindowRect() const { return windowRect_; }

 protected:
  // A back buffer of width x height with padWords extra words per row.
  void AllocateBackBuffer(int width, int height, int padWords);
  bool HasBackBuffer() const { return !backBuffer_.empty(); }
  const uint32_t* BackBuffer() const { return backBuffer_.data(); }
  int RowWords() const { return rowWords_; }

  int width_ = 0;
  int height_ = 0;
  bool fullScreen_ = false;
  DisplayRect windowRect_;
  std::string title_ = kWindowTitle;

 private:
  std::vector<uint32_t> backBuffer_;
  int rowWords_ = 0;
  int pitch_ = 0;
  bool locked_ = false;
};

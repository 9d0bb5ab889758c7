/*
 * Manages the back buffer in memory and draws into it, leaving creation and flipping to derived
 * displays. Rows lie rowWords_ apart, which may exceed width_, so pixel addresses step by that and
 * not by the width. Until AllocateBackBuffer has made a non-empty buffer, Lock returns null and
 * clearing and text do nothing.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstring>

#include "core/error_log.h"
#include "platform/bitmap_font.h"

namespace {

constexpr uint32_t kLabelBand = 0xFF141414u;
constexpr uint32_t kLabelText = 0xFFF0F0F0u;

}  // namespace

CDisplay::~CDisplay() = default;

void CDisplay::Move(int x, int y) {
  if (fullScreen_) return;
  windowRect_ = DisplayRect{x, y, x + width_, y + height_};
}

int CDisplay::Present(const DisplayRect&) { return Flip(); }

void CDisplay::Clear(uint8_t value) {
  uint32_t* pixels = Lock();
  if (!pixels) return;
  // Repeats the byte across the word, alpha included: 0x14 becomes 0x14141414.
  const uint32_t word = value * 0x01010101u;
  const int words = Pitch() / 4;
  for (int y = 0; y < height_; ++y) std::fill_n(pixels + static_cast<size_t>(y) * words, words, word);
  Unlock();
}

void CDisplay::DrawText(const char* text, float x, float y) {
  if (!HasBackBuffer()) return;
  DrawGlyphs(backBuffer_.data(), width_, height_, rowWords_, text, static_cast<int>(x), static_cast<int>(y),
             0x000000FFu);
}

void CDisplay::DrawLabel(const char* text, int x, int y) {
  if (!HasBackBuffer()) return;
  const int left = std::max(x - kLabelMargin, 0);
  const int top = std::max(y - kLabelMargin, 0);
  const int right = std::min(x + static_cast<int>(std::strlen(text)) * kGlyphWidth + kLabelMargin, width_);
  const int bottom = std::min(y + kGlyphHeight + kLabelMargin, height_);
  // A label beyond the right edge leaves left greater than right, and filling that reversed range
  // would overrun the buffer: x = 700 at width 640 gives 698 and 640.
  for (int row = top; row < bottom; ++row)
    if (left < right)
      std::fill(backBuffer_.data() + static_cast<size_t>(row) * rowWords_ + left,
                backBuffer_.data() + static_cast<size_t>(row) * rowWords_ + right, kLabelBand);
  DrawGlyphs(backBuffer_.data(), width_, height_, rowWords_, text, x, y, kLabelText);
}

uint32_t* CDisplay::Lock() {
  if (backBuffer_.empty()) return nullptr;
  pitch_ = rowWords_ * 4;
  locked_ = true;
  return backBuffer_.data();
}

void CDisplay::Unlock() {
  if (!locked_) {
    ShowWarning("DX error : cannot unlock BackBuffer");
    return;
  }
  locked_ = false;
}

void CDisplay::AllocateBackBuffer(int width, int height, int padWords) {
  rowWords_ = std::max(width, 0) + std::max(padWords, 0);
  backBuffer_.assign(static_cast<size_t>(rowWords_) * static_cast<size_t>(std::max(height, 0)), 0);
  // A zero height empties the buffer even when the width is positive, so the row size is reset to
  // match. Otherwise 640 pixels with 4 padding words give a pitch of 2576 bytes.
  if (backBuffer_.empty()) rowWords_ = 0;
  pitch_ = rowWords_ * 4;
  locked_ = false;
}

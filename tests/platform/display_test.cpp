/*
 * Checks the in-memory display and the bitmap font it draws with. A test creates a back buffer,
 * draws or clears, then inspects the pixels between Lock and Unlock. Before Create there is no
 * buffer: Lock gives null, Flip a negative result, and drawing does nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap_font.h"
#include "platform/headless_display.h"

namespace {

TEST(HeadlessDisplayTest, ClearFillsEveryByteOfTheWholePitch) {
  CHeadlessDisplay display(3);  // three words of padding after each row
  ASSERT_EQ(display.Create(DisplayMode{5, 4, 32}, true, true), 0);
  EXPECT_EQ(display.Pitch(), (5 + 3) * 4);
  uint32_t* pixels = display.Lock();
  ASSERT_NE(pixels, nullptr);
  // Fills the padding as well, 8 words by 4 rows, with bytes that differ from 0x44, so a Clear
  // that skipped the padding would lower the count below 128.
  std::fill_n(pixels, 8 * 4, 0x12345678u);
  display.Unlock();

  display.Clear(0x44);
  pixels = display.Lock();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixels);
  EXPECT_EQ(std::count(bytes, bytes + display.Pitch() * 4, 0x44), display.Pitch() * 4);
  display.Unlock();
}

TEST(HeadlessDisplayTest, CreateClearsTheBackBufferOfTheModeSize) {
  CHeadlessDisplay display;
  ASSERT_EQ(display.Create(DisplayMode{}, true, true), 0);
  EXPECT_EQ(display.Width(), 640);
  EXPECT_EQ(display.Height(), 480);
  EXPECT_EQ(display.Pitch(), 640 * 4);
  uint32_t* pixels = display.Lock();
  EXPECT_EQ(std::count(pixels, pixels + 640 * 480, 0u), 640 * 480);
  display.Unlock();
  EXPECT_EQ(display.Flip(), 0);
}

TEST(HeadlessDisplayTest, NoBackBufferMeansNoLockAndNoFlip) {
  CHeadlessDisplay display;
  EXPECT_EQ(display.Lock(), nullptr);
  EXPECT_LT(display.Flip(), 0);
  display.Clear(1);  // nothing to clear, nothing to crash
  display.DrawText("x", 0, 0);
}

TEST(HeadlessDisplayTest, DrawTextSetsPureBlueGlyphPixelsOnly) {
  CHeadlessDisplay display;
  ASSERT_EQ(display.Create(DisplayMode{64, 32, 32}, false, true), 0);
  display.Clear(0x80);
  display.DrawText("I", 10.7f, 5.2f);  // truncated to (10, 5)
  const uint32_t* pixels = display.Lock();
  int blue = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = pixels[y * 64 + x];
      // The top bit of a glyph row is its leftmost column, hence 0x80 shifted right by the column.
      const bool inGlyph = x >= 10 && x < 10 + kGlyphWidth && y >= 5 && y < 5 + kGlyphHeight &&
                           (GlyphRow('I', y - 5) & (0x80 >> (x - 10)));
      ASSERT_EQ(p, inGlyph ? 0x000000FFu : 0x80808080u) << x << "," << y;
      blue += inGlyph;
    }
  display.Unlock();
  // Without this a blank glyph would pass the loop above.
  EXPECT_GT(blue, 5);
}

TEST(HeadlessDisplayTest, TextIsClippedAtEveryEdge) {
  CHeadlessDisplay display;
  ASSERT_EQ(display.Create(DisplayMode{16, 8, 32}, false, true), 0);
  // The buffer is 16 by 8, so this text starts beyond the top left corner and the next runs off
  // the right and bottom.
  display.DrawText("WWWWWWWW", -3.0f, -4.0f);
  display.DrawText("WWWWWWWW", 12.0f, 5.0f);
  display.DrawText("\x01\x7f", 0.0f, 0.0f);  // outside the face: drawn as '?'
  const uint32_t* pixels = display.Lock();
  EXPECT_GT(std::count(pixels, pixels + 16 * 8, 0x000000FFu), 0);
  display.Unlock();
}

TEST(BitmapFontTest, EveryPrintableCharacterButSpaceHasPixels) {
  for (int c = 33; c < 127; ++c) {
    int bits = 0;
    for (int r = 0; r < kGlyphHeight; ++r) bits |= GlyphRow(static_cast<char>(c), r);
    EXPECT_NE(bits, 0) << static_cast<char>(c);
    // Rows are left-aligned in 8 bits, so the mask covers the low bits past the glyph; a width of
    // 6 would give a mask of 3.
    EXPECT_EQ(bits & ((1 << (8 - kGlyphWidth)) - 1), 0) << "pixels beyond the cell for " << static_cast<char>(c);
  }
  for (int r = 0; r < kGlyphHeight; ++r) EXPECT_EQ(GlyphRow(' ', r), 0);
}

}  // namespace

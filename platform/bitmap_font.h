#pragma once

#include <cstdint>

// The built-in text face: 6 x 13 cells, printable ASCII (32..126).
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 13;

// Row r of the glyph for c, bit 7 the leftmost pixel; characters outside
// 32..126 draw as '?'.
uint8_t GlyphRow(char c, int r);

// Sets the covered pixels of text drawn with its cells' top-left at (x, y)
// to colour; pixels outside width x height are skipped. pitch is in words.
void DrawGlyphs(uint32_t* pixels, int width, int height, int pitch, const char* text, int x, int y, uint32_t colour);

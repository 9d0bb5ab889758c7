#include "render/nonzero_tiles.h"

#include <algorithm>

void NonZeroTiles::build(const CTexture& texture) {
  pixels_ = nullptr;
  anyNonZero_ = true;
  if (!texture.pixels || !texture.HasGuardRow() || texture.width < kTileSize || texture.height < kTileSize ||
      texture.width > kLargestSide || texture.height > kLargestSide)
    return;
  width_ = texture.width;
  height_ = texture.height;
  columns_ = width_ >> kTileShift;
  rows_ = height_ >> kTileShift;
  wordTiles_.resize(static_cast<size_t>(height_ + 2) * static_cast<size_t>(columns_));
  sampleTiles_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
  findNonZeroWords(texture.pixels);
  spreadToSamples();
  pixels_ = texture.pixels;
}

bool NonZeroTiles::describes(const CTexture& texture) const {
  return pixels_ && texture.pixels == pixels_ && texture.width == width_ && texture.height == height_;
}

void NonZeroTiles::findNonZeroWords(const uint32_t* words) {
  const size_t width = static_cast<size_t>(width_);
  uint32_t any = 0;
  // The image's rows and the guard row, tile by tile.
  for (size_t r = 0; r <= static_cast<size_t>(height_); ++r) {
    const uint32_t* row = words + r * width;
    uint8_t* flags = wordTiles_.data() + r * static_cast<size_t>(columns_);
    for (int c = 0; c < columns_; ++c) {
      uint32_t bits = 0;
      for (int k = 0; k < kTileSize; ++k) bits |= row[c * kTileSize + k];
      flags[c] = bits != 0;
      any |= bits;
    }
  }
  // The extra word after the guard row, as the first word of one more row.
  uint8_t* last = wordTiles_.data() + static_cast<size_t>(height_ + 1) * static_cast<size_t>(columns_);
  std::fill(last, last + columns_, uint8_t{0});
  const uint32_t extra = words[static_cast<size_t>(height_ + 1) * width];
  last[0] = extra != 0;
  any |= extra;
  anyNonZero_ = any != 0;
}

// A sample based in tile (tx, ty) reads texel rows ty * 8 .. ty * 8 + 8 and
// columns tx * 8 .. tx * 8 + 8, the column past the last being the next
// row's first word.
void NonZeroTiles::spreadToSamples() {
  const size_t columns = static_cast<size_t>(columns_);
  for (int ty = 0; ty < rows_; ++ty)
    for (int tx = 0; tx < columns_; ++tx) {
      uint8_t may = 0;
      for (int r = ty * kTileSize; r <= ty * kTileSize + kTileSize; ++r) {
        const uint8_t* flags = wordTiles_.data() + static_cast<size_t>(r) * columns;
        const uint8_t next = tx + 1 < columns_ ? flags[tx + 1] : flags[columns];  // (0, r + 1)
        may |= flags[tx] | next;
      }
      sampleTiles_[static_cast<size_t>(ty) * columns + static_cast<size_t>(tx)] = may;
    }
}

bool NonZeroTiles::mayReadNonZero(int firstColumn, int lastColumn, int topRow, int bottomRow) const {
  if (!anyNonZero_) return false;
  const int tx0 = firstColumn >> kTileShift, tx1 = lastColumn >> kTileShift;
  const int ty0 = topRow >> kTileShift, ty1 = bottomRow >> kTileShift;
  for (int ty = ty0; ty <= ty1; ++ty) {
    const uint8_t* row = sampleTiles_.data() + static_cast<size_t>(ty) * static_cast<size_t>(columns_);
    for (int tx = tx0; tx <= tx1; ++tx)
      if (row[tx]) return true;
  }
  return false;
}

#include "render/nonzero_tiles.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether one of count words (a multiple of four) is not zero; two words
// at a time in four sums, so the loop is not bound by one dependency chain.
bool AnyNonZero(const uint32_t* words, size_t count) {
  uint64_t a = 0, b = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t w[4];
    std::memcpy(w, words + i, sizeof(w));
    a |= w[0] | w[1];
    b |= w[2] | w[3];
  }
  for (; i < count; i += 2) {
    uint64_t w;
    std::memcpy(&w, words + i, sizeof(w));
    a |= w;
  }
  return (a | b) != 0;
}

}  // namespace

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
  const size_t wordRows = static_cast<size_t>(height_ + 2);
  wordTiles_.resize(wordRows * static_cast<size_t>(columns_));
  rowAny_.resize(wordRows);
  across_.resize(static_cast<size_t>(columns_));
  sampleTiles_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
  findNonZeroWords(texture.pixels);
  spreadToSamples();
  pixels_ = texture.pixels;
}

bool NonZeroTiles::describes(const CTexture& texture) const {
  return pixels_ && texture.pixels == pixels_ && texture.width == width_ && texture.height == height_;
}

// A row of zeros, the usual case away from the shadow, is found by one
// pass over its words; only the others are looked at tile by tile.
void NonZeroTiles::findNonZeroWords(const uint32_t* words) {
  const size_t width = static_cast<size_t>(width_), columns = static_cast<size_t>(columns_);
  bool any = false;
  for (size_t r = 0; r <= static_cast<size_t>(height_); ++r) {  // the image's rows and the guard row
    const uint32_t* row = words + r * width;
    uint8_t* flags = wordTiles_.data() + r * columns;
    const bool rowAny = AnyNonZero(row, width);
    rowAny_[r] = rowAny;
    any |= rowAny;
    if (!rowAny) {
      std::fill(flags, flags + columns, uint8_t{0});
      continue;
    }
    for (size_t c = 0; c < columns; ++c) flags[c] = AnyNonZero(row + c * kTileSize, kTileSize);
  }
  // The extra word after the guard row, as the first word of one more row.
  const size_t extraRow = static_cast<size_t>(height_ + 1);
  uint8_t* last = wordTiles_.data() + extraRow * columns;
  std::fill(last, last + columns, uint8_t{0});
  last[0] = words[extraRow * width] != 0;
  rowAny_[extraRow] = last[0];
  anyNonZero_ = any || last[0];
}

// A sample based in tile (tx, ty) reads texel rows ty * T .. ty * T + T and
// columns tx * T .. tx * T + T, the column past the last being the next
// row's first word.
void NonZeroTiles::spreadToSamples() {
  const size_t columns = static_cast<size_t>(columns_);
  for (int ty = 0; ty < rows_; ++ty) {
    uint8_t* samples = sampleTiles_.data() + static_cast<size_t>(ty) * columns;
    const int first = ty * kTileSize, last = first + kTileSize;
    // Rows first .. last + 1: the last column's next word reaches one further.
    bool any = false;
    for (int r = first; r <= last + 1; ++r) any |= rowAny_[static_cast<size_t>(r)] != 0;
    if (!any) {
      std::fill(samples, samples + columns, uint8_t{0});
      continue;
    }
    std::fill(across_.begin(), across_.end(), uint8_t{0});
    uint8_t wrapped = 0;  // (0, r + 1) for the rows of the tile
    for (int r = first; r <= last; ++r) {
      const uint8_t* flags = wordTiles_.data() + static_cast<size_t>(r) * columns;
      for (size_t c = 0; c < columns; ++c) across_[c] |= flags[c];
      wrapped |= flags[columns];
    }
    for (size_t c = 0; c + 1 < columns; ++c) samples[c] = across_[c] | across_[c + 1];
    samples[columns - 1] = across_[columns - 1] | wrapped;
  }
}

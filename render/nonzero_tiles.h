#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/texture.h"

// Which parts of a texture a sample may read a non-zero word from, worked
// out from its words as they are when built. A span that subtracts its
// sample changes nothing where the sample is zero, so the decal list drops
// a triangle whose samples can only read zero words before its set-up.
//
// A sample based at texel (c, r) reads the words r * W + c, the next word
// (the next row's first at the last column), and the two below them (the
// guard row below the last row, the extra word after it): the bilinear
// filter's four, which hold the point sample's one.
class NonZeroTiles {
 public:
  static constexpr int kTileShift = 2;  // tiles of 4 x 4 texels
  static constexpr int kTileSize = 1 << kTileShift;
  static_assert(kTileSize % 2 == 0, "tiles are read two words at a time");
  // Sides up to this keep a texel's column and row inside the spans' 24
  // bits of coordinate.
  static constexpr int kLargestSide = 1 << 16;

  // Reads every word of the texture's block. Keeps its arrays from one
  // build to the next while the size stays, so a frame allocates nothing.
  // A texture without its guard row, smaller than a tile or larger than
  // kLargestSide, is not described (describes() is false).
  void build(const CTexture& texture);
  // Built from this texture's block at its present size.
  bool describes(const CTexture& texture) const;
  // No word of the block was non-zero.
  bool allZero() const { return !anyNonZero_; }
  // Whether a sample based in columns first..last and rows top..bottom
  // (inclusive, inside the texture) may read a non-zero word.
  bool mayReadNonZero(int firstColumn, int lastColumn, int topRow, int bottomRow) const {
    if (!anyNonZero_) return false;
    const int tx0 = firstColumn >> kTileShift, tx1 = lastColumn >> kTileShift;
    for (int ty = topRow >> kTileShift; ty <= bottomRow >> kTileShift; ++ty) {
      const uint8_t* row = sampleTiles_.data() + static_cast<size_t>(ty) * static_cast<size_t>(columns_);
      for (int tx = tx0; tx <= tx1; ++tx)
        if (row[tx]) return true;
    }
    return false;
  }

 private:
  // wordTiles_: per texel row (the image's, the guard row, and a row for
  // the extra word), per tile column, whether a word there is non-zero.
  void findNonZeroWords(const uint32_t* words);
  void spreadToSamples();

  const uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int columns_ = 0;  // tiles across
  int rows_ = 0;     // tiles down
  bool anyNonZero_ = true;
  std::vector<uint8_t> wordTiles_;    // (height + 2) x columns_
  std::vector<uint8_t> rowAny_;       // per row of wordTiles_: a non-zero word
  std::vector<uint8_t> across_;       // one tile row's columns, while spreading
  std::vector<uint8_t> sampleTiles_;  // rows_ x columns_
};

/*
 * Manages the pixel memory of a surface and the operations that treat it as one run of words. The
 * raw pointers used for drawing are views into vectors the surface owns, except while the pixels
 * are redirected to outside memory. Create and AdoptPixels replace the owned block and point the
 * view at it again, and Resize draws into a scratch surface before adopting its block. An empty
 * block is shown as a null pointer, which Fill, Resize and CopyFrom test before touching pixels.
 */
#include "surface/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "surface/blend_kernels.h"
#include "surface/pixel_ranges.h"

TKSurface::TKSurface(int width, int height) { Create(width, height); }

TKSurface::~TKSurface() = default;

void TKSurface::Create(int newWidth, int newHeight) {
  // A negative size would wrap into a huge allocation: treat it as empty.
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  const size_t count = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
  width = newWidth;
  height = newHeight;
  ownPixels_.assign(count, 0);
  copyStorage_.assign(count, 0);
  columnStorage_.assign(static_cast<size_t>(newWidth), ColumnSum{0, 0, 0, 0});
  // The assigns above may move the storage, so the views are taken afterwards; this also ends any
  // use of external pixels.
  pixels = count ? ownPixels_.data() : nullptr;
  copyBuffer = count ? copyStorage_.data() : nullptr;
  columnSums = newWidth ? columnStorage_.data() : nullptr;
}

void TKSurface::SetExternalPixels(uint32_t* external) { pixels = external; }

void TKSurface::RestoreOwnPixels() { pixels = ownPixels_.empty() ? nullptr : ownPixels_.data(); }

void TKSurface::AdoptPixels(std::vector<uint32_t> block, int newWidth, int newHeight) {
  ownPixels_ = std::move(block);
  width = std::max(newWidth, 0);
  height = std::max(newHeight, 0);
  pixels = ownPixels_.empty() ? nullptr : ownPixels_.data();
}

void TKSurface::Fill(uint32_t value) {
  if (!pixels) return;
  const auto fill = tk_blend::Kernels().fill;
  pixel_ranges::ForPixels(PixelCount(), [&](int64_t begin, int64_t end) {
    fill(pixels + begin, static_cast<int>(end - begin), value);
  });
}

void TKSurface::Resize(int newWidth, int newHeight) {
  if (newWidth == width && newHeight == height) return;
  if (newWidth < 0 || newHeight < 0) return;
  const float scaleX = static_cast<float>(newWidth) / static_cast<float>(width);
  const float scaleY = static_cast<float>(newHeight) / static_cast<float>(height);

  // The old pixels are the source of the stretch, so the result needs its own block until drawing
  // ends. Going from 100 to 50 columns gives scale 0.5 and centre 25.
  TKSurface scratch;
  scratch.width = newWidth;
  scratch.height = newHeight;
  scratch.ownPixels_.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), 0);
  scratch.pixels = scratch.ownPixels_.empty() ? nullptr : scratch.ownPixels_.data();
  // An empty source (no pixels) leaves the new picture all zero.
  if (pixels && scratch.pixels) {
    scratch.Stretch(pixels, width, height, static_cast<float>(newWidth >> 1), static_cast<float>(newHeight >> 1),
                    scaleX, scaleY);
  }
  AdoptPixels(std::move(scratch.ownPixels_), newWidth, newHeight);
}

void TKSurface::CopyFrom(const TKSurface& source) {
  if (!pixels || !source.pixels) return;
  // Never read past the source block, whatever its size.
  const size_t count = static_cast<size_t>(std::min(PixelCount(), source.PixelCount()));
  // Words are copied in linear order, so rows line up only when both widths match; memmove also
  // allows overlapping blocks.
  std::memmove(pixels, source.pixels, count * sizeof(uint32_t));
}

void TKSurface::BuildRadialTable() {
  const size_t count = static_cast<size_t>(PixelCount());
  radialStorage_.assign(count, 0);
  radialTable = count ? radialStorage_.data() : nullptr;
  for (int r = 0; r < height; ++r) {
    uint32_t* row = radialTable + static_cast<size_t>(r) * static_cast<size_t>(width);
    for (int c = 0; c < width; ++c) {
      // The diagonal is set apart because its ratio would be 256, or 0 / 0 at the origin. Row 1,
      // column 3 gives 256 / 3 = 85, stored as 0x00550055.
      if (r == c) {
        row[c] = 0;
        continue;
      }
      const uint32_t lo = static_cast<uint32_t>(std::min(r, c));
      const uint32_t hi = static_cast<uint32_t>(std::max(r, c));
      // floor(256 * lo / hi): the ratio lies in 0..255 since lo < hi.
      const uint32_t v = (lo << 8) / hi;
      row[c] = v | (v << 16);
    }
  }
}

bool IsPowerOfTwo(uint32_t n, int* exponent, uint32_t* mask) {
  int e = 0;
  const uint32_t m = n - 1;
  bool result = false;
  // Zero has no set bit to stop the loop; it yields false, exponent 0 and a mask of all ones. For
  // 12 the loop stops at 3 with exponent 2, so the result is false and the mask 11.
  if (n != 0) {
    while ((n & 1) == 0) {
      n >>= 1;
      ++e;
    }
    result = (n == 1);
  }
  if (exponent) *exponent = e;
  if (mask) *mask = m;
  return result;
}

// Whole-surface blends and clipped blits over the row kernels of
// blend_kernels.h; the table of rows is chosen once, not per call.

#include <algorithm>
#include <cstdint>

#include "core/cpu_features.h"
#include "core/kernel_mode.h"
#include "surface/blend_kernels.h"
#include "surface/pixel_ranges.h"
#include "surface/surface.h"

namespace tk_blend {

namespace {

RowKernels Choose() {
  if (UsePlainKernels()) return PlainKernels();
  return HasAvx2() ? Avx2Kernels() : Sse2Kernels();
}

RowKernels& Table() {
  static RowKernels table = Choose();
  return table;
}

// Chooses again whenever the kernel switch moves.
const bool kFollowsKernelMode = (AddKernelModeListener(SelectKernels), true);

}  // namespace

const RowKernels& Kernels() { return Table(); }

void SelectKernels() { Table() = Choose(); }

bool ClipBlock(int destW, int destH, const uint32_t*& source, int w, int h, int& x, int& y, int& copyWidth, int& rows) {
  if (!source) return false;
  // 64-bit so that far-away positions cannot overflow the edge tests.
  int64_t cw = w;
  if (static_cast<int64_t>(x) + cw > destW) cw = static_cast<int64_t>(destW) - x;
  int64_t sourceOffset = 0;
  int64_t cx = x;
  if (cx < 0) {
    sourceOffset -= cx;
    cw += cx;
    cx = 0;
  }
  if (cw <= 0) return false;
  int64_t r = h;
  if (static_cast<int64_t>(y) + r > destH) r = static_cast<int64_t>(destH) - y;
  int64_t cy = y;
  if (cy < 0) {
    sourceOffset -= cy * w;
    r += cy;
    cy = 0;
  }
  if (r <= 0) return false;
  source += sourceOffset;
  x = static_cast<int>(cx);
  y = static_cast<int>(cy);
  copyWidth = static_cast<int>(cw);
  rows = static_cast<int>(r);
  return true;
}

}  // namespace tk_blend

using namespace tk_blend;

namespace {

// Pixels a whole-surface blend processes: the source's count, never more
// than the destination holds.
int BlendCount(const TKSurface& dest, const TKSurface& source) {
  if (!source.pixels || !dest.pixels) return 0;
  const int n = source.width * source.height;
  return std::max(0, std::min(n, dest.width * dest.height));
}

template <typename Row>
void BlitRows(TKSurface& dest, const uint32_t* source, int w, int h, int x, int y, Row row) {
  int copyWidth = 0, rows = 0;
  if (!dest.pixels || !ClipBlock(dest.width, dest.height, source, w, h, x, y, copyWidth, rows)) return;
  uint32_t* d = dest.pixels + static_cast<int64_t>(y) * dest.width + x;
  auto run = [&](int64_t first, int64_t end) {
    for (int64_t r = first; r < end; ++r) row(d + r * dest.width, source + r * w, copyWidth);
  };
  // The words the block writes and reads, first row to last.
  const size_t written = static_cast<size_t>(rows - 1) * static_cast<size_t>(dest.width) + copyWidth;
  const size_t read = static_cast<size_t>(rows - 1) * static_cast<size_t>(w) + copyWidth;
  if (pixel_ranges::CutsExactly(d, written, source, read))
    pixel_ranges::ForRows(rows, copyWidth, run);
  else
    run(0, rows);
}

// A whole-surface blend of n pixels, cut into ranges.
template <typename Kernel>
void BlendRanges(uint32_t* d, const uint32_t* s, int n, Kernel kernel) {
  if (n <= 0) return;
  if (!pixel_ranges::CutsExactly(d, static_cast<size_t>(n), s, static_cast<size_t>(n))) {
    kernel(d, s, n);
    return;
  }
  pixel_ranges::ForPixels(
      n, [&](int64_t begin, int64_t end) { kernel(d + begin, s + begin, static_cast<int>(end - begin)); });
}

}  // namespace

void TKSurface::Add(const TKSurface& source) {
  BlendRanges(pixels, source.pixels, BlendCount(*this, source), Kernels().add);
}

void TKSurface::Sub(const TKSurface& source) {
  BlendRanges(pixels, source.pixels, BlendCount(*this, source), Kernels().sub);
}

void TKSurface::Mix(const TKSurface& source, uint32_t factor) {
  auto mix = Kernels().mix;
  BlendRanges(pixels, source.pixels, BlendCount(*this, source),
              [mix, factor](uint32_t* d, const uint32_t* s, int n) { mix(d, s, n, factor); });
}

void TKSurface::AddScaled(const TKSurface& source, uint32_t factor) {
  auto add = Kernels().addScaled;
  BlendRanges(pixels, source.pixels, BlendCount(*this, source),
              [add, factor](uint32_t* d, const uint32_t* s, int n) { add(d, s, n, factor); });
}

void TKSurface::SubScaled(const TKSurface& source, uint32_t factor) {
  auto sub = Kernels().subScaled;
  BlendRanges(pixels, source.pixels, BlendCount(*this, source),
              [sub, factor](uint32_t* d, const uint32_t* s, int n) { sub(d, s, n, factor); });
}

void TKSurface::AlphaBlend(const TKSurface& source) {
  BlendRanges(pixels, source.pixels, BlendCount(*this, source), Kernels().alpha);
}

void TKSurface::Blit(const uint32_t* source, int w, int h, int x, int y) {
  // Whole rows of a block as wide as this surface are one run of words for
  // the packed tables (whose copy is one memmove).
  // (Only when the block does not overlap the picture: an overlapping block
  // is copied row by row, top to bottom, in every kernel mode.)
  if (w == width && x == 0 && pixels && source && Kernels().copy == CopyRowSse2) {
    int copyWidth = 0, rows = 0;
    const uint32_t* first = source;
    int cx = x, cy = y;
    if (!ClipBlock(width, height, first, w, h, cx, cy, copyWidth, rows)) return;
    uint32_t* target = pixels + static_cast<int64_t>(cy) * width;
    const int64_t count = static_cast<int64_t>(copyWidth) * rows;
    if (first + count <= target || target + count <= first) {
      pixel_ranges::ForPixels(count, [&](int64_t begin, int64_t end) {
        CopyRowSse2(target + begin, first + begin, static_cast<int>(end - begin));
      });
      return;
    }
  }
  BlitRows(*this, source, w, h, x, y, Kernels().copy);
}

void TKSurface::BlitAdd(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().add);
}

void TKSurface::BlitSub(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().sub);
}

void TKSurface::BlitMix(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto mix = Kernels().mix;
  BlitRows(*this, source, w, h, x, y, [mix, factor](uint32_t* d, const uint32_t* s, int n) { mix(d, s, n, factor); });
}

void TKSurface::BlitAddScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto add = Kernels().addScaled;
  BlitRows(*this, source, w, h, x, y, [add, factor](uint32_t* d, const uint32_t* s, int n) { add(d, s, n, factor); });
}

void TKSurface::BlitSubScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto sub = Kernels().subScaled;
  BlitRows(*this, source, w, h, x, y, [sub, factor](uint32_t* d, const uint32_t* s, int n) { sub(d, s, n, factor); });
}

void TKSurface::BlitAlpha(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().alpha);
}

// Box blurs of TKSurface with running sums: a constant amount of work per
// pixel whatever the radius, and no allocation (the working buffers come
// from Create). The plain kernels live here; the table of kernels is chosen
// once, not per call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/cpu_features.h"
#include "core/kernel_mode.h"
#include "core/worker_pool.h"
#include "surface/blur_kernels.h"
#include "surface/pixel_ranges.h"
#include "surface/surface.h"

namespace tk_blur {

// For radius 1, N = 3 and its highest set bit is 1, so shift = 9 and 512 / 3 = 170.67 rounds to
// mult = 171. Three pixels of 255 then give 765 * 171 >> 9 = 255.
BlurScale ScaleFor(uint32_t radius) {
  const uint32_t n = 2 * radius + 1;
  int b = 0;
  while ((n >> (b + 1)) != 0) ++b;
  BlurScale scale;
  scale.shift = 8 + b;
  const float m = static_cast<float>(1u << scale.shift) / static_cast<float>(n);
  const uint32_t whole = static_cast<uint32_t>(m);
  const float fraction = m - static_cast<float>(whole);
  scale.mult = fraction < 0.5f ? whole : whole + 1;
  return scale;
}

namespace {

inline uint32_t AddSat16(uint32_t s, uint32_t v) {
  s += v;
  return s > 65535u ? 65535u : s;
}

// Stops at 0 because a sum clamped at 65535 has lost part of its window, and later subtractions
// could otherwise wrap. Only windows longer than 257 pixels can clamp (257 * 255 = 65535).
inline uint32_t SubSat16(uint32_t s, uint32_t v) { return s > v ? s - v : 0u; }

// One row of n pixels, all four channels (alpha included) as 16-bit sums.
void BlurRow(uint32_t* p, uint32_t* q, int n, int r, const BlurScale& scale) {
  // The row is overwritten from the left, so pixels leaving the window must come from this copy;
  // entering ones lie ahead of the write position and are still unchanged in p.
  std::memcpy(q, p, sizeof(uint32_t) * static_cast<size_t>(n));
  uint32_t sum[4] = {0, 0, 0, 0};
  auto out = [&scale](uint32_t s) -> uint32_t {
    // The packed rows make the same test on the sign bit of a 16-bit lane, so the two must change
    // together. Windows up to 128 pixels never get here (128 * 255 = 32640).
    if (s >= 32768u) return 255u;
    const uint32_t v = (s * scale.mult) >> scale.shift;
    return v > 255u ? 255u : v;
  };
  auto write = [&](int j) { p[j] = out(sum[0]) | out(sum[1]) << 8 | out(sum[2]) << 16 | out(sum[3]) << 24; };
  for (int j = 0; j < r; ++j)
    for (int c = 0; c < 4; ++c) sum[c] = (sum[c] + ((p[j] >> (8 * c)) & 0xFFu)) & 0xFFFFu;
  // Near the edge the window is cut short but still divided by N: with r = 1 and a row of 255s,
  // pixel 0 gets 510 * 171 >> 9 = 170.
  for (int j = 0; j <= r; ++j) {
    for (int c = 0; c < 4; ++c) sum[c] = AddSat16(sum[c], (p[j + r] >> (8 * c)) & 0xFFu);
    write(j);
  }
  // Subtracting before adding matters once sums clamp, and the packed rows use the same order. The
  // loop is empty when n = 2r + 1.
  for (int j = r + 1; j <= n - r - 1; ++j) {
    const uint32_t leaving = q[j - r - 1];
    const uint32_t entering = p[j + r];
    for (int c = 0; c < 4; ++c) {
      sum[c] = SubSat16(sum[c], (leaving >> (8 * c)) & 0xFFu);
      sum[c] = AddSat16(sum[c], (entering >> (8 * c)) & 0xFFu);
    }
    write(j);
  }
  // Nothing enters any more. The first index read is n - 2r - 1, which 2r + 1 <= n keeps from
  // going negative.
  for (int j = n - r; j < n; ++j) {
    const uint32_t leaving = q[j - r - 1];
    for (int c = 0; c < 4; ++c) sum[c] = SubSat16(sum[c], (leaving >> (8 * c)) & 0xFFu);
    write(j);
  }
}

}  // namespace

void BlurRowsPlain(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch) {
  for (int y = 0; y < h; ++y) BlurRow(pixels + static_cast<size_t>(y) * w, scratch, w, r, scale);
}

void BlurColumnsPlain(uint32_t* pixels, int pitch, int w, int height, int r, const BlurScale& scale, uint32_t* copy,
                      ColumnSum* sums) {
  auto row = [pitch](uint32_t* base, int y) { return base + static_cast<size_t>(y) * pitch; };
  auto add = [&](const uint32_t* src) {
    for (int x = 0; x < w; ++x) {
      sums[x].red += (src[x] >> 16) & 0xFF;
      sums[x].green += (src[x] >> 8) & 0xFF;
      sums[x].blue += src[x] & 0xFF;
    }
  };
  auto subtract = [&](const uint32_t* src) {
    for (int x = 0; x < w; ++x) {
      sums[x].red -= (src[x] >> 16) & 0xFF;
      sums[x].green -= (src[x] >> 8) & 0xFF;
      sums[x].blue -= src[x] & 0xFF;
    }
  };
  auto copyRow = [&](int y) { std::memcpy(row(copy, y), row(pixels, y), sizeof(uint32_t) * static_cast<size_t>(w)); };
  // Red, green and blue only: the written alpha is 0.
  auto writeRow = [&](int y) {
    uint32_t* dst = row(pixels, y);
    for (int x = 0; x < w; ++x) {
      const uint32_t red = static_cast<uint32_t>((static_cast<int64_t>(sums[x].red) * scale.mult) >> scale.shift);
      const uint32_t green = static_cast<uint32_t>((static_cast<int64_t>(sums[x].green) * scale.mult) >> scale.shift);
      const uint32_t blue = static_cast<uint32_t>((static_cast<int64_t>(sums[x].blue) * scale.mult) >> scale.shift);
      dst[x] = red << 16 | green << 8 | blue;
    }
  };

  std::memset(sums, 0, sizeof(ColumnSum) * static_cast<size_t>(w));
  for (int y = 0; y < r; ++y) {
    copyRow(y);
    add(row(pixels, y));
  }
  for (int y = 0; y <= r; ++y) {
    copyRow(y + r);
    add(row(pixels, y + r));
    writeRow(y);
  }
  for (int y = r + 1; y <= height - r - 1; ++y) {
    copyRow(y + r);
    subtract(row(copy, y - r - 1));
    add(row(pixels, y + r));
    writeRow(y);
  }
  for (int y = height - r; y < height; ++y) {
    subtract(row(copy, y - r - 1));
    writeRow(y);
  }
}

namespace {

BlurKernels Choose() {
  if (UsePlainKernels()) return {BlurRowsPlain, BlurColumnsPlain};
  if (HasAvx2()) return {BlurRowsAvx2, BlurColumnsAvx2};
  return {BlurRowsSse2, BlurColumnsSse2};
}

// Built on first use, so a call during static initialisation still finds a filled table.
BlurKernels& Table() {
  static BlurKernels table = Choose();
  return table;
}

void SelectKernels() { Table() = Choose(); }

// The comma expression exists to register the listener during static initialisation; the
// constant's value carries nothing.
const bool kFollowsKernelMode = (AddKernelModeListener(SelectKernels), true);

}  // namespace

const BlurKernels& Kernels() { return Table(); }

}  // namespace tk_blur

namespace {
// Rows the horizontal kernels blur together.
constexpr int64_t kRowsPerBand = 4;
// Pixels of one 64-byte cache line.
constexpr int64_t kColumnsPerLine = 16;
}  // namespace

void TKSurface::BlurH(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  if (r < 1 || 2 * r + 1 > width || !pixels || !columnSums) return;
  const tk_blur::BlurScale scale = tk_blur::ScaleFor(static_cast<uint32_t>(r));
  const auto horizontal = tk_blur::Kernels().horizontal;
  if (!copyBuffer) {
    // The row copies live in the column sums' storage (16 bytes per column).
    horizontal(pixels, width, height, r, scale, reinterpret_cast<uint32_t*>(columnSums));
    return;
  }
  // Every row on its own: ranges of whole bands of rows on any thread, each
  // with the rows of the vertical blur's copy beside its own as row copies
  // (at least four rows' worth, all a band of rows needs, or one row's for
  // a last range of single rows).
  workers::ForRanges(height, std::max<int64_t>(kRowsPerBand, pixel_ranges::kSampledPixelsPerThread / width),
                     kRowsPerBand, [&](int64_t first, int64_t end) {
                       const size_t offset = static_cast<size_t>(first) * static_cast<size_t>(width);
                       horizontal(pixels + offset, width, static_cast<int>(end - first), r, scale, copyBuffer + offset);
                     });
}

void TKSurface::BlurV(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  if (r < 1 || 2 * r + 1 > height || !pixels || !columnSums || !copyBuffer) return;
  const tk_blur::BlurScale scale = tk_blur::ScaleFor(static_cast<uint32_t>(r));
  const auto vertical = tk_blur::Kernels().vertical;
  // Every column on its own: ranges of columns on any thread, each with its
  // own columns of the copy and its own sums, in whole cache lines. Each
  // range touches a piece of every row, so only large pictures are cut.
  workers::ForRanges(width, std::max<int64_t>(kColumnsPerLine, pixel_ranges::kPixelsPerThread / height),
                     kColumnsPerLine, [&](int64_t first, int64_t end) {
                       vertical(pixels + first, width, static_cast<int>(end - first), height, r, scale,
                                copyBuffer + first, columnSums + first);
                     });
}

void TKSurface::BoxBlur(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  // Both directions are checked up front; otherwise a 10 x 100 picture with radius 6 would be
  // blurred vertically only, as 13 exceeds its width.
  if (r < 1 || 2 * r + 1 > width || 2 * r + 1 > height) return;
  BlurV(radius);
  BlurH(radius);
}

#pragma once

// Whole-frame pixel loops shared out over the worker threads. Every pixel's
// result depends on that pixel (and its source) alone, so any cut into
// ranges gives the bytes of one loop; loops whose source and target overlap
// other than exactly stay whole, as do small ones.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/worker_pool.h"

namespace pixel_ranges {

// Pixels per thread below which a loop stays on the calling thread: for
// loops that move memory (blends, blits, fills, colour operations, nearest
// stretches) a whole 512 x 256 frame, which its own core's cache holds
// better than the cores together; for loops that work out every pixel
// (bilinear samples, blurs) far fewer.
constexpr int64_t kPixelsPerThread = 262144;
constexpr int64_t kSampledPixelsPerThread = 16384;
// Ranges start on whole groups of this many pixels (the widest kernels' step).
constexpr int64_t kGroup = 16;

// Calls run(begin, end) over [0, count) in ranges.
template <class Run>
void ForPixels(int64_t count, Run&& run) {
  workers::ForRanges(count, kPixelsPerThread, kGroup, run);
}

// Calls run(first, end) over the rows [0, rows) of width pixels in ranges.
template <class Run>
void ForRows(int64_t rows, int64_t width, Run&& run, int64_t perThread = kPixelsPerThread) {
  workers::ForRanges(rows, std::max<int64_t>(1, perThread / std::max<int64_t>(width, 1)), 1, run);
}

// Whether the words [a, a + an) and [b, b + bn) are the same words or none
// in common: only then may a loop over them be cut.
inline bool CutsExactly(const uint32_t* a, size_t an, const uint32_t* b, size_t bn) {
  if (a == b && an == bn) return true;
  const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x + an * sizeof(uint32_t) <= y || y + bn * sizeof(uint32_t) <= x;
}

}  // namespace pixel_ranges

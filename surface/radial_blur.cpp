// Radial (zoom) blur of TKSurface, in place: every pixel is mixed with the
// already processed pixel one step nearer the centre along its ray, one
// sweep per quadrant from the centre outward.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/kernel_mode.h"
#include "surface/pixel.h"
#include "surface/surface.h"

namespace {

// N = (D * t + A * (255 - t)) >> 8, then P = min(255, (N * blur + P * self) >> 8),
// per channel, alpha included.
inline uint32_t MixPixel(uint32_t p, uint32_t d, uint32_t a, uint32_t t, uint32_t blur, uint32_t self) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t n = (((d >> shift) & 0xFFu) * t + ((a >> shift) & 0xFFu) * (255 - t)) >> 8;
    uint32_t c = (n * blur + ((p >> shift) & 0xFFu) * self) >> 8;
    if (c > 255) c = 255;
    out |= c << shift;
  }
  return out;
}

// The packed twin of MixPixel for one row of a quadrant, on the 16-bit lanes of
// one pixel: the ray sum D * t + A * (255 - t) and both products of the
// weighted sum stay below 2^16, and min(255, (N * blur + P * self) >> 8) is
// the saturating 16-bit add shifted (any sum of 2^16 or more saturates to
// 255 after the shift, as it should). Where the pixel's neighbour along the
// row is its A, that neighbour is the previous result, kept in a register.
//
// Pixel i of the row is cur[x0 + i * dx], its neighbour toward the centre
// column x0 + (i - 1) * dx (first0 for i = 0, which may be clamped) and
// prev is the row toward the centre. The ray runs through the row's own
// neighbour (A = the previous pixel of the row) from pixel split on; before,
// A is the pixel of prev straight above or below.
struct RadialRow {
  uint32_t* cur;
  const uint32_t* prev;
  int x0, dx, n, first0, split;
  const uint32_t* weights;  // t of pixel i in the low 16 bits of weights[i]
};

inline __m128i Lanes(uint32_t p) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}

// One row's walk: the pixel it is at and the result before it.
struct RadialWalk {
  __m128i previous;  // A of the next pixel once past split
  int i, x, xn;      // pixel index, its column, its neighbour's column
};

inline RadialWalk StartWalk(const RadialRow& row) { return {Lanes(row.cur[row.first0]), 0, row.x0, row.first0}; }

inline void RadialStep(const RadialRow& row, RadialWalk& w, __m128i blur, __m128i self) {
  const __m128i full = _mm_set1_epi16(static_cast<short>(pixel::kChannelMax));
  const __m128i t = _mm_set1_epi16(static_cast<short>(row.weights[w.i] & pixel::kLane16Mask));
  const __m128i d = Lanes(row.prev[w.xn]);
  const __m128i a = w.i < row.split ? Lanes(row.prev[w.x]) : w.previous;
  const __m128i selfPart = _mm_mullo_epi16(Lanes(row.cur[w.x]), self);
  const __m128i ray =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, t), _mm_mullo_epi16(a, _mm_sub_epi16(full, t))), 8);
  w.previous = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(ray, blur), selfPart), 8);
  row.cur[w.x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w.previous, w.previous)));
  ++w.i;
  w.xn = w.x;
  w.x += row.dx;
}

inline void RadialRowSse2(const RadialRow& row, __m128i blur, __m128i self) {
  RadialWalk w = StartWalk(row);
  while (w.i < row.n) RadialStep(row, w, blur, self);
}

// kRadialGroup rows of one sweep drawn together, each row toward the centre
// of the next (rows[r + 1].prev is rows[r].cur) and all of one length, row
// r + 1 one pixel behind row r. Pixel i of row r + 1 reads pixels i - 1 and
// i of row r, both done by then, and nothing else of the group changes
// between, so every pixel reads what it reads row after row; the chains of
// dependent pixels along the rows overlap instead of waiting on each other.
constexpr int kRadialGroup = 4;

void RadialRowsSse2(const RadialRow* rows, __m128i blur, __m128i self) {
  const int n = rows[0].n;
  RadialWalk w[kRadialGroup];
  for (int r = 0; r < kRadialGroup; ++r) w[r] = StartWalk(rows[r]);
  // Rows start one step after another, run all together, then finish one by one.
  for (int step = 0; step < kRadialGroup - 1; ++step)
    for (int r = 0; r <= step; ++r) RadialStep(rows[r], w[r], blur, self);
  for (int step = kRadialGroup - 1; step < n; ++step)
    for (int r = 0; r < kRadialGroup; ++r) RadialStep(rows[r], w[r], blur, self);
  for (int r = 1; r < kRadialGroup; ++r)
    while (w[r].i < n) RadialStep(rows[r], w[r], blur, self);
}

// The rows of a sweep in order: drawn kRadialGroup at a time while they
// follow each other alike, one at a time otherwise; Flush ends a sweep.
class RadialSweep {
 public:
  RadialSweep(__m128i blur, __m128i self) : blur_(blur), self_(self) {}
  ~RadialSweep() { Flush(); }
  RadialSweep(const RadialSweep&) = delete;
  RadialSweep& operator=(const RadialSweep&) = delete;

  void Add(const RadialRow& row) {
    if (count_ > 0) {
      const RadialRow& last = rows_[count_ - 1];
      if (row.prev != last.cur || row.n != last.n || row.x0 != last.x0 || row.dx != last.dx ||
          row.first0 != last.first0 || row.n < kRadialGroup)
        Flush();
    }
    rows_[count_++] = row;
    if (count_ == kRadialGroup) {
      RadialRowsSse2(rows_, blur_, self_);
      count_ = 0;
    }
  }
  void Flush() {
    for (int r = 0; r < count_; ++r) RadialRowSse2(rows_[r], blur_, self_);
    count_ = 0;
  }

 private:
  __m128i blur_, self_;
  RadialRow rows_[kRadialGroup];
  int count_ = 0;
};

// The four quadrants of the plain kernel, one pixel at a time.
void RadialBlurPlain(uint32_t* px, const uint32_t* table, int w, int h, uint32_t blur, uint32_t self, int cx, int cy) {
  // Neighbours outside the picture (column -1 next to a centre in column 0,
  // row h below a centre in the last row) read the nearest pixel inside.
  auto at = [px, w, h](int x, int y) -> uint32_t {
    if (x < 0) x = 0;
    if (x > w - 1) x = w - 1;
    if (y > h - 1) y = h - 1;
    return px[static_cast<size_t>(y) * w + x];
  };
  auto weight = [table, w](int row, int column) -> uint32_t {
    return table[static_cast<size_t>(row) * w + column] & 0xFFFFu;
  };
  // One pixel: xn, yn are the neighbouring column and row toward the centre.
  auto process = [&](int x, int y, int xn, int yn, int hd, int vd, uint32_t t) {
    const uint32_t d = at(xn, yn);
    const uint32_t a = hd < vd ? at(x, yn) : at(xn, y);
    uint32_t& p = px[static_cast<size_t>(y) * w + x];
    p = MixPixel(p, d, a, t, blur, self);
  };
  // Upper right: table [vd][hd].
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    for (int x = cx; x <= w - 1; ++x) {
      const int hd = x - cx;
      process(x, y, x - 1, y + 1, hd, vd, weight(vd, hd));
    }
  }
  // Lower right: table [vd - 1][hd].
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    for (int x = cx; x <= w - 1; ++x) {
      const int hd = x - cx;
      process(x, y, x - 1, y - 1, hd, vd, weight(vd - 1, hd));
    }
  }
  // Upper left: table [vd][hd]; the centre row reaches column 0.
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    const int last = y == cy ? 0 : 1;
    for (int x = cx - 1; x >= last; --x) {
      const int hd = cx - x;
      process(x, y, x + 1, y + 1, hd, vd, weight(vd, hd));
    }
  }
  // Lower left: table [vd - 1][hd - 1].
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    for (int x = cx - 1; x >= 1; --x) {
      const int hd = cx - x;
      process(x, y, x + 1, y - 1, hd, vd, weight(vd - 1, hd - 1));
    }
  }
}

// The same sweeps a row at a time with the packed row kernel, in the same
// order, so that every pixel reads what the plain kernel reads.
void RadialBlurSse2(uint32_t* px, const uint32_t* table, int w, int h, uint32_t blur, uint32_t self, int cx, int cy) {
  const __m128i blurLanes = _mm_set1_epi16(static_cast<short>(blur));
  const __m128i selfLanes = _mm_set1_epi16(static_cast<short>(self));
  auto line = [w](auto* base, int y) { return base + static_cast<size_t>(y) * w; };
  RadialSweep sweep(blurLanes, selfLanes);
  auto run = [&](int y, int yn, int x0, int dx, int n, int first0, int split, const uint32_t* weights) {
    if (n <= 0) return;
    sweep.Add({line(px, y), line(px, yn), x0, dx, n, first0, std::clamp(split, 0, n), weights});
  };
  const int right = w - cx;
  const int beside = cx > 0 ? cx - 1 : 0;  // the column left of the centre, clamped
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    run(y, std::min(y + 1, h - 1), cx, 1, right, beside, vd, line(table, vd));
  }
  sweep.Flush();
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    run(y, y - 1, cx, 1, right, beside, vd, line(table, vd - 1));
  }
  sweep.Flush();
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    const int last = y == cy ? 0 : 1;
    run(y, std::min(y + 1, h - 1), cx - 1, -1, cx - last, cx, vd - 1, line(table, vd) + 1);
  }
  sweep.Flush();
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    run(y, y - 1, cx - 1, -1, cx - 1, cx, vd - 1, line(table, vd - 1));
  }
}

using RadialKernel = void (*)(uint32_t* px, const uint32_t* table, int w, int h, uint32_t blur, uint32_t self, int cx,
                              int cy);

RadialKernel Choose() { return UsePlainKernels() ? RadialBlurPlain : RadialBlurSse2; }

RadialKernel& Kernel() {
  static RadialKernel kernel = Choose();
  return kernel;
}

void SelectKernel() { Kernel() = Choose(); }

const bool kFollowsKernelMode = (AddKernelModeListener(SelectKernel), true);

}  // namespace

void TKSurface::RadialBlur(uint32_t blurWeight, uint32_t selfWeight, uint32_t centreX, uint32_t centreY) {
  if (!pixels || !radialTable || width < 1 || height < 1) return;
  uint32_t blur = blurWeight & 0xFFFFu;
  uint32_t self = selfWeight & 0xFFFFu;
  if (blur > 255) blur = 255;
  if (self > 255) self = 255;
  int cx = static_cast<int>(centreX & 0xFFFFu);
  int cy = static_cast<int>(centreY & 0xFFFFu);
  if (cx > width - 1) cx = width - 1;
  if (cy > height - 1) cy = height - 1;
  Kernel()(pixels, radialTable, width, height, blur, self, cx, cy);
}

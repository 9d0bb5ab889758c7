// Radial (zoom) blur of TKSurface, in place: every pixel is mixed with the
// already processed pixel one step nearer the centre along its ray, one
// sweep per quadrant from the centre outward.

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/cpu_features.h"
#include "core/kernel_mode.h"
#include "core/worker_pool.h"
#include "surface/pixel.h"
#include "surface/pixel_ranges.h"
#include "surface/radial_kernels.h"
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
using tk_radial::kRadialGroup;
using tk_radial::RadialRow;

inline __m128i Lanes(uint32_t p) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}

// One row's walk: the pixel it is at and the result before it.
struct RadialWalk {
  __m128i previous;  // A of the next pixel once past split
  int i, x, xn;      // pixel index, its column, its neighbour's column
};

inline RadialWalk StartWalk(const RadialRow& row) { return {Lanes(row.cur[row.first0]), 0, row.x0, row.first0}; }

// The walk at pixel i >= 1, the result before it read back from the row.
inline RadialWalk ResumeWalk(const RadialRow& row, int i) {
  const int x = row.x0 + i * row.dx;
  return {Lanes(row.cur[x - row.dx]), i, x, x - row.dx};
}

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

// The steps of a group past the first kRadialGroup, one row after another.
void GroupStepsSse2Rows(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self) {
  const __m128i blurLanes = _mm_set1_epi16(static_cast<short>(blur));
  const __m128i selfLanes = _mm_set1_epi16(static_cast<short>(self));
  RadialWalk w[kRadialGroup];
  for (int r = 0; r < kRadialGroup; ++r) w[r] = ResumeWalk(rows[r], first - r);
  for (int step = first; step < end; ++step)
    for (int r = 0; r < kRadialGroup; ++r) RadialStep(rows[r], w[r], blurLanes, selfLanes);
}

tk_radial::GroupStepsOp ChooseGroupSteps() { return HasAvx2() ? tk_radial::GroupStepsAvx2 : tk_radial::GroupStepsSse2; }

// kRadialGroup rows of one sweep drawn together (see surface/radial_kernels.h):
// pixel i of row r + 1 reads pixels i - 1 and i of row r, both done by then,
// and nothing else of the group changes between, so every pixel reads what
// it reads row after row; the chains of dependent pixels along the rows
// overlap instead of waiting on each other.
void RadialRowsSse2(const RadialRow* rows, __m128i blur, __m128i self, uint32_t blurWeight, uint32_t selfWeight) {
  static const tk_radial::GroupStepsOp groupSteps = ChooseGroupSteps();
  const int n = rows[0].n;
  RadialWalk w[kRadialGroup];
  for (int r = 0; r < kRadialGroup; ++r) w[r] = StartWalk(rows[r]);
  // Rows start one step after another, run all together, then finish one by one.
  for (int step = 0; step < kRadialGroup; ++step)
    for (int r = 0; r <= step; ++r) RadialStep(rows[r], w[r], blur, self);
  groupSteps(rows, kRadialGroup, n, blurWeight, selfWeight);
  for (int r = 1; r < kRadialGroup; ++r) {
    w[r] = ResumeWalk(rows[r], n - r);
    while (w[r].i < n) RadialStep(rows[r], w[r], blur, self);
  }
}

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

// The packed kernel's quadrants in the plain kernel's order: upper right,
// lower right, upper left, lower left, each swept from the centre outward.
enum Quadrant { kUpperRight, kLowerRight, kUpperLeft, kLowerLeft, kQuadrants };

struct RadialPicture {
  uint32_t* px;
  const uint32_t* table;
  int w, h, cx, cy;

  template <class T>
  T* Line(T* base, int y) const {
    return base + static_cast<size_t>(y) * w;
  }
  int Rows(int q) const { return q == kUpperRight || q == kUpperLeft ? cy : h - 1 - cy; }

  // Row k of quadrant q (k = 0 next to the centre row), as the plain
  // kernel sweeps it; n <= 0 for an empty one.
  RadialRow Row(int q, int k) const {
    const bool upper = q == kUpperRight || q == kUpperLeft;
    const int y = upper ? cy - k : cy + 1 + k;
    const int vd = upper ? k : k + 1;
    const int yn = upper ? std::min(y + 1, h - 1) : y - 1;
    RadialRow row{Line(px, y), Line(px, yn), 0, 0, 0, 0, 0, nullptr};
    if (q == kUpperRight || q == kLowerRight) {
      row.x0 = cx;
      row.dx = 1;
      row.n = w - cx;
      row.first0 = cx > 0 ? cx - 1 : 0;  // the column left of the centre, clamped
      row.split = vd;
      row.weights = Line(table, upper ? vd : vd - 1);
    } else {
      row.x0 = cx - 1;
      row.dx = -1;
      row.n = q == kUpperLeft && y == cy ? cx : cx - 1;  // the centre row reaches column 0
      row.first0 = cx;
      row.split = vd - 1;
      row.weights = upper ? Line(table, vd) + 1 : Line(table, vd - 1);
    }
    row.split = std::clamp(row.split, 0, std::max(row.n, 0));
    return row;
  }
};

// Pixels [a, a + m) of a row (a >= 1), the pixel before a as their first
// neighbour.
RadialRow Cut(const RadialRow& row, int a, int m) {
  return {row.cur,
          row.prev,
          row.x0 + a * row.dx,
          row.dx,
          m,
          row.x0 + (a - 1) * row.dx,
          std::clamp(row.split - a, 0, m),
          row.weights + a};
}

// Every pixel reads only the pixels one step nearer the centre, so a
// quadrant's pixels read other quadrants' pixels (or other quadrants read
// its own) only on its first row and first column, the edges along the
// centre's row and column. Those edges, drawn first quadrant after
// quadrant, read what the whole sweeps read; the rest of each quadrant then
// reads its own pixels alone, and the four are drawn at the same time.
//
// Within a quadrant pixel (x, y) reads columns x and x - dx only: the rest
// is cut into strips of columns, strip s drawing a group of rows once strip
// s - 1 has finished them. A strip waits only on a strip of an earlier part,
// which the pool has handed out before it, so every strip makes progress.
constexpr int kMaxStrips = 8;
// The narrowest strip worth a thread of its own.
constexpr int kMinStripColumns = 48;
// Pictures below this stay on the calling thread.
constexpr int64_t kThreadedRadialPixels = 2 * pixel_ranges::kSampledPixelsPerThread;

struct alignas(64) StripProgress {
  std::atomic<int> rows;  // rows of the strip done, from the quadrant's row 1
};

class RadialQuadrants {
 public:
  RadialQuadrants(const RadialPicture& picture, uint32_t blur, uint32_t self)
      : picture_(picture),
        blurWeight_(blur),
        selfWeight_(self),
        blur_(_mm_set1_epi16(static_cast<short>(blur))),
        self_(_mm_set1_epi16(static_cast<short>(self))) {}

  void Draw() {
    DrawEdges();
    const int64_t pixels = static_cast<int64_t>(picture_.w) * picture_.h;
    const int threads = pixels < kThreadedRadialPixels ? 1 : workers::ThreadCount();
    int widest = 0;
    for (int q = 0; q < kQuadrants; ++q) widest = std::max(widest, InnerColumns(q));
    strips_ = std::clamp(std::min(threads / kQuadrants, widest / kMinStripColumns), 1, kMaxStrips);
    for (int q = 0; q < kQuadrants; ++q)
      for (int s = 0; s < strips_; ++s) progress_[q][s].rows.store(1, std::memory_order_relaxed);
    if (threads == 1) {
      for (int q = 0; q < kQuadrants; ++q) DrawStrip(q, 0);
      return;
    }
    workers::RunParts(kQuadrants * strips_, [this](int part) { DrawStrip(part / strips_, part % strips_); });
  }

 private:
  // The columns of a quadrant's rows after their first pixel.
  int InnerColumns(int q) const { return picture_.Rows(q) > 1 ? picture_.Row(q, 1).n - 1 : 0; }

  // Each quadrant's first row, then the first pixel of each further row.
  void DrawEdges() {
    for (int q = 0; q < kQuadrants; ++q) {
      const int rows = picture_.Rows(q);
      if (rows < 1 || picture_.Row(q, 0).n <= 0) continue;
      RadialRowSse2(picture_.Row(q, 0), blur_, self_);
      for (int k = 1; k < rows; ++k) {
        RadialRow first = picture_.Row(q, k);
        if (first.n <= 0) continue;
        first.n = 1;
        first.split = std::min(first.split, 1);
        RadialRowSse2(first, blur_, self_);
      }
    }
  }

  // Rows 1 on of strip s of quadrant q, kRadialGroup at a time where they
  // can be.
  void DrawStrip(int q, int s) {
    const int columns = InnerColumns(q);
    const int rows = picture_.Rows(q);
    const int a = 1 + columns * s / strips_, m = 1 + columns * (s + 1) / strips_ - a;
    if (m <= 0) return;
    std::atomic<int>& done = progress_[q][s].rows;
    const std::atomic<int>* left = s > 0 ? &progress_[q][s - 1].rows : nullptr;
    for (int k = 1; k < rows;) {
      const int count = rows - k >= kRadialGroup && m >= kRadialGroup ? kRadialGroup : 1;
      if (left) workers::AwaitPart([&] { return left->load(std::memory_order_acquire) >= k + count; });
      if (count == kRadialGroup) {
        RadialRow group[kRadialGroup];
        for (int r = 0; r < kRadialGroup; ++r) group[r] = Cut(picture_.Row(q, k + r), a, m);
        RadialRowsSse2(group, blur_, self_, blurWeight_, selfWeight_);
      } else {
        RadialRowSse2(Cut(picture_.Row(q, k), a, m), blur_, self_);
      }
      k += count;
      done.store(k, std::memory_order_release);
    }
  }

  const RadialPicture picture_;
  const uint32_t blurWeight_, selfWeight_;
  const __m128i blur_, self_;
  int strips_ = 1;
  StripProgress progress_[kQuadrants][kMaxStrips];
};

void RadialBlurSse2(uint32_t* px, const uint32_t* table, int w, int h, uint32_t blur, uint32_t self, int cx, int cy) {
  RadialQuadrants({px, table, w, h, cx, cy}, blur, self).Draw();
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

namespace tk_radial {

void GroupStepsSse2(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self) {
  GroupStepsSse2Rows(rows, first, end, blur, self);
}

}  // namespace tk_radial

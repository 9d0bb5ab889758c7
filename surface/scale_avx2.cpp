// Eight-pixel bilinear scaled blits (AVX2, chosen at run time where the
// processor has it; the rest of the build stays SSE2). They give exactly
// the pixels of the per-channel loops of scale_plain.cpp.
//
// Layout of the arithmetic: every 16-bit lane of a pixel word holds two
// channels (green:blue, alpha:red), and a weight is repeated in both halves
// of the pixel's 32 bits. Each weight is the 8-bit product truncated exactly
// as the per-channel loop does: (a * b) >> 8 is the high half of (a << 8) * b.
// The four weights add up to at most 254, so every channel's weighted sum
// stays below 65536 and wrapping 16-bit adds give the same sum as saturating
// ones. Green and alpha are weighted in lanes of their own (the word shifted
// right by 8); blue and red come out of the products of the whole lanes,
// whose sum is 256 * (green sum) + (blue sum) modulo 65536.
//
// Every row steps through the same source columns, so their indices and
// fractions are worked out once per block of columns. The eight columns of a
// step and their right neighbours are picked by permutes from one unaligned
// load per source row when they lie within eight source pixels (enlargements
// above about 7/6), from two loads when they lie within sixteen (down to
// about half size, 1:1 included), and are otherwise loaded pair by pair.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "core/cpu_features.h"
#include "surface/scale_kernels.h"

namespace tk_scale {

namespace {

// How the filtered sample b meets the destination d (per channel).
enum class BilinearCombine {
  kCopy,        // d = b
  kAdd,         // d = sat(d + b)
  kReverseSub,  // d = sat(b - d)
  kMixOnce,     // d = (b * (255 - f) + d * f) >> 8
  kAddScaled,   // d = sat(d + ((b * (255 - f)) >> 8))
};

// One block as the set-up of the scaled blits placed it.
struct BilinearBlock {
  const uint32_t* source;  // 0xAARRGGBB, pitch srcW; one row and one pixel past srcH rows are read
  int srcW, srcH;
  uint32_t* dest;  // the block's first destination pixel
  int destPitch;   // in pixels
  int32_t columns, rows;
  uint32_t uStart, vStart, du, dv;  // 16.16 source columns / rows
  uint32_t factor;                  // destination weight of the factor combines, 0..255
};

#define TK_AVX2 __attribute__((target("avx2")))
// Helpers of the row loops: inlined there, never called per pixel.
#define TK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

constexpr int32_t kBlockColumns = 1024;  // multiple of kStep
constexpr int32_t kStep = 8;

// The source columns of one block of destination columns.
struct ColumnTable {
  alignas(32) int32_t rel[kBlockColumns];   // source column - start of its step
  alignas(32) int32_t rel1[kBlockColumns];  // rel + 1, the right neighbour
  alignas(32) uint32_t fu8[kBlockColumns];  // fu << 8 in both 16-bit halves
  alignas(32) uint32_t gu8[kBlockColumns];  // (255 - fu) << 8 likewise
  int32_t start[kBlockColumns / kStep];     // first source column loaded for the step
  uint8_t reach[kBlockColumns / kStep];     // kOneLoad, kTwoLoads or kPairs
  uint8_t widest;                           // the largest reach of the block
};

// How the neighbours of a step are read.
constexpr uint8_t kOneLoad = 0;   // columns in start .. start + 6, one load of 8
constexpr uint8_t kTwoLoads = 1;  // columns in start .. start + 14, two loads of 8
constexpr uint8_t kPairs = 2;     // one load of two pixels per column

// Columns first .. first + n - 1 of the block; the last step is padded with
// copies of the last column, so it reads nothing the real columns do not.
void BuildColumns(const BilinearBlock& b, int32_t first, int32_t n, ColumnTable* t) {
  const uint32_t last = static_cast<uint32_t>(b.srcW - 1);
  uint32_t u = b.uStart + static_cast<uint32_t>(first) * b.du;  // 16.16, wraps like the row loop
  int32_t column = 0;
  uint32_t fu = 0;
  t->widest = kOneLoad;
  for (int32_t s = 0; s * kStep < n; ++s) {
    int32_t index[kStep];
    int32_t low = INT32_MAX, high = 0;
    for (int32_t k = 0; k < kStep; ++k) {
      if (s * kStep + k < n) {
        // 16.16 rounding can push the last step onto srcW itself.
        column = static_cast<int32_t>(std::min(u >> 16, last));
        fu = (u >> 8) & 255u;
        u += b.du;
      }
      index[k] = column;
      t->fu8[s * kStep + k] = (fu << 8) | (fu << 24);
      t->gu8[s * kStep + k] = ((255u - fu) << 8) | ((255u - fu) << 24);
      low = std::min(low, column);
      high = std::max(high, column);
    }
    // The loads end at high + 1, the last pixel the columns read.
    int32_t start = high - 6;
    t->reach[s] = kOneLoad;
    if (start < 0 || low < start) {
      start = high - 14;
      t->reach[s] = start >= 0 && low >= start ? kTwoLoads : kPairs;
    }
    t->start[s] = start;
    t->widest = std::max(t->widest, t->reach[s]);
    for (int32_t k = 0; k < kStep; ++k) {
      t->rel[s * kStep + k] = index[k] - start;
      t->rel1[s * kStep + k] = index[k] - start + 1;
    }
  }
}

struct Factors {
  __m256i f, g;  // destination weight f and source weight 255 - f, in every 16-bit lane
};

TK_AVX2_INLINE __m256i Low(__m256i p) { return _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)); }
TK_AVX2_INLINE __m256i High(__m256i p) { return _mm256_srli_epi16(p, 8); }

// Channel sums (16-bit lanes, Low/High layout) back into packed pixels: >> 8.
TK_AVX2_INLINE __m256i Join(__m256i low, __m256i high) {
  return _mm256_or_si256(_mm256_srli_epi16(low, 8), _mm256_and_si256(high, _mm256_set1_epi32(0xFF00FF00u)));
}

template <BilinearCombine C>
TK_AVX2_INLINE __m256i Combine(__m256i s, __m256i d, const Factors& w) {
  if constexpr (C == BilinearCombine::kCopy) {
    (void)d;
    (void)w;
    return s;
  } else if constexpr (C == BilinearCombine::kAdd) {
    (void)w;
    return _mm256_adds_epu8(d, s);
  } else if constexpr (C == BilinearCombine::kReverseSub) {
    (void)w;
    return _mm256_subs_epu8(s, d);
  } else if constexpr (C == BilinearCombine::kMixOnce) {
    // Both products together stay below 255 * 255.
    const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(Low(s), w.g), _mm256_mullo_epi16(Low(d), w.f));
    const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(High(s), w.g), _mm256_mullo_epi16(High(d), w.f));
    return Join(low, high);
  } else {
    static_assert(C == BilinearCombine::kAddScaled);
    const __m256i scaled = Join(_mm256_mullo_epi16(Low(s), w.g), _mm256_mullo_epi16(High(s), w.g));
    return _mm256_adds_epu8(d, scaled);
  }
}

// The two horizontal neighbours of eight samples on one source row.
struct Neighbours {
  __m256i left, right;
};

TK_AVX2_INLINE Neighbours OneLoad(const uint32_t* row, int32_t start, __m256i rel, __m256i rel1) {
  const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + start));
  return {_mm256_permutevar8x32_epi32(pixels, rel), _mm256_permutevar8x32_epi32(pixels, rel1)};
}

// The permutes use the low three bits of rel; the masks (rel > 7) pick the second load.
TK_AVX2_INLINE Neighbours TwoLoads(const uint32_t* row, int32_t start, __m256i rel, __m256i rel1, __m256i second,
                                   __m256i second1) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + start));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + start + 8));
  return {_mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, rel), _mm256_permutevar8x32_epi32(b, rel), second),
          _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, rel1), _mm256_permutevar8x32_epi32(b, rel1), second1)};
}

TK_AVX2_INLINE __m128i TwoPairs(const uint32_t* a, const uint32_t* b) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

TK_AVX2_INLINE Neighbours PairLoads(const uint32_t* row, const int32_t* index) {
  // Pixels 0, 1, 4, 5 and 2, 3, 6, 7: the shuffles below then keep the order.
  const __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row + index[0], row + index[1])),
                                               TwoPairs(row + index[4], row + index[5]), 1);
  const __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row + index[2], row + index[3])),
                                              TwoPairs(row + index[6], row + index[7]), 1);
  const __m256 e = _mm256_castsi256_ps(even), o = _mm256_castsi256_ps(odd);
  return {_mm256_castps_si256(_mm256_shuffle_ps(e, o, 0x88)), _mm256_castps_si256(_mm256_shuffle_ps(e, o, 0xDD))};
}

// Row-constant parts of the weights: fv and 255 - fv in every 16-bit lane.
struct RowWeights {
  __m256i fv, gv;
};

// The filtered sample of the eight columns of step s on one row pair, its
// neighbours read as kReach says (kPairs: as the step's own reach says).
template <uint8_t kReach>
TK_AVX2_INLINE __m256i Sample(const ColumnTable& t, int32_t s, const uint32_t* src0, const uint32_t* src1,
                              const RowWeights& r) {
  const int32_t i = s * kStep;
  const __m256i fu8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.fu8 + i));
  const __m256i gu8 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.gu8 + i));
  const __m256i w00 = _mm256_mulhi_epu16(gu8, r.gv);
  const __m256i w10 = _mm256_mulhi_epu16(fu8, r.gv);
  const __m256i w01 = _mm256_mulhi_epu16(gu8, r.fv);
  const __m256i w11 = _mm256_mulhi_epu16(fu8, r.fv);

  Neighbours upper, lower;
  const int32_t start = t.start[s];
  const uint8_t reach = kReach == kPairs ? t.reach[s] : kReach;
  if (reach == kOneLoad) {
    const __m256i rel = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.rel + i));
    const __m256i rel1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.rel1 + i));
    upper = OneLoad(src0, start, rel, rel1);
    lower = OneLoad(src1, start, rel, rel1);
  } else if (reach == kTwoLoads) {
    const __m256i rel = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.rel + i));
    const __m256i rel1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.rel1 + i));
    const __m256i seven = _mm256_set1_epi32(7);
    const __m256i second = _mm256_cmpgt_epi32(rel, seven);
    const __m256i second1 = _mm256_cmpgt_epi32(rel1, seven);
    upper = TwoLoads(src0, start, rel, rel1, second, second1);
    lower = TwoLoads(src1, start, rel, rel1, second, second1);
  } else {
    int32_t index[kStep];
    for (int32_t k = 0; k < kStep; ++k) index[k] = t.rel[i + k] + start;
    upper = PairLoads(src0, index);
    lower = PairLoads(src1, index);
  }

  // Green and alpha from their own lanes; blue and red from the products of
  // the whole lanes, whose sum is 256 * (green or alpha sum) + (blue or red
  // sum) modulo 65536: its high byte less the green sum is the blue result.
  // A byte subtraction gives (blue, -green) per lane; the sign step then
  // negates the high byte back to green.
  const __m256i high = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(High(upper.left), w00), _mm256_mullo_epi16(High(upper.right), w10)),
      _mm256_add_epi16(_mm256_mullo_epi16(High(lower.left), w01), _mm256_mullo_epi16(High(lower.right), w11)));
  const __m256i whole =
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(upper.left, w00), _mm256_mullo_epi16(upper.right, w10)),
                       _mm256_add_epi16(_mm256_mullo_epi16(lower.left, w01), _mm256_mullo_epi16(lower.right, w11)));
  const __m256i mixed = _mm256_sub_epi8(_mm256_srli_epi16(whole, 8), high);
  return _mm256_sign_epi8(mixed, _mm256_set1_epi32(static_cast<int>(0xFF01FF01u)));
}

template <BilinearCombine C, uint8_t kReach>
TK_AVX2 void RowsAvx2(const BilinearBlock& b, int32_t first, int32_t n, const ColumnTable& t) {
  const Factors w{_mm256_set1_epi16(static_cast<int16_t>(b.factor)),
                  _mm256_set1_epi16(static_cast<int16_t>(255u - b.factor))};
  const int32_t steps = (n + kStep - 1) / kStep;
  const int32_t tail = n - (steps - 1) * kStep;  // columns of the last step, 1..8
  const int32_t whole = tail == kStep ? steps : steps - 1;
  const __m256i tailMask = _mm256_cmpgt_epi32(_mm256_set1_epi32(tail), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const uint32_t lastRow = static_cast<uint32_t>(b.srcH - 1);

  uint32_t v = b.vStart;  // 16.16
  for (int32_t j = 0; j < b.rows; ++j, v += b.dv) {
    const uint32_t fv = (v >> 8) & 255u;
    const RowWeights r{_mm256_set1_epi16(static_cast<int16_t>(fv)), _mm256_set1_epi16(static_cast<int16_t>(255u - fv))};
    const uint32_t* src0 = b.source + static_cast<size_t>(std::min(v >> 16, lastRow)) * static_cast<size_t>(b.srcW);
    const uint32_t* src1 = src0 + b.srcW;
    uint32_t* out = b.dest + static_cast<size_t>(j) * static_cast<size_t>(b.destPitch) + first;

    for (int32_t s = 0; s < whole; ++s) {
      __m256i* o = reinterpret_cast<__m256i*>(out + s * kStep);
      const __m256i sample = Sample<kReach>(t, s, src0, src1, r);
      if constexpr (C == BilinearCombine::kCopy)
        _mm256_storeu_si256(o, sample);
      else
        _mm256_storeu_si256(o, Combine<C>(sample, _mm256_loadu_si256(o), w));
    }
    if (whole < steps) {
      int* o = reinterpret_cast<int*>(out + whole * kStep);
      const __m256i sample = Sample<kReach>(t, whole, src0, src1, r);
      if constexpr (C == BilinearCombine::kCopy)
        _mm256_maskstore_epi32(o, tailMask, sample);
      else
        _mm256_maskstore_epi32(o, tailMask, Combine<C>(sample, _mm256_maskload_epi32(o, tailMask), w));
    }
  }
}

template <BilinearCombine C>
void RunAvx2(const BilinearBlock& b) {
  ColumnTable table;
  for (int32_t first = 0; first < b.columns; first += kBlockColumns) {
    const int32_t n = std::min(kBlockColumns, b.columns - first);
    BuildColumns(b, first, n, &table);
    // A block whose steps all read the same way runs without a choice per step.
    if (table.widest == kOneLoad)
      RowsAvx2<C, kOneLoad>(b, first, n, table);
    else
      RowsAvx2<C, kPairs>(b, first, n, table);
  }
}

bool wideEnabled = true;

template <BilinearCombine C>
void Wide(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span, const Weights& w) {
  const BilinearBlock block{.source = source,
                            .srcW = srcW,
                            .srcH = srcH,
                            .dest = DestinationRow(dst, span, 0),
                            .destPitch = dst.width,
                            .columns = span.columns,
                            .rows = span.rows,
                            .uStart = span.uStart,
                            .vStart = span.vStart,
                            .du = span.du,
                            .dv = span.dv,
                            .factor = w.f};
  if (block.columns <= 0 || block.rows <= 0 || block.srcW <= 0 || block.srcH <= 0) return;
  RunAvx2<C>(block);
}

}  // namespace

bool WideBilinearAvailable() { return HasAvx2(); }

bool WideBilinearEnabled() { return wideEnabled; }

void SetWideBilinearEnabled(bool enabled) {
  wideEnabled = enabled;
  SelectStretchKernels();
}

StretchKernels Avx2StretchKernels() {
  StretchKernels k = Sse2StretchKernels();
  k.bilinear[kStretchCopy] = Wide<BilinearCombine::kCopy>;
  k.bilinear[kStretchAdd] = Wide<BilinearCombine::kAdd>;
  k.bilinear[kStretchSub] = Wide<BilinearCombine::kReverseSub>;
  k.bilinear[kStretchMix] = Wide<BilinearCombine::kMixOnce>;
  k.bilinear[kStretchAddScaled] = Wide<BilinearCombine::kAddScaled>;
  return k;
}

}  // namespace tk_scale

#pragma once

// Shared pieces of the triangle rasterizer: fixed-point conversions, the span
// parameter block, blend arithmetic, depth tests and texture addressing. Only
// the raster files include this header.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/float_convert.h"
#include "render/render_device.h"
#include "surface/bilinear.h"
#include "surface/pixel.h"

#if defined(__GNUC__)
#define TK_ALWAYS_INLINE inline __attribute__((always_inline))
// The same for a lambda, written after its parameter list.
#define TK_INLINE_LAMBDA __attribute__((always_inline))
// Loops over a few fixed-point values, unrolled so the values stay in
// registers instead of arrays on the stack.
#define TK_UNROLL _Pragma("GCC unroll 8")
#else
#define TK_ALWAYS_INLINE inline
#define TK_INLINE_LAMBDA
#define TK_UNROLL
#endif

namespace raster {

// ---- conversions ---------------------------------------------------------------

// The rasterizer's float conversions: rounded values wrap to 32 bits,
// truncated ones give the processor's 0x80000000 when out of range.
using float_convert::RoundNearestWrapped;
using float_convert::TruncOrIndefinite;

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// a / b truncated towards zero for |a| < 2^53, b != 0. The quotient in
// double rounds to the same integer part as the exact one (a rounding up to
// a whole number would need |a| >= 2^53), and the division is much cheaper
// than a 64-bit integer one.
inline int64_t DivTrunc(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
}

// x / d truncated towards zero for 1 <= d <= kQuotientDivisors without a
// divide instruction: |x| * m >> 42 with m = floor(2^42 / d) + 1 is the
// exact quotient of |x| <= 2^31 (the error |x| * (m d - 2^42) <= |x| d stays
// below 2^42).
constexpr int kQuotientDivisors = 1024;
struct QuotientTable {
  uint64_t magic[kQuotientDivisors + 1] = {};
  constexpr QuotientTable() {
    for (int d = 1; d <= kQuotientDivisors; ++d) magic[d] = (uint64_t{1} << 42) / static_cast<uint64_t>(d) + 1;
  }
};
inline constexpr QuotientTable kQuotients{};

inline int32_t DivSmall(int32_t x, int32_t d) {
  const uint32_t magnitude = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const uint32_t q = static_cast<uint32_t>((static_cast<unsigned __int128>(magnitude) * kQuotients.magic[d]) >> 42);
  return static_cast<int32_t>(x < 0 ? 0u - q : q);
}

// The same for any positive d: the table for the usual run lengths, the
// division beyond.
inline int32_t DivByCount(int32_t x, int32_t d) {
  if (d <= kQuotientDivisors) return DivSmall(x, d);
  return static_cast<int32_t>(x / d);
}

// ceil of a 16.16 value as a whole number: (v + 0xFFFF) >> 16.
inline int32_t Ceil16(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 0xFFFF) >> 16); }

// ---- screen vertices --------------------------------------------------------------

// Fixed-point screen vertex: x, y 16.16; v[0] = z 0.32; v[1..] the family's
// values (level 8.16; u, v, eu, ev 8.24; u/z, v/z as x 2^32).
struct FixedVertex {
  int32_t x, y;  // 16.16
  int32_t v[5];
};

// Floating-point screen vertex of the floating-point perspective family.
struct FloatVertex {
  float x, y;  // pixels
  float w;     // 1 / z
  float uw, vw;
};

// ---- span parameter block ---------------------------------------------------------------

struct SpanBlockFields {
  uint32_t* frame;  // first pixel of the run
  int32_t count;    // >= 1
  uint32_t* depth;  // first depth word
  uint32_t z;       // 0.32 reciprocal depth at the first pixel
  int32_t dz;       // 0.32 per pixel
  uint32_t colour;  // face colour 0x00RRGGBB (flat, texture x face colour)
  // Family values and their per-pixel steps: Gouraud level (8.16); affine
  // u, v (8.24, one texture period = 2^24); texture x Gouraud level, u, v;
  // integer perspective u/z, v/z (x 2^32) then level; bump and environment
  // u, v, eu, ev (8.24).
  int32_t value[4];
  int32_t step[4];
  // Floating-point perspective: 1/z, u/z, v/z at the first pixel and per pixel.
  float w, uw, vw;
  float dw, duw, dvw;
};

}  // namespace raster

struct SpanBlock : raster::SpanBlockFields {};

namespace raster {

// Runs of a frame drawn on several threads, sorted by the band of rows that
// owns them: the rows are cut into a few bands per thread, top to bottom.
// Within a band the runs keep the order they were made in, so every pixel
// sees the writes of one thread in the same order.
//
// A band set holds the runs one thread made, in the order made, then sorted
// by band (stably) for the bands to draw; made once, with room for its
// limit and one more face. Each thread writes its own set only, and a set
// keeps a cache line of its own.
struct alignas(64) BandSet {
  std::vector<SpanBlock> made;    // in the order made
  std::vector<uint16_t> bandOf;   // the band of each run made
  std::vector<SpanBlock> sorted;  // by band, in the order made within one
  std::vector<int> start;         // where each band's runs begin in sorted; bands + 1
  int limit = 0;                  // runs that make the set full
  int held = 0;
  bool full = false;
};

// Raised once a set's runs are sorted, so the bands may draw it while the
// sets after it are still being made; with the bands the set has runs in,
// so a band skips the sets that have none of its rows without touching
// them. Kept side by side, a few sets to a cache line.
struct SetReady {
  std::atomic<int> ready{0};
  uint16_t firstBand = 0, endBand = 0;  // runs in the bands [firstBand, endBand)
};

enum VertexBlockState : uint8_t { kBlockUnclaimed, kBlockClaimed, kBlockDone };

struct BandedRuns {
  int bands = 0;
  std::vector<uint16_t> bandOfRow;
  // A few sets per thread for set-ups made together.
  std::vector<BandSet> sets;
  std::vector<SetReady> setReady;  // one per set, lowered before each round
  std::vector<int> setEnds;        // where each set's stretch of faces stopped
  int facesPerSet = 64;            // faces per set and round, adapted as the sets fill
  // The list's vertex work in blocks of kVertexBlock vertices, each
  // unclaimed, claimed by one thread, then done.
  static constexpr int kVertexBlock = 32;
  std::vector<std::atomic<uint8_t>> vertexBlocks;
  // Lines of a mesh's edges, drawn by every band over its own rows.
  std::vector<float> lines;          // x0, y0, x1, y1 per line
  std::vector<uint32_t> lineDepths;  // z0, z1 per line
};

// Per-vertex outcodes (bit k: outside clip plane k), screen vertices of the
// vertices inside every plane and, for the projected decal, the sides of the
// image those vertices are past; the banded runs when there are several
// threads.
struct RasterScratch {
  std::vector<uint8_t> outcode;
  std::vector<uint8_t> imageSide;
  std::vector<FixedVertex> fixed;
  std::vector<FloatVertex> floats;
  BandedRuns banded;
};

// ---- blend arithmetic, per byte lane (the codes, BlendOp, are the device's) ---------------------

using pixel::Channel;

// Kernel kinds: Plain works lane by lane; Packed holds the four lanes of a
// pixel in the 16-bit fields of one 64-bit word (and SSE2 where lanes need
// different multipliers). Both give the same results; UsePlainKernels()
// picks the plain ones.
struct Plain {};
struct Packed {};

template <int Op, class K = Plain>
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t opacity) {
  if constexpr (Op == kOpaque) {
    return s;
  } else if constexpr (Op == kHalf) {
    return ((s & 0x00FEFEFEu) >> 1) + ((d & 0x00FEFEFEu) >> 1);
  } else if constexpr (Op == kHalfAlpha) {
    return ((s & 0xFEFEFEFEu) >> 1) + ((d & 0xFEFEFEFEu) >> 1);
  } else if constexpr (std::is_same_v<K, Plain>) {
    if constexpr (Op == kAdd)
      return pixel::SatAdd(d, s);
    else if constexpr (Op == kSub)
      return pixel::SatSub(d, s);
    else if constexpr (Op == kMix)
      return pixel::MixEach(s, d, opacity, pixel::kChannelMax - opacity);
    else if constexpr (Op == kAddScaled)
      return pixel::SatAddScaled(d, s, opacity);
    else
      return pixel::AlphaMixEach(s, d);
  } else {
    using pixel::Compact, pixel::kLaneLow, pixel::kLaneOne;
    const uint64_t xs = pixel::Expand(s), xd = pixel::Expand(d);
    if constexpr (Op == kAdd) {
      uint64_t t = xs + xd;                                // lanes <= 510
      const uint64_t over = ((t >> 8) & kLaneOne) * 0xFF;  // 0xFF where above 255
      return Compact((t | over) & kLaneLow);
    } else if constexpr (Op == kSub) {
      const uint64_t t = xd + 0x0100010001000100ull - xs;  // lanes 1..511, bit 8 set when d >= s
      const uint64_t keep = ((t >> 8) & kLaneOne) * 0xFF;
      return Compact(t & keep);
    } else if constexpr (Op == kAddScaled) {
      const uint64_t t = xd + (((xs * opacity) >> 8) & kLaneLow);
      const uint64_t over = ((t >> 8) & kLaneOne) * 0xFF;
      return Compact((t | over) & kLaneLow);
    } else {
      const uint64_t a = Op == kMix ? opacity : (s >> 24);
      return Compact((((xs * a) >> 8) & kLaneLow) + (((xd * (255 - a)) >> 8) & kLaneLow));
    }
  }
}

// ---- span variants ---------------------------------------------------------------------

// How a span reads its texture, and whether it tests the depth buffer.
enum class Sampling { kPoint, kBilinear };
enum class DepthBuffer { kIgnored, kTested };
// Whether a textured span multiplies by the Gouraud shadeTable colour.
enum class Shading { kTextureOnly, kGouraud };

// ---- depth tests ---------------------------------------------------------------------

enum DepthTest {
  kNoDepth,
  kSignedLess,       // zbuf < z, signed
  kSignedLessEqual,  // zbuf <= z, signed
  kUnsignedGreater,  // z > zbuf, unsigned
};

template <int Test>
inline bool DepthPasses(uint32_t zbuf, uint32_t z) {
  if constexpr (Test == kSignedLess)
    return static_cast<int32_t>(zbuf) < static_cast<int32_t>(z);
  else if constexpr (Test == kSignedLessEqual)
    return static_cast<int32_t>(zbuf) <= static_cast<int32_t>(z);
  else if constexpr (Test == kUnsignedGreater)
    return z > zbuf;
  else
    return true;
}

// ---- texture addressing ------------------------------------------------------------------

// Addressing of one power-of-two texture by 8.24 coordinates.
struct TexAddress {
  const uint32_t* pixels;
  uint32_t lw, lh;
  uint32_t maskW, maskH;  // W - 1, H - 1

  explicit TexAddress(const CTexture* t)
      : pixels(t->pixels),
        lw(static_cast<uint32_t>(t->log2W)),
        lh(static_cast<uint32_t>(t->log2H)),
        maskW(static_cast<uint32_t>(t->width - 1)),
        maskH(static_cast<uint32_t>(t->height - 1)) {}

  // u, v 8.24: column = (u >> (24 - lw)) & (W - 1), row likewise.
  uint32_t Index(int32_t u, int32_t v) const {
    const uint32_t column = (static_cast<uint32_t>(u) >> (24 - lw)) & maskW;
    const uint32_t row = (static_cast<uint32_t>(v) >> (24 - lh)) & maskH;
    return (row << lw) + column;
  }
  // The 8 bits below the column and row bits.
  uint32_t FracU(int32_t u) const { return (static_cast<uint32_t>(u) >> (16 - lw)) & 0xFF; }
  uint32_t FracV(int32_t v) const { return (static_cast<uint32_t>(v) >> (16 - lh)) & 0xFF; }

  // The same with coordinates kept shifted left by lw (u) and lh (v) in 64
  // bits: the column bits then start at bit 24 and the fraction bits at 16
  // whatever the size, so the spans step U = u << lw and need no variable
  // shift. Carries above bit 32 + lw never reach the bits read.
  uint64_t ShiftU(int32_t u) const { return static_cast<uint64_t>(static_cast<uint32_t>(u)) << lw; }
  uint64_t ShiftV(int32_t v) const { return static_cast<uint64_t>(static_cast<uint32_t>(v)) << lh; }
  uint32_t IndexShifted(uint64_t U, uint64_t V) const {
    return (static_cast<uint32_t>(V >> 24) & maskH) * (maskW + 1) + (static_cast<uint32_t>(U >> 24) & maskW);
  }
  static uint32_t FracShifted(uint64_t C) { return static_cast<uint32_t>(C >> 16) & 0xFF; }
};

// The bilinear sample of texture words (see surface/bilinear.h): the
// neighbours are the next word and the next row, not wrapped (the guard row
// and the extra word keep them inside the block).
template <class K = Plain>
inline uint32_t Bilinear(const uint32_t* p, uint32_t index, uint32_t width, uint32_t fu, uint32_t fv) {
  if constexpr (std::is_same_v<K, Packed>)
    return bilinear::SamplePacked(p + index, p + index + width, fu, fv);
  else
    return bilinear::SamplePlain(p + index, p + index + width, fu, fv);
}

// Two samples of Bilinear at once, s[0] at (i0, fu0, fv0) and s[1] at (i1,
// fu1, fv1), with the same words as two single calls.
template <class K = Plain>
inline void Bilinear2(const uint32_t* p, uint32_t width, uint32_t i0, uint32_t fu0, uint32_t fv0, uint32_t i1,
                      uint32_t fu1, uint32_t fv1, uint32_t* s) {
  if constexpr (std::is_same_v<K, Packed>) {
    bilinear::SamplePairPacked(p + i0, p + i0 + width, fu0, fv0, p + i1, p + i1 + width, fu1, fv1, s);
  } else {
    s[0] = Bilinear<K>(p, i0, width, fu0, fv0);
    s[1] = Bilinear<K>(p, i1, width, fu1, fv1);
  }
}

// Four packed samples of Bilinear at once, s[k] at (index[k], fu[k], fv[k]),
// with the fractions as the 16-bit lanes of f (fu of the four, then fv of
// the four). It works the sixteen weights out of two 16-bit multiplies and
// filters the pixels two by two in the lanes of one register per neighbour.
TK_ALWAYS_INLINE __m128i Bilinear4Packed(const uint32_t* p, uint32_t width, const uint32_t* index, __m128i f) {
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(pixel::kChannelMax)), f);
  const __m128i horizontal = _mm_unpacklo_epi64(inv, f);         // iu x4, fu x4
  const __m128i upperRow = _mm_unpackhi_epi64(inv, inv);         // iv x4, iv x4
  const __m128i lowerRow = _mm_unpackhi_epi64(f, f);             // fv x4, fv x4
  const __m128i wUpper = pixel::MulShift(horizontal, upperRow);  // w00 of the four, w10 of the four
  const __m128i wLower = pixel::MulShift(horizontal, lowerRow);  // w01, w11
  // Every weight spread over the four lanes of its pixel: pixels 0, 1 then 2, 3.
  const __m128i u00 = _mm_unpacklo_epi16(wUpper, wUpper), u10 = _mm_unpackhi_epi16(wUpper, wUpper);
  const __m128i l01 = _mm_unpacklo_epi16(wLower, wLower), l11 = _mm_unpackhi_epi16(wLower, wLower);
  const __m128i zero = _mm_setzero_si128();
  auto pair = [&](uint32_t i0, uint32_t i1, __m128i w00, __m128i w10, __m128i w01, __m128i w11) {
    const __m128i top = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i0)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i1)));
    const __m128i bottom = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i0 + width)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i1 + width)));
    __m128i sum = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), w00);
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), w01));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), w10));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), w11));
    return _mm_srli_epi16(sum, 8);
  };
  const __m128i first = pair(index[0], index[1], _mm_unpacklo_epi32(u00, u00), _mm_unpacklo_epi32(u10, u10),
                             _mm_unpacklo_epi32(l01, l01), _mm_unpacklo_epi32(l11, l11));
  const __m128i second = pair(index[2], index[3], _mm_unpackhi_epi32(u00, u00), _mm_unpackhi_epi32(u10, u10),
                              _mm_unpackhi_epi32(l01, l01), _mm_unpackhi_epi32(l11, l11));
  return _mm_packus_epi16(first, second);
}

// Four samples of Bilinear at once, s[k] at (index[k], fu[k], fv[k]), with
// the same words as four single calls.
template <class K = Plain>
TK_ALWAYS_INLINE void Bilinear4(const uint32_t* p, uint32_t width, const uint32_t* index, const uint32_t* fu,
                                const uint32_t* fv, uint32_t* s) {
  if constexpr (std::is_same_v<K, Packed>) {
    const __m128i f =
        _mm_set_epi16(static_cast<int16_t>(fv[3]), static_cast<int16_t>(fv[2]), static_cast<int16_t>(fv[1]),
                      static_cast<int16_t>(fv[0]), static_cast<int16_t>(fu[3]), static_cast<int16_t>(fu[2]),
                      static_cast<int16_t>(fu[1]), static_cast<int16_t>(fu[0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), Bilinear4Packed(p, width, index, f));
  } else {
    for (int k = 0; k < 4; ++k) s[k] = Bilinear<K>(p, index[k], width, fu[k], fv[k]);
  }
}

// (t * c) >> 8 on every lane.
template <class K = Plain>
inline uint32_t Modulate(uint32_t t, uint32_t c) {
  if constexpr (std::is_same_v<K, Packed>)
    return pixel::Modulate1(t, c);
  else
    return pixel::Modulate(t, c);
}

// (t * L) >> 8 on every lane, L <= 255.
template <class K = Plain>
inline uint32_t Scale(uint32_t t, uint32_t l) {
  if constexpr (std::is_same_v<K, Packed>)
    return pixel::Compact(((pixel::Expand(t) * l) >> 8) & pixel::kLaneLow);
  else
    return pixel::Scale(t, l);
}

// ---- span selection, one function per span file -----------------------------------------------------
// Each returns nullptr when the family has no span for the code.

SpanFn FlatSpan(int blendMode, DepthBuffer depth);
SpanFn FlatFillNoDepthSpan();
SpanFn GouraudSpan(int blendMode, DepthBuffer depth);
SpanFn AffineSpan(int blendMode, DepthBuffer depth, Sampling sampling);
SpanFn DecalSpan();
SpanFn TextureFaceSpan();
SpanFn TextureGouraudSpan(Sampling sampling);
SpanFn PerspectiveIntSpan(Sampling sampling);
SpanFn PerspectiveGouraudSpan();
SpanFn PerspectiveFloatSpan(int blendMode, Sampling sampling);
SpanFn BumpSpan(int blendMode, Sampling sampling);
SpanFn EnvironmentSpan();

// ---- triangle-list functions (triangle_lists.cpp) -----------------------------------------------

TriangleListFn FlatList(DepthBuffer depth);
TriangleListFn GouraudList(DepthBuffer depth);
TriangleListFn AffineList(int slot);
TriangleListFn PerspectiveIntList();
TriangleListFn PerspectiveFloatList();
TriangleListFn TextureFaceList();
TriangleListFn TextureGouraudList();
TriangleListFn BumpList();
TriangleListFn EnvironmentList();

void SilhouetteList(CRenderDevice& device, RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                    int faceCount, uint32_t colour);
void VertexColouredList(CRenderDevice& device, RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                        int faceCount);
void PerspectiveGouraudList(CRenderDevice& device, RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                            int faceCount);
// nonZero, when it describes the decal image and the state subtracts, drops
// the triangles that can only sample zero texels.
void DecalList(CRenderDevice& device, RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount,
               const NonZeroTiles* nonZero = nullptr);

}  // namespace raster

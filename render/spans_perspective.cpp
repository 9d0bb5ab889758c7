// Perspective-correct textured spans: the exact texture position every 16
// pixels and linear steps between. The integer family works on u/z, v/z
// (x 2^32) and 16.16 texture positions (one period = 65536); the
// floating-point family on 1/z, u/z, v/z floats and 8.24 positions.

#include "core/kernel_mode.h"
#include "render/raster.h"
#include "render/span_lanes.h"

namespace raster {
namespace {

// (a * 65536) / z and (b * 65536) / z, 64-by-32-bit signed, truncating:
// 16.16. A zero divisor (never produced by a visible surface) is taken as 1.
inline void PerspectiveDivide(int32_t a, int32_t b, uint32_t z, int32_t* u, int32_t* v) {
  // The depth is divided as a signed number, matching the signed reading of the operands. The
  // product with 65536 needs at most 48 bits, so it cannot overflow. With a = 0x10000000 and z =
  // 0x40000000 the result is 16384, a quarter of a period. Cutting the quotient to 32 bits drops
  // whole periods, which do not change the texel addressed.
  int64_t d = static_cast<int32_t>(z);
  if (d == 0) d = 1;
  *u = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(DivTrunc(static_cast<int64_t>(a) * 65536, d))));
  *v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(DivTrunc(static_cast<int64_t>(b) * 65536, d))));
}

// Multiplies as unsigned because signed overflow is undefined; the low 32 bits are the same either
// way.
inline int32_t Times(int32_t v, int32_t k) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(k));
}

// Addressing by 16.16 positions (one period = 65536), kept shifted left by
// lw + 8 (lh + 8) in 64 bits so the column bits start at bit 24 and the 8
// fraction bits ((u >> (8 - lw)) & 0xFF) sit at bits 16..23.
struct TexAddress16 {
  const uint32_t* pixels;
  // The masks select the right bits when width and height are powers of two that agree with log2W
  // and log2H.
  uint32_t lw, lh, maskW, maskH;
  explicit TexAddress16(const CTexture* t)
      : pixels(t->pixels),
        lw(static_cast<uint32_t>(t->log2W)),
        lh(static_cast<uint32_t>(t->log2H)),
        maskW(static_cast<uint32_t>(t->width - 1)),
        maskH(static_cast<uint32_t>(t->height - 1)) {}
  // Going through uint32_t clears the upper half, also for negative steps. That is harmless: a
  // step of -1 differs from its true value by a multiple of 2^(40 + lw), above all the bits that
  // Index and Frac read.
  uint64_t ShiftU(int32_t u) const { return static_cast<uint64_t>(static_cast<uint32_t>(u)) << (lw + 8); }
  uint64_t ShiftV(int32_t v) const { return static_cast<uint64_t>(static_cast<uint32_t>(v)) << (lh + 8); }
  // With lw = 6 and u = 0x8123, U is 0x2048C000: the column is 0x20 = 32 and the fraction from
  // Frac is 0x48 = 72. The masks make positions outside one period repeat the texture.
  uint32_t Index(uint64_t U, uint64_t V) const {
    return (static_cast<uint32_t>(V >> 24) & maskH) * (maskW + 1) + (static_cast<uint32_t>(U >> 24) & maskW);
  }
  static uint32_t Frac(uint64_t C) { return static_cast<uint32_t>(C >> 16) & 0xFF; }
};

// Per-pixel work of the integer spans.
template <class K>
struct IntPoint {
  using Kernel = K;
  static constexpr int kTest = kSignedLessEqual;
  static constexpr Sampling kSampling = Sampling::kPoint;
  static constexpr bool kGroups = false;
  static uint32_t Texel(const TexAddress16& t, uint64_t U, uint64_t V) { return t.pixels[t.Index(U, V)]; }
  // Keeps the two samplers alike in shape; the span calls Texels just where kGroups is true, so
  // this empty body is not run.
  static void Texels(const TexAddress16&, uint64_t&, uint64_t&, uint64_t, uint64_t, uint32_t*) {}
};
template <class K>
struct IntBilinear {
  using Kernel = K;
  static constexpr int kTest = kUnsignedGreater;
  static constexpr Sampling kSampling = Sampling::kBilinear;
  static uint32_t Texel(const TexAddress16& t, uint64_t U, uint64_t V) {
    return Bilinear<K>(t.pixels, t.Index(U, V), t.maskW + 1, TexAddress16::Frac(U), TexAddress16::Frac(V));
  }
  // kSamplesPerStep pixels at once from U, V on (both moved past them);
  // all are sampled whatever the depth test says.
  static constexpr bool kGroups = true;
  // U and V are references so that the caller's single-pixel loop can carry on from where the last
  // group ended.
  static void Texels(const TexAddress16& t, uint64_t& U, uint64_t& V, uint64_t dU, uint64_t dV, uint32_t* s) {
    uint32_t index[kSamplesPerStep], fu[kSamplesPerStep], fv[kSamplesPerStep];
    for (int k = 0; k < kSamplesPerStep; ++k, U += dU, V += dV) {
      index[k] = t.Index(U, V);
      fu[k] = TexAddress16::Frac(U);
      fv[k] = TexAddress16::Frac(V);
    }
    Bilinear4<K>(t.pixels, t.maskW + 1, index, fu, fv, s);
  }
};

// The texture positions at the start of a block and at the end of its
// first run (at most 16 pixels). The spans work them out one block ahead, so
// the divisions of the next block overlap the pixels of this one instead of
// waiting behind the branches of its pixel loop.
struct FirstRun {
  int32_t u, v;    // at the first pixel
  int32_t nu, nv;  // one run further
};
inline FirstRun FirstRunOf(const SpanBlock& b) {
  FirstRun r;
  PerspectiveDivide(b.value[0], b.value[1], b.z, &r.u, &r.v);
  // This split and the end position below must agree with the first pass of the run loop in
  // PerspectiveIntSpanT, which uses nu and nv without working them out again. An empty block gives
  // run = 0 and an end equal to its start.
  const int32_t run = b.count > 16 ? 16 : b.count;
  PerspectiveDivide(WrapAdd(b.value[0], Times(b.step[0], run)), WrapAdd(b.value[1], Times(b.step[1], run)),
                    b.z + static_cast<uint32_t>(b.dz) * static_cast<uint32_t>(run), &r.nu, &r.nv);
  return r;
}

// Integer perspective span; Shaded adds the Gouraud level (value[2], 8.16)
// as a shadeTable multiplier.
template <class Sampler, Shading Shade>
void PerspectiveIntSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  // Has to come before FirstRunOf reads blocks[0].
  if (spanCount <= 0) return;
  const TexAddress16 t(device.texture1);
  const uint32_t* shade = device.material.shadeTable;
  constexpr bool kShaded = Shade == Shading::kGouraud;
  // DrawRunLanes has no Gouraud level, so shaded spans are left to the pixel loop.
  constexpr bool kLanes = std::is_same_v<typename Sampler::Kernel, Packed> && !kShaded;
  // With 16 fraction bits the limits are tighter than for 8.24: filtering needs lw and lh <= 8, so
  // 256 by 256 is the largest size that fits. A 512 by 128 texture (9 + 7 = 16) fits point
  // sampling but not filtering.
  const bool lanesFit =
      Sampler::kSampling == Sampling::kPoint ? RunLanes<16>::FitsPoint(t) : RunLanes<16>::FitsFiltered(t);
  FirstRun next = FirstRunOf(blocks[0]);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    // Copied before next is overwritten with the following block's positions.
    const FirstRun first = next;
    if (spanIndex + 1 < spanCount) next = FirstRunOf(blocks[spanIndex + 1]);
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    // zp moves pixel by pixel for the depth test, while Z below moves a run at a time and serves
    // only as the divisor.
    uint32_t zp = b.z;  // 0.32, per pixel
    const uint32_t dzp = static_cast<uint32_t>(b.dz);
    uint32_t Z = b.z;                        // 0.32 at the run start
    int32_t A = b.value[0], B = b.value[1];  // u/z, v/z x 2^32
    const int32_t dA = b.step[0], dB = b.step[1];
    uint32_t level = static_cast<uint32_t>(b.value[2]);  // 8.16
    const uint32_t dlevel = static_cast<uint32_t>(b.step[2]);
    int32_t u = first.u, v = first.v;  // 16.16
    int32_t nu = first.nu, nv = first.nv;
    // The first run's end came with FirstRunOf; each later run does its own division.
    bool endKnown = true;
    int32_t remaining = b.count;
    // A count of 40 is drawn as runs of 16, 16 and 8, with exact positions at pixels 0, 16, 32 and
    // 40.
    while (remaining > 0) {
      int32_t run, du, dv;
      if (remaining > 16) {
        run = 16;
        // A, B and Z move on even when the end is already known, because the next run's end is
        // worked out from them.
        A = WrapAdd(A, Times(dA, 16));
        B = WrapAdd(B, Times(dB, 16));
        Z += dzp * 16u;
        if (!endKnown) PerspectiveDivide(A, B, Z, &nu, &nv);
        // Differences are taken modulo 2^32, so a position that wrapped between the two ends still
        // gives the short step. The shift divides by 16, rounding down.
        du = WrapSub(nu, u) >> 4;
        dv = WrapSub(nv, v) >> 4;
      } else {
        // The last run has 1 to 16 pixels, so the divisions by run below never meet zero. Its end
        // is one step past its last pixel, and A, B and Z may stay where they are since no run
        // follows.
        run = remaining;
        if (!endKnown)
          PerspectiveDivide(WrapAdd(A, Times(dA, run)), WrapAdd(B, Times(dB, run)),
                            Z + dzp * static_cast<uint32_t>(run), &nu, &nv);
        du = DivSmall(WrapSub(nu, u), run);
        dv = DivSmall(WrapSub(nv, v), run);
      }
      endKnown = false;
      remaining -= run;
      if constexpr (kLanes) {
        if (lanesFit && run >= kLeastLaneRun) {
          RunLanes<16> lanes(t, u, du, v, dv, zp, dzp);
          DrawRunLanes<Sampler::kSampling, Sampler::kTest, kOpaque>(t, lanes, p, zb, run, 0);
          // DrawRunLanes works on its own copies of p and zb, and its lanes hold their own depth,
          // so all three are moved past the run here. The product equals run single additions
          // modulo 2^32.
          p += run;
          zb += run;
          zp += dzp * static_cast<uint32_t>(run);
          // The next run starts from the exact position, not from where the steps ended, so
          // rounding does not build up. For nu - u = 100 the step is 6 and 16 steps cover 96; the
          // missing 4 are made up here.
          u = nu;
          v = nv;
          continue;
        }
      }
      uint64_t U = t.ShiftU(u), V = t.ShiftV(v);
      const uint64_t dU = t.ShiftU(du), dV = t.ShiftV(dv);
      int32_t n = run;
      // Groups are for unshaded spans, since nothing in this loop steps the Gouraud level.
      if constexpr (Sampler::kGroups && !kShaded) {
        for (; n >= kSamplesPerStep; n -= kSamplesPerStep, p += kSamplesPerStep, zb += kSamplesPerStep) {
          uint32_t s[kSamplesPerStep];
          Sampler::Texels(t, U, V, dU, dV, s);
          for (int k = 0; k < kSamplesPerStep; ++k, zp += dzp) {
            if (!DepthPasses<Sampler::kTest>(zb[k], zp)) continue;
            p[k] = s[k];
            zb[k] = zp;
          }
        }
      }
      for (; n > 0; --n, ++p, ++zb, zp += dzp, U += dU, V += dV) {
        if constexpr (kShaded) {
          // The whole part of the 8.16 level picks the table entry, and the mask keeps it within 0
          // to 255. The level is read and stepped before the depth test, so hidden pixels do not
          // hold back the shading of those after them.
          const uint32_t c = shade[(level >> 16) & 0xFF];
          level += dlevel;
          if (!DepthPasses<Sampler::kTest>(*zb, zp)) continue;
          *p = Modulate<typename Sampler::Kernel>(Sampler::Texel(t, U, V), c);
        } else {
          if (!DepthPasses<Sampler::kTest>(*zb, zp)) continue;
          *p = Sampler::Texel(t, U, V);
        }
        *zb = zp;
      }
      u = nu;
      v = nv;
    }
  }
}

// The 8.24 positions of a last run of run pixels from its start values.
inline void FloatRunEnd(float w, float uw, float vw, float dw, float duw, float dvw, int32_t run, int32_t* nu,
                        int32_t* nv) {
  const float k = static_cast<float>(run);
  // One reciprocal serves both coordinates. The full runs divide each coordinate instead, and
  // floats may round differently between the two forms, so a last run's end should come from this
  // function wherever it is needed. The factor 16777216 is 2^24, one texture period.
  const float wk = 1.0f / (w + k * dw);
  *nu = RoundNearestWrapped((uw + k * duw) * wk * 16777216.0f);
  *nv = RoundNearestWrapped((vw + k * dvw) * wk * 16777216.0f);
}

// FirstRun for the floating-point family (8.24 positions).
inline FirstRun FirstFloatRunOf(const SpanBlock& b) {
  FirstRun r;
  r.u = RoundNearestWrapped(b.uw / b.w * 16777216.0f);
  r.v = RoundNearestWrapped(b.vw / b.w * 16777216.0f);
  // A block of exactly 16 pixels counts as a last run, as it does in the span's loop; both tests
  // must change together, or the first run would be stepped towards the wrong end.
  if (b.count > 16) {
    const float w = b.w + b.dw * 16.0f, uw = b.uw + b.duw * 16.0f, vw = b.vw + b.dvw * 16.0f;
    r.nu = RoundNearestWrapped(uw / w * 16777216.0f);
    r.nv = RoundNearestWrapped(vw / w * 16777216.0f);
  } else {
    FloatRunEnd(b.w, b.uw, b.vw, b.dw, b.duw, b.dvw, b.count, &r.nu, &r.nv);
  }
  return r;
}

// Floating-point perspective span: z and u, v (8.24) from 1/z, u/z, v/z.
template <class K, int Op, Sampling S>
void PerspectiveFloatSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  constexpr bool kFilter = S == Sampling::kBilinear;
  // Unlike the integer spans, any blend may go through the lanes: DrawRunLanes blends pixel by
  // pixel when Op is not opaque.
  constexpr bool kLanes = std::is_same_v<K, Packed>;
  const bool lanesFit = kFilter ? RunLanes<24>::FitsFiltered(t) : RunLanes<24>::FitsPoint(t);
  // Guards the read of blocks[0] on the next line.
  if (spanCount <= 0) return;
  FirstRun next = FirstFloatRunOf(blocks[0]);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    const FirstRun first = next;
    if (spanIndex + 1 < spanCount) next = FirstFloatRunOf(blocks[spanIndex + 1]);
    float w = b.w, uw = b.uw, vw = b.vw;
    const float dw = b.dw, duw = b.duw, dvw = b.dvw;
    // Scales by 2^32, so w = 0.25 becomes 0x40000000. Depth is converted once per block and then
    // stepped as an integer; unlike u and v it is not corrected at each run start.
    uint32_t z = static_cast<uint32_t>(RoundNearestWrapped(w * 4294967296.0f));  // 0.32
    const uint32_t dz = static_cast<uint32_t>(RoundNearestWrapped(dw * 4294967296.0f));
    int32_t u = first.u, v = first.v;  // 8.24
    int32_t nu = first.nu, nv = first.nv;
    bool endKnown = true;
    int32_t remaining = b.count;
    while (remaining > 0) {
      int32_t run, du, dv;
      if (remaining > 16) {
        run = 16;
        // Advanced for the known first end too, as the following runs start from these values.
        w = w + dw * 16.0f;
        uw = uw + duw * 16.0f;
        vw = vw + dvw * 16.0f;
        if (!endKnown) {
          nu = RoundNearestWrapped(uw / w * 16777216.0f);
          nv = RoundNearestWrapped(vw / w * 16777216.0f);
        }
        du = WrapSub(nu, u) >> 4;
        dv = WrapSub(nv, v) >> 4;
      } else {
        run = remaining;
        // w, uw and vw are still at the start of this run, which is what FloatRunEnd expects.
        if (!endKnown) FloatRunEnd(w, uw, vw, dw, duw, dvw, run, &nu, &nv);
        du = DivSmall(WrapSub(nu, u), run);
        dv = DivSmall(WrapSub(nv, v), run);
      }
      endKnown = false;
      remaining -= run;
      if constexpr (kLanes) {
        if (lanesFit && run >= kLeastLaneRun) {
          RunLanes<24> lanes(t, u, du, v, dv, z, dz);
          DrawRunLanes<S, kSignedLessEqual, Op>(t, lanes, p, zb, run, opacity);
          p += run;
          zb += run;
          // Leaves z at the first pixel after the run, as the pixel loops would.
          z += dz * static_cast<uint32_t>(run);
          u = nu;
          v = nv;
          continue;
        }
      }
      uint64_t U = t.ShiftU(u), V = t.ShiftV(v);  // 8.24 shifted left by lw, lh
      const uint64_t dU = t.ShiftU(du), dV = t.ShiftV(dv);
      int32_t n = run;
      if constexpr (kFilter) {
        // Four filtered samples per step, read whatever the depth test says.
        for (; n >= kSamplesPerStep; n -= kSamplesPerStep, p += kSamplesPerStep, zb += kSamplesPerStep) {
          uint32_t index[kSamplesPerStep], fu[kSamplesPerStep], fv[kSamplesPerStep], s[kSamplesPerStep];
          for (int k = 0; k < kSamplesPerStep; ++k, U += dU, V += dV) {
            index[k] = t.IndexShifted(U, V);
            fu[k] = TexAddress::FracShifted(U);
            fv[k] = TexAddress::FracShifted(V);
          }
          Bilinear4<K>(t.pixels, t.maskW + 1, index, fu, fv, s);
          // z steps in the loop header, so the continue for a hidden pixel does not skip it.
          for (int k = 0; k < kSamplesPerStep; ++k, z += dz) {
            if (!DepthPasses<kSignedLessEqual>(zb[k], z)) continue;
            p[k] = Blend<Op, K>(s[k], p[k], opacity);
            if constexpr (Op == kOpaque) zb[k] = z;
          }
        }
      }
      // Takes the pixels left over from the groups, or the whole run when point sampling, and
      // samples just those that pass the depth test.
      for (; n > 0; --n, ++p, ++zb, z += dz, U += dU, V += dV) {
        if (!DepthPasses<kSignedLessEqual>(*zb, z)) continue;
        const uint32_t i = t.IndexShifted(U, V);
        uint32_t s;
        if constexpr (kFilter)
          s = Bilinear<K>(t.pixels, i, t.maskW + 1, TexAddress::FracShifted(U), TexAddress::FracShifted(V));
        else
          s = t.pixels[i];
        *p = Blend<Op, K>(s, *p, opacity);
        if constexpr (Op == kOpaque) *zb = z;
      }
      // Drops the remainder of the linear steps, as in the integer span.
      u = nu;
      v = nv;
    }
  }
}

template <class K>
SpanFn PerspectiveFloatSpanK(int blendMode, Sampling sampling) {
  // Point sampling has one opaque form, so the blend code is ignored here. With filtering, an
  // unlisted code falls back to opaque, so this function does not return null.
  if (sampling == Sampling::kPoint) return PerspectiveFloatSpanT<K, kOpaque, Sampling::kPoint>;
  switch (blendMode) {
    case kAdd:
      return PerspectiveFloatSpanT<K, kAdd, Sampling::kBilinear>;
    case kSub:
      return PerspectiveFloatSpanT<K, kSub, Sampling::kBilinear>;
    case kHalf:
      // Filtered kHalf is drawn with kHalfAlpha, the same replacement as in the affine spans.
      return PerspectiveFloatSpanT<K, kHalfAlpha, Sampling::kBilinear>;
    case kMix:
      return PerspectiveFloatSpanT<K, kMix, Sampling::kBilinear>;
    case kAddScaled:
      return PerspectiveFloatSpanT<K, kAddScaled, Sampling::kBilinear>;
    case kAlphaMix:
      return PerspectiveFloatSpanT<K, kAlphaMix, Sampling::kBilinear>;
    default:
      return PerspectiveFloatSpanT<K, kOpaque, Sampling::kBilinear>;
  }
}

}  // namespace

// Both kernels share one template; the lane path is compiled just for Packed, so Plain runs the
// pixel loops alone.
SpanFn PerspectiveIntSpan(Sampling sampling) {
  constexpr Shading kPlainTexture = Shading::kTextureOnly;
  const bool filter = sampling == Sampling::kBilinear;
  if (UsePlainKernels())
    return filter ? PerspectiveIntSpanT<IntBilinear<Plain>, kPlainTexture>
                  : PerspectiveIntSpanT<IntPoint<Plain>, kPlainTexture>;
  return filter ? PerspectiveIntSpanT<IntBilinear<Packed>, kPlainTexture>
                : PerspectiveIntSpanT<IntPoint<Packed>, kPlainTexture>;
}

// Gouraud shading is paired with point sampling, which also settles its depth test as zbuf <= z,
// signed.
SpanFn PerspectiveGouraudSpan() {
  return UsePlainKernels() ? PerspectiveIntSpanT<IntPoint<Plain>, Shading::kGouraud>
                           : PerspectiveIntSpanT<IntPoint<Packed>, Shading::kGouraud>;
}

SpanFn PerspectiveFloatSpan(int blendMode, Sampling sampling) {
  return UsePlainKernels() ? PerspectiveFloatSpanK<Plain>(blendMode, sampling)
                           : PerspectiveFloatSpanK<Packed>(blendMode, sampling);
}

}  // namespace raster

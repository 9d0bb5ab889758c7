// Scaled blits of a pixel block into a surface, nearest or bilinear: the
// placement of the block and the choice of the row loops.
//
// Positions and steps are 16.16 fixed point in 32-bit words. The loops live
// in one file per instruction set (scale_plain.cpp, the reference;
// scale_sse2.cpp; scale_avx2.cpp) and give the same pixels.

#include <algorithm>
#include <cstdint>

#include "core/float_convert.h"
#include "core/kernel_mode.h"
#include "surface/pixel_ranges.h"
#include "surface/scale_kernels.h"
#include "surface/surface.h"

namespace tk_scale {

namespace {

StretchKernels Choose() {
  if (UsePlainKernels()) return PlainStretchKernels();
  return WideBilinearAvailable() && WideBilinearEnabled() ? Avx2StretchKernels() : Sse2StretchKernels();
}

StretchKernels& Table() {
  static StretchKernels table = Choose();
  return table;
}

// Chooses again whenever the kernel switch moves.
const bool kFollowsKernelMode = (AddKernelModeListener(SelectStretchKernels), true);

}  // namespace

const StretchKernels& StretchTable() { return Table(); }

void SelectStretchKernels() { Table() = Choose(); }

}  // namespace tk_scale

namespace {

using namespace tk_scale;

// v as 16.16: values outside the 32-bit range saturate instead of wrapping.
int32_t ToFixed(float v) { return float_convert::RoundNearestSaturated(v * 65536.0f); }

// ((start << 16) - edge) * step >> 16 at 64 bits, low 32 bits kept, + offset.
int32_t StartPosition(int32_t first, int32_t edge, int32_t step, int32_t offset) {
  const int64_t distance = static_cast<int64_t>(static_cast<uint32_t>(first) << 16) - edge;  // 0.16
  const int64_t product = (distance * step) >> 16;
  return static_cast<int32_t>(static_cast<uint32_t>(product) + static_cast<uint32_t>(offset));
}

bool StretchSetup(int dstW, int dstH, int srcW, int srcH, float cx, float cy, float sx, float sy, StretchSpan* span) {
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return false;
  // Written as negations so that a NaN scale is rejected too.
  if (!(sx > 0.0001f) || !(sy > 0.0001f)) return false;
  const float W = static_cast<float>(dstW);
  const float H = static_cast<float>(dstH);
  const float sw = static_cast<float>(srcW) * sx;
  const float sh = static_cast<float>(srcH) * sy;
  float left = cx - sw * 0.5f;
  float top = cy - sh * 0.5f;
  float right = left + sw;
  float bottom = top + sh;
  float uOff = 0.0f;
  float vOff = 0.0f;
  if (!(left < W) || right < 0.0f || !(top < H) || bottom < 0.0f) return false;
  const float invX = 1.0f / sx;
  const float invY = 1.0f / sy;
  if (left < 0.0f) {
    uOff = -left * invX;
    left = 0.0f;
  }
  if (right >= W) right = W;
  if (top < 0.0f) {
    vOff = -top * invY;
    top = 0.0f;
  }
  if (bottom >= H) bottom = H;

  const int32_t L = ToFixed(left);  // 16.16
  const int32_t R = ToFixed(right);
  const int32_t T = ToFixed(top);
  const int32_t B = ToFixed(bottom);
  const int32_t U = ToFixed(uOff);
  const int32_t V = ToFixed(vOff);
  const int32_t du = ToFixed(invX);
  const int32_t dv = ToFixed(invY);

  const int32_t x0 = static_cast<int32_t>((static_cast<int64_t>(L) + 65535) >> 16);  // ceiling
  const int32_t columns = static_cast<int32_t>((static_cast<int64_t>(R) + 65535) >> 16) - x0;
  if (columns <= 1) return false;
  const int32_t y0 = static_cast<int32_t>((static_cast<int64_t>(T) + 65535) >> 16);
  const int32_t rows = static_cast<int32_t>((static_cast<int64_t>(B) + 65535) >> 16) - y0;
  if (rows <= 1) return false;

  span->x0 = x0;
  span->y0 = y0;
  span->columns = columns;
  span->rows = rows;
  span->uStart = static_cast<uint32_t>(StartPosition(x0, L, du, U));
  span->vStart = static_cast<uint32_t>(StartPosition(y0, T, dv, V));
  span->du = static_cast<uint32_t>(du);
  span->dv = static_cast<uint32_t>(dv);
  return true;
}

// Nearest or bilinear sampling of the block under one combine.
enum class Sampling { kNearest, kBilinear };

template <StretchOp Op, Sampling kSampling>
void RunStretch(TKSurface& dst, const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                uint32_t factor = 0) {
  if (sx > 255.0f || sy > 255.0f) return;
  if (!source || !dst.pixels) return;
  StretchSpan span;
  if (!StretchSetup(dst.width, dst.height, srcW, srcH, cx, cy, sx, sy, &span)) return;
  // Factors above 255 would make the source weight wrap; 255 is the top.
  const Weights w(std::min(factor, pixel::kChannelMax));
  const StretchKernels& k = StretchTable();
  const StretchFn run = (kSampling == Sampling::kBilinear ? k.bilinear : k.nearest)[Op];
  // A source inside the destination stays on one thread: its rows may be
  // read after others are written. (The bilinear rows read the guard row.)
  const size_t destWords = static_cast<size_t>(dst.width) * static_cast<size_t>(dst.height);
  const size_t sourceWords = static_cast<size_t>(srcW) * static_cast<size_t>(srcH + 1) + 1;
  if (!pixel_ranges::CutsExactly(dst.pixels, destWords, source, sourceWords) || dst.pixels == source) {
    run(dst, source, srcW, srcH, span, w);
    return;
  }
  // Row j of the block reads source row (vStart + j dv) >> 16, however the
  // rows are cut.
  pixel_ranges::ForRows(
      span.rows, span.columns,
      [&](int64_t first, int64_t end) {
        StretchSpan part = span;
        part.y0 = span.y0 + static_cast<int32_t>(first);
        part.rows = static_cast<int32_t>(end - first);
        part.vStart = span.vStart + static_cast<uint32_t>(first) * span.dv;
        run(dst, source, srcW, srcH, part, w);
      },
      kSampling == Sampling::kBilinear ? pixel_ranges::kSampledPixelsPerThread : pixel_ranges::kPixelsPerThread);
}

}  // namespace

// The bilinear forms of Sub and Mix differ from the nearest ones (see StretchOp).
void TKSurface::Stretch(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchCopy, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchAdd(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchAdd, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchSub(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchSub, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchMix(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy, uint32_t f) {
  RunStretch<kStretchMix, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchAddScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy, uint32_t f) {
  RunStretch<kStretchAddScaled, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchSubScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy, uint32_t f) {
  RunStretch<kStretchSubScaled, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchAlpha(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchAlpha, Sampling::kNearest>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinear(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchCopy, Sampling::kBilinear>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearAdd(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchAdd, Sampling::kBilinear>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearSub(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<kStretchSub, Sampling::kBilinear>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearMix(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                   uint32_t f) {
  RunStretch<kStretchMix, Sampling::kBilinear>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchBilinearAddScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                         uint32_t f) {
  RunStretch<kStretchAddScaled, Sampling::kBilinear>(*this, s, w, h, cx, cy, sx, sy, f);
}

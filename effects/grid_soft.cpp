#include "effects/grid_soft.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/error_log.h"
#include "core/kernel_mode.h"
#include "render/texture.h"
#include "surface/bilinear.h"
#include "surface/blend_kernels.h"
#include "surface/pixel.h"
#include "surface/surface.h"

namespace {

// Wrapping 32-bit arithmetic on 8.24 coordinates (no signed overflow).
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }

// Inside when 0 <= u <= 255 * 2^16 and likewise v (u + 65535 < 2^24).
inline bool Inside(int32_t u, int32_t v) { return Bits(u) <= (255u << 16) && Bits(v) <= (255u << 16); }

}  // namespace

CGridSoft::~CGridSoft() = default;

void CGridSoft::SetTexture(CTexture* texture_) {
  texture = texture_;
  drawable_ = false;
  if (!texture || !texture->pixels || texture->width < 1 || texture->height < 1) return;
  // Effects hand the same texture in every frame: each warning is told once.
  const std::string from = source_.empty() ? std::string() : source_ + ": ";
  if ((textureWidth != texture->width || textureHeight != texture->height) && !sizeWarned_) {
    sizeWarned_ = true;
    ShowWarning("LibGrid Soft : You give a bad resolution for texture 1 (%s%dx%d, expected %dx%d)", from.c_str(),
                texture->width, texture->height, textureWidth, textureHeight);
  }
  const bool widthPower = IsPowerOfTwo(static_cast<uint32_t>(textureWidth), &widthBits, &widthMask);
  const bool heightPower = IsPowerOfTwo(static_cast<uint32_t>(textureHeight), &heightBits, &heightMask);
  if ((!widthPower || !heightPower) && !powerWarned_) {
    powerWarned_ = true;
    ShowWarning("LibGrid Soft : texture 1 is not power 2 ! (%sexpected %dx%d)", from.c_str(), textureWidth,
                textureHeight);
  }
  pitch_ = textureWidth;
  if (texture->width < textureWidth || texture->height < textureHeight || textureWidth < 1 || textureHeight < 1) {
    // The configured size would read past the texture: sample it with its own.
    IsPowerOfTwo(static_cast<uint32_t>(texture->width), &widthBits, &widthMask);
    IsPowerOfTwo(static_cast<uint32_t>(texture->height), &heightBits, &heightMask);
    pitch_ = texture->width;
  }
  // The bilinear fraction is taken 16 - bits below the index.
  drawable_ = widthBits <= 16 && heightBits <= 16;
}

template <class Row>
void CGridSoft::DrawCells(TKSurface& destination, Row drawRow) {
  if (!drawable_ || !destination.pixels || vertexU.empty()) return;
  const int destW = destination.width;
  const int destH = destination.height;
  const int stride = columns + 1;
  for (int i = 0; i < rows; ++i) {
    const int top = i * cellSize;
    if (top >= destH) break;
    const int cellRows = std::min(cellSize, destH - top);
    for (int j = 0; j < columns; ++j) {
      const int left = j * cellSize;
      if (left >= destW) break;
      const int cellColumns = std::min(cellSize, destW - left);
      const size_t tl = static_cast<size_t>(i) * stride + j;
      const size_t bl = tl + stride;
      uint32_t lu = Bits(vertexU[tl]), lv = Bits(vertexV[tl]);
      uint32_t ru = Bits(vertexU[tl + 1]), rv = Bits(vertexV[tl + 1]);
      const uint32_t leftStepU = Bits(Wrap(Bits(vertexU[bl]) - lu) >> shift);
      const uint32_t leftStepV = Bits(Wrap(Bits(vertexV[bl]) - lv) >> shift);
      const uint32_t rightStepU = Bits(Wrap(Bits(vertexU[bl + 1]) - ru) >> shift);
      const uint32_t rightStepV = Bits(Wrap(Bits(vertexV[bl + 1]) - rv) >> shift);
      uint32_t* row = destination.pixels + static_cast<size_t>(top) * destW + left;
      for (int k = 0; k < cellRows; ++k, row += destW) {
        const uint32_t stepU = Bits(Wrap(ru - lu) >> shift);
        const uint32_t stepV = Bits(Wrap(rv - lv) >> shift);
        drawRow(row, cellColumns, lu, lv, stepU, stepV);
        lu += leftStepU;
        lv += leftStepV;
        ru += rightStepU;
        rv += rightStepV;
      }
    }
  }
}

// How the samples read the texture. Column = (u >> (24 - widthBits)) &
// widthMask, row likewise; the bilinear fractions are the 8 bits below the
// texture pixel index. Neighbours of a bilinear sample are not masked: the
// texture's guard row and extra word serve its last row and column.
struct CGridSoft::Texels {
  const uint32_t* tex;
  size_t pitch;
  int ushift, vshift, fushift, fvshift;
  uint32_t umask, vmask;

  const uint32_t* At(int32_t u, int32_t v) const {
    const uint32_t column = Bits(u >> ushift) & umask;
    const uint32_t row = Bits(v >> vshift) & vmask;
    return tex + static_cast<size_t>(row) * pitch + column;
  }
  // Bilinear sums per channel (Summing::kPlain) or packed; black outside
  // the texture unless tiled.
  template <Wrapping kWrapping, Filtering kFiltering, Summing kSumming>
  uint32_t Sample(int32_t u, int32_t v) const {
    if (kWrapping == Wrapping::kBlackOutside && !Inside(u, v)) return 0u;
    if constexpr (kFiltering == Filtering::kNearest) {
      return *At(u, v);
    } else {
      const uint32_t fu = Bits(u >> fushift) & 255u;
      const uint32_t fv = Bits(v >> fvshift) & 255u;
      const uint32_t* upper = At(u, v);
      return kSumming == Summing::kPlain ? bilinear::SamplePlain(upper, upper + pitch, fu, fv)
                    : bilinear::SamplePacked(upper, upper + pitch, fu, fv);
    }
  }
  // n packed samples along a row from (u, v) in steps (su, sv); bilinear
  // pairs that both fall inside share one two-pixel filter.
  template <Wrapping kWrapping, Filtering kFiltering>
  void SampleRow(uint32_t* out, int n, uint32_t& u, uint32_t& v, uint32_t su, uint32_t sv) const {
    int l = 0;
    if constexpr (kFiltering == Filtering::kBilinear) {
      for (; l + 2 <= n; l += 2) {
        const uint32_t u1 = u + su, v1 = v + sv;
        if (kWrapping == Wrapping::kTiled || (Inside(Wrap(u), Wrap(v)) && Inside(Wrap(u1), Wrap(v1)))) {
          const uint32_t* upper0 = At(Wrap(u), Wrap(v));
          const uint32_t* upper1 = At(Wrap(u1), Wrap(v1));
          bilinear::SamplePairPacked(upper0, upper0 + pitch, Bits(Wrap(u) >> fushift) & 255u,
                                     Bits(Wrap(v) >> fvshift) & 255u, upper1, upper1 + pitch,
                                     Bits(Wrap(u1) >> fushift) & 255u, Bits(Wrap(v1) >> fvshift) & 255u, out + l);
        } else {
          out[l] = Sample<kWrapping, Filtering::kBilinear, Summing::kPacked>(Wrap(u), Wrap(v));
          out[l + 1] = Sample<kWrapping, Filtering::kBilinear, Summing::kPacked>(Wrap(u1), Wrap(v1));
        }
        u = u1 + su;
        v = v1 + sv;
      }
    }
    for (; l < n; ++l, u += su, v += sv) out[l] = Sample<kWrapping, kFiltering, Summing::kPacked>(Wrap(u), Wrap(v));
  }
};

CGridSoft::Texels CGridSoft::MakeTexels() const {
  Texels t;
  t.tex = texture ? texture->pixels : nullptr;
  t.pitch = static_cast<size_t>(pitch_);
  t.ushift = 24 - widthBits;
  t.vshift = 24 - heightBits;
  t.fushift = 16 - widthBits;
  t.fvshift = 16 - heightBits;
  t.umask = widthMask;
  t.vmask = heightMask;
  return t;
}

namespace {

// Pixels sampled at a time by the packed rows before they are combined.
constexpr int kRowChunk = 8;

struct Replace {
  uint32_t operator()(uint32_t s, uint32_t) const { return s; }
  void Row(uint32_t* d, const uint32_t* s, int n) const { std::memcpy(d, s, sizeof(uint32_t) * static_cast<size_t>(n)); }
};

// d = sat(s + ((d * m) >> 8)) per channel, alpha included.
struct AddToScaledDestination {
  uint32_t m;
  uint32_t operator()(uint32_t s, uint32_t d) const { return pixel::SatAddScaled(s, d, m); }
  // The blend table's row: s = sat(s + ((d * m) >> 8)), then d = s.
  void Row(uint32_t* d, uint32_t* s, int n) const {
    tk_blend::Kernels().addScaled(s, d, n, m);
    std::memcpy(d, s, sizeof(uint32_t) * static_cast<size_t>(n));
  }
};

}  // namespace

// The kernel mode is read once per draw: the row kernel is chosen before the
// cells. The plain rows sample and combine pixel by pixel; the packed ones
// sample eight pixels (bilinear pairs together) and combine them as a row.
template <CGridSoft::Wrapping kWrapping, CGridSoft::Filtering kFiltering, class Combine>
void CGridSoft::DrawSampled(TKSurface& destination, Combine combine) {
  const Texels t = MakeTexels();
  if (UsePlainKernels()) {
    DrawCells(destination, [&t, combine](uint32_t* out, int n, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) {
      for (int l = 0; l < n; ++l, u += su, v += sv)
        out[l] = combine(t.Sample<kWrapping, kFiltering, Summing::kPlain>(Wrap(u), Wrap(v)), out[l]);
    });
    return;
  }
  DrawCells(destination, [&t, combine](uint32_t* out, int n, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) {
    uint32_t samples[kRowChunk];
    for (int l = 0; l < n; l += kRowChunk) {
      const int k = std::min(kRowChunk, n - l);
      t.SampleRow<kWrapping, kFiltering>(samples, k, u, v, su, sv);
      combine.Row(out + l, samples, k);
    }
  });
}

void CGridSoft::Draw(TKSurface& destination) { DrawSampled<Wrapping::kBlackOutside, Filtering::kNearest>(destination, Replace{}); }
void CGridSoft::DrawTiled(TKSurface& destination) { DrawSampled<Wrapping::kTiled, Filtering::kNearest>(destination, Replace{}); }
void CGridSoft::DrawBilinear(TKSurface& destination) { DrawSampled<Wrapping::kBlackOutside, Filtering::kBilinear>(destination, Replace{}); }
void CGridSoft::DrawBilinearTiled(TKSurface& destination) { DrawSampled<Wrapping::kTiled, Filtering::kBilinear>(destination, Replace{}); }

void CGridSoft::DrawAdd(TKSurface& destination, uint32_t m) {
  DrawSampled<Wrapping::kBlackOutside, Filtering::kNearest>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawAddTiled(TKSurface& destination, uint32_t m) {
  DrawSampled<Wrapping::kTiled, Filtering::kNearest>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawBilinearAdd(TKSurface& destination, uint32_t m) {
  DrawSampled<Wrapping::kBlackOutside, Filtering::kBilinear>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawBilinearAddTiled(TKSurface& destination, uint32_t m) {
  DrawSampled<Wrapping::kTiled, Filtering::kBilinear>(destination, AddToScaledDestination{m});
}

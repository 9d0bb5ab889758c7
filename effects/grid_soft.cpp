#include "effects/grid_soft.h"

#include <algorithm>
#include <cstddef>

#include "core/error_log.h"
#include "core/kernel_mode.h"
#include "render/texture.h"
#include "surface/bilinear.h"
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

template <class Sample, class Combine>
void CGridSoft::DrawCells(TKSurface& destination, Sample sample, Combine combine) {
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
        uint32_t u = lu, v = lv;
        for (int l = 0; l < cellColumns; ++l) {
          row[l] = combine(sample(Wrap(u), Wrap(v)), row[l]);
          u += stepU;
          v += stepV;
        }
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
  // kFiltered: bilinear, summed per channel (kPlain) or packed. Without
  // kTiled, black outside the texture.
  template <bool kTiled, bool kFiltered, bool kPlain>
  uint32_t Sample(int32_t u, int32_t v) const {
    if (!kTiled && !Inside(u, v)) return 0u;
    if constexpr (!kFiltered) {
      return *At(u, v);
    } else {
      const uint32_t fu = Bits(u >> fushift) & 255u;
      const uint32_t fv = Bits(v >> fvshift) & 255u;
      const uint32_t* upper = At(u, v);
      return kPlain ? bilinear::SamplePlain(upper, upper + pitch, fu, fv)
                    : bilinear::SamplePacked(upper, upper + pitch, fu, fv);
    }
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

// The kernel mode is read once per draw: the sampler is chosen before the cells.
template <bool kTiled, bool kFiltered, class Combine>
void CGridSoft::DrawSampled(TKSurface& destination, Combine combine) {
  const Texels t = MakeTexels();
  if constexpr (kFiltered) {
    if (UsePlainKernels()) {
      DrawCells(
          destination, [&t](int32_t u, int32_t v) { return t.Sample<kTiled, true, true>(u, v); }, combine);
      return;
    }
  }
  DrawCells(
      destination, [&t](int32_t u, int32_t v) { return t.Sample<kTiled, kFiltered, false>(u, v); }, combine);
}

namespace {

struct Replace {
  uint32_t operator()(uint32_t s, uint32_t) const { return s; }
};

// d = sat(s + ((d * m) >> 8)) per channel, alpha included.
struct AddToScaledDestination {
  uint32_t m;
  uint32_t operator()(uint32_t s, uint32_t d) const { return pixel::SatAddScaled(s, d, m); }
};

}  // namespace

void CGridSoft::Draw(TKSurface& destination) { DrawSampled<false, false>(destination, Replace{}); }
void CGridSoft::DrawTiled(TKSurface& destination) { DrawSampled<true, false>(destination, Replace{}); }
void CGridSoft::DrawBilinear(TKSurface& destination) { DrawSampled<false, true>(destination, Replace{}); }
void CGridSoft::DrawBilinearTiled(TKSurface& destination) { DrawSampled<true, true>(destination, Replace{}); }

void CGridSoft::DrawAdd(TKSurface& destination, uint32_t m) {
  DrawSampled<false, false>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawAddTiled(TKSurface& destination, uint32_t m) {
  DrawSampled<true, false>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawBilinearAdd(TKSurface& destination, uint32_t m) {
  DrawSampled<false, true>(destination, AddToScaledDestination{m});
}
void CGridSoft::DrawBilinearAddTiled(TKSurface& destination, uint32_t m) {
  DrawSampled<true, true>(destination, AddToScaledDestination{m});
}

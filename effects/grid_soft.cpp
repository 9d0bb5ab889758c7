#include "effects/grid_soft.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/error_log.h"
#include "core/kernel_mode.h"
#include "core/worker_pool.h"
#include "render/texture.h"
#include "surface/bilinear_rows.h"
#include "surface/blend_kernels.h"
#include "surface/pixel.h"
#include "surface/pixel_ranges.h"
#include "surface/surface.h"

namespace {

// Wrapping 32-bit arithmetic on 8.24 coordinates (no signed overflow).
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }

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

template <class Rows>
void CGridSoft::DrawCells(TKSurface& destination, Rows drawRows) {
  if (!drawable_ || !destination.pixels || vertexU.empty()) return;
  const int destW = destination.width;
  const int destH = destination.height;
  const int stride = columns + 1;
  // Rows of cells on the frame; each writes its own rows of pixels, so they
  // may be drawn on any thread unless the texture is the destination.
  const int cellRowsOnFrame = std::min(rows, (destH + cellSize - 1) / std::max(cellSize, 1));
  const int64_t pixelsPerCellRow = static_cast<int64_t>(destW) * cellSize;
  const bool apart = texture && texture->pixels &&
                     pixel_ranges::CutsExactly(destination.pixels, static_cast<size_t>(destW) * destH, texture->pixels,
                                               static_cast<size_t>(texture->width) * (texture->height + 1) + 1) &&
                     destination.pixels != texture->pixels;
  auto drawCellRows = [&](int64_t first, int64_t end) {
    bilinear::Line lines[kCellLinesAtOnce];
    for (int i = static_cast<int>(first); i < end; ++i) DrawCellRow(destination, drawRows, i, stride, lines);
  };
  if (apart)
    workers::ForRanges(cellRowsOnFrame, std::max<int64_t>(1, pixel_ranges::kSampledPixelsPerThread / pixelsPerCellRow),
                       1, drawCellRows);
  else
    drawCellRows(0, cellRowsOnFrame);
}

template <class Rows>
void CGridSoft::DrawCellRow(TKSurface& destination, Rows& drawRows, int i, int stride, bilinear::Line* lines) {
  const int destW = destination.width;
  const int destH = destination.height;
  {
    const int top = i * cellSize;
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
      for (int k = 0; k < cellRows; k += kCellLinesAtOnce) {
        const int count = std::min(kCellLinesAtOnce, cellRows - k);
        for (int l = 0; l < count; ++l) {
          lines[l] = {lu, lv, Bits(Wrap(ru - lu) >> shift), Bits(Wrap(rv - lv) >> shift)};
          lu += leftStepU;
          lv += leftStepV;
          ru += rightStepU;
          rv += rightStepV;
        }
        drawRows(row + static_cast<size_t>(k) * destW, destW, cellColumns, lines, count);
      }
    }
  }
}

// How the samples read the texture (see bilinear::TexelMap): nearest
// samples read the texel itself, black outside the texture unless tiled;
// the bilinear rows are the kernels of surface/bilinear_rows.h.
struct CGridSoft::Texels : bilinear::TexelMap {
  template <Wrapping kWrapping>
  uint32_t Nearest(int32_t u, int32_t v) const {
    if (kWrapping == Wrapping::kBlackOutside && !bilinear::Inside(u, v)) return 0u;
    return *At(u, v);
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

// Pixels sampled at a time before they are combined.
constexpr int kRowChunk = 32;

struct Replace {
  // The samples can be written straight into the destination.
  static constexpr bool kInPlace = true;
  uint32_t operator()(uint32_t s, uint32_t) const { return s; }
  void Row(uint32_t* d, const uint32_t* s, int n) const {
    std::memcpy(d, s, sizeof(uint32_t) * static_cast<size_t>(n));
  }
};

// d = sat(s + ((d * m) >> 8)) per channel, alpha included.
struct AddToScaledDestination {
  static constexpr bool kInPlace = false;
  uint32_t m;
  uint32_t operator()(uint32_t s, uint32_t d) const { return pixel::SatAddScaled(s, d, m); }
  // The blend table's row: s = sat(s + ((d * m) >> 8)), then d = s.
  void Row(uint32_t* d, uint32_t* s, int n) const {
    tk_blend::Kernels().addScaled(s, d, n, m);
    std::memcpy(d, s, sizeof(uint32_t) * static_cast<size_t>(n));
  }
};

}  // namespace

// The kernels are read once per draw, before the cells. Bilinear rows come
// from the row table (plain, SSE2 or AVX2), the rows of a cell in one call
// (cells wider than a chunk row by row in chunks), and are combined as rows;
// nearest ones sample pixel by pixel, combined per pixel by the plain
// kernels and as rows of the blend table by the packed ones.
template <CGridSoft::Wrapping kWrapping, CGridSoft::Filtering kFiltering, class Combine>
void CGridSoft::DrawSampled(TKSurface& destination, Combine combine) {
  const Texels t = MakeTexels();
  if constexpr (kFiltering == Filtering::kBilinear) {
    const bilinear::RowOp sample =
        kWrapping == Wrapping::kTiled ? bilinear::Rows().tiled : bilinear::Rows().blackOutside;
    if constexpr (Combine::kInPlace) {
      DrawCells(destination, [&t, sample](uint32_t* out, int pitch, int n, const bilinear::Line* lines, int count) {
        sample(t, out, pitch, n, lines, count);
      });
    } else {
      DrawCells(
          destination, [&t, sample, combine](uint32_t* out, int pitch, int n, const bilinear::Line* lines, int count) {
            if (n <= kRowChunk) {
              // All the cell's rows in one call, then combined row by row.
              uint32_t block[kRowChunk * kCellLinesAtOnce];
              sample(t, block, n, n, lines, count);
              for (int r = 0; r < count; ++r, out += pitch) combine.Row(out, block + r * n, n);
              return;
            }
            uint32_t samples[kRowChunk];
            for (int r = 0; r < count; ++r, out += pitch)
              for (int l = 0; l < n; l += kRowChunk) {
                const int k = std::min(kRowChunk, n - l);
                const bilinear::Line& line = lines[r];
                const uint32_t offset = static_cast<uint32_t>(l);
                const bilinear::Line part = {line.u + offset * line.su, line.v + offset * line.sv, line.su, line.sv};
                sample(t, samples, 0, k, &part, 1);
                combine.Row(out + l, samples, k);
              }
          });
    }
  } else {
    const bool plain = UsePlainKernels();
    DrawCells(destination,
              [&t, combine, plain](uint32_t* out, int pitch, int n, const bilinear::Line* lines, int count) {
                for (int r = 0; r < count; ++r, out += pitch) {
                  uint32_t u = lines[r].u, v = lines[r].v;
                  const uint32_t su = lines[r].su, sv = lines[r].sv;
                  if (plain) {
                    for (int l = 0; l < n; ++l, u += su, v += sv)
                      out[l] = combine(t.Nearest<kWrapping>(Wrap(u), Wrap(v)), out[l]);
                    continue;
                  }
                  uint32_t samples[kRowChunk];
                  for (int l = 0; l < n; l += kRowChunk) {
                    const int k = std::min(kRowChunk, n - l);
                    for (int i = 0; i < k; ++i, u += su, v += sv) samples[i] = t.Nearest<kWrapping>(Wrap(u), Wrap(v));
                    combine.Row(out + l, samples, k);
                  }
                }
              });
  }
}

void CGridSoft::Draw(TKSurface& destination) {
  DrawSampled<Wrapping::kBlackOutside, Filtering::kNearest>(destination, Replace{});
}
void CGridSoft::DrawTiled(TKSurface& destination) {
  DrawSampled<Wrapping::kTiled, Filtering::kNearest>(destination, Replace{});
}
void CGridSoft::DrawBilinear(TKSurface& destination) {
  DrawSampled<Wrapping::kBlackOutside, Filtering::kBilinear>(destination, Replace{});
}
void CGridSoft::DrawBilinearTiled(TKSurface& destination) {
  DrawSampled<Wrapping::kTiled, Filtering::kBilinear>(destination, Replace{});
}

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

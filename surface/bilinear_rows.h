#pragma once

// Rows of bilinear samples taken along a straight line through a
// power-of-two texture, the deformation grid's inner loop. Coordinates are
// 8.24 fixed point in wrapping 32-bit words: the texture column is
// (u >> ushift) & umask, the row likewise, and the 8 bits below the column
// (row) are the fraction fu (fv) of bilinear::SamplePlain. The neighbours of
// a sample are not masked: the texture's guard row and extra word serve its
// last row and column.
//
// Each row exists as a plain per-pixel form (the reference), an SSE2 twin
// filtering pairs of pixels and an AVX2 twin taking eight pixels per step,
// coordinates and weights in vector lanes; all give the same words. The
// table in force is chosen once (and again when the kernel switch moves).

#include <cstddef>
#include <cstdint>

namespace bilinear {

struct TexelMap {
  const uint32_t* tex;
  size_t pitch;  // words per texture row
  int ushift, vshift, fushift, fvshift;
  uint32_t umask, vmask;

  static uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }

  const uint32_t* At(int32_t u, int32_t v) const {
    const uint32_t column = Bits(u >> ushift) & umask;
    const uint32_t row = Bits(v >> vshift) & vmask;
    return tex + static_cast<size_t>(row) * pitch + column;
  }
  uint32_t FractionU(int32_t u) const { return Bits(u >> fushift) & 0xFFu; }
  uint32_t FractionV(int32_t v) const { return Bits(v >> fvshift) & 0xFFu; }
};

// The samples that black-outside rows take from the texture: 0 <= u <= 255 * 2^16
// and likewise v (the last whole pixel and no fraction beyond it).
constexpr uint32_t kInsideLimit = 255u << 16;
inline bool Inside(int32_t u, int32_t v) {
  return static_cast<uint32_t>(u) <= kInsideLimit && static_cast<uint32_t>(v) <= kInsideLimit;
}

// How a row takes samples outside the texture.
enum class Outside { kBlack, kTiled };

// A line of samples: (u + i * su, v + i * sv) for i = 0, 1, ..., wrapping sums.
struct Line {
  uint32_t u, v, su, sv;
};

// count rows of n samples: row r at out + r * pitch, along lines[r].
using RowOp = void (*)(const TexelMap& map, uint32_t* out, ptrdiff_t pitch, int n, const Line* lines, int count);

struct RowKernels {
  RowOp blackOutside;  // 0 for samples outside the texture
  RowOp tiled;         // the texture repeats
};

const RowKernels& Rows();
void SelectRows();

RowKernels PlainRows();
RowKernels Sse2Rows();
RowKernels Avx2Rows();  // only where the processor has AVX2

}  // namespace bilinear

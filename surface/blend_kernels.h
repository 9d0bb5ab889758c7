#pragma once

#include <cstdint>

// Row kernels behind the blends and blits of TKSurface: n pixels of the
// source combined into the destination, per 8-bit channel. Each exists as a
// plain per-channel row and packed SSE2 and AVX2 twins with identical
// results for every input, factors outside 0..255 included (all keep only
// the low 16 bits of products and sums, as the packed lanes do).
namespace tk_blend {

using RowOp = void (*)(uint32_t* d, const uint32_t* s, int n);
using RowFactorOp = void (*)(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
using RowFillOp = void (*)(uint32_t* d, int n, uint32_t value);

struct RowKernels {
  RowOp add;              // sat(d + s)
  RowOp sub;              // sat(d - s)
  RowFactorOp mix;        // (s*f + d*(255 - f)) >> 8
  RowFactorOp addScaled;  // sat(d + ((s*f) >> 8))
  RowFactorOp subScaled;  // sat(d - ((s*f) >> 8))
  RowOp alpha;            // a = source alpha: (s*a + d*(255 - a)) >> 8
  RowOp copy;             // d = s
  RowFillOp fill;         // d = value
};

// The table in force, chosen once: the plain twins when UsePlainKernels(),
// else the widest packed ones the processor has (AVX2, else SSE2).
// SelectKernels chooses again; a SetPlainKernels call does it by itself.
const RowKernels& Kernels();
void SelectKernels();

// One table per instruction set, each in a file of its own
// (blend_plain.cpp, blend_sse2.cpp, blend_avx2.cpp).
RowKernels PlainKernels();
RowKernels Sse2Kernels();
RowKernels Avx2Kernels();  // only where HasAvx2() (core/cpu_features.h)

// The plain rows, also the reference the tests compare the tables with.
void AddRowPlain(uint32_t* d, const uint32_t* s, int n);
void SubRowPlain(uint32_t* d, const uint32_t* s, int n);
void MixRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void AddScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void SubScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void AlphaRowPlain(uint32_t* d, const uint32_t* s, int n);
void CopyRowPlain(uint32_t* d, const uint32_t* s, int n);
void FillRowPlain(uint32_t* d, int n, uint32_t value);

// The SSE2 rows, also the tails of the AVX2 ones.
void AddRowSse2(uint32_t* d, const uint32_t* s, int n);
void SubRowSse2(uint32_t* d, const uint32_t* s, int n);
void MixRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void AddScaledRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void SubScaledRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor);
void AlphaRowSse2(uint32_t* d, const uint32_t* s, int n);
void CopyRowSse2(uint32_t* d, const uint32_t* s, int n);
void FillRowSse2(uint32_t* d, int n, uint32_t value);

// Clips a w x h block (pitch w) placed at (x, y) against a destW x destH
// surface. On true, source points at the first visible pixel, (x, y) is the
// clipped corner and copyWidth x rows the visible size; false: nothing shows.
bool ClipBlock(int destW, int destH, const uint32_t*& source, int w, int h, int& x, int& y, int& copyWidth, int& rows);

}  // namespace tk_blend

#pragma once

#include <cstdint>

#include "surface/surface.h"

// Kernels behind the box blurs of TKSurface: a running window sum of N = 2r + 1
// pixels per channel, out = (sum * mult) >> shift. Each has a plain
// per-channel form and packed twins (SSE2, and AVX2 where the processor has
// it) with identical results; the table in force is chosen once (the plain
// twins when UsePlainKernels()).
namespace tk_blur {

// out = (sum * mult) >> shift approximates sum / N.
struct BlurScale {
  int shift;      // 8 + index of the highest set bit of N
  uint32_t mult;  // 2^shift / N, halves rounded up; 128..256
};

BlurScale ScaleFor(uint32_t radius);

// Every row of a w x h picture, in place, all four channels as 16-bit sums
// saturating at 65535; scratch holds 4 * w words. Needs 2r + 1 <= w.
using HorizontalOp = void (*)(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch);

// Every column of columns [0, w) of rows pitch words apart, in place, red,
// green and blue (the written alpha is 0); copy has the same layout, sums
// holds w records. Needs 2r + 1 <= h.
using VerticalOp = void (*)(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                            ColumnSum* sums);

struct BlurKernels {
  HorizontalOp horizontal;
  VerticalOp vertical;
};

const BlurKernels& Kernels();

void BlurRowsPlain(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch);
void BlurColumnsPlain(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                      ColumnSum* sums);

// Four rows at once (their pixels side by side in one register per
// column), the rows left over one by one.
void BlurRowsSse2(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch);
// BlurRowsSse2 with the sums of four rows' column in one AVX2 register;
// only where the processor has AVX2.
void BlurRowsAvx2(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch);
// Four columns per step with 16-bit sums; windows too long for them
// (N * 255 above 16 bits) take the plain kernel.
void BlurColumnsSse2(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                     ColumnSum* sums);
// BlurColumnsSse2 with the sums of strips of 32 columns in AVX2 registers
// down the whole picture (the columns after the last strip by the SSE2
// kernel); only where the processor has AVX2.
void BlurColumnsAvx2(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                     ColumnSum* sums);

}  // namespace tk_blur

// Where there is no AVX2 at all (the WebAssembly build, whose SSE2 kernels
// run on 128-bit wasm SIMD), the AVX2 kernels are absent: every choice
// falls on the SSE2 twins, which give the same pixels (HasAvx2 says false).

#include "surface/bilinear_rows.h"
#include "surface/blend_kernels.h"
#include "surface/blur_kernels.h"
#include "surface/radial_kernels.h"
#include "surface/scale_kernels.h"

namespace tk_blend {

RowKernels Avx2Kernels() { return Sse2Kernels(); }

}  // namespace tk_blend

namespace tk_blur {

void BlurRowsAvx2(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch) {
  BlurRowsSse2(pixels, w, h, r, scale, scratch);
}

void BlurColumnsAvx2(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                     ColumnSum* sums) {
  BlurColumnsSse2(pixels, pitch, w, h, r, scale, copy, sums);
}

}  // namespace tk_blur

namespace tk_radial {

void GroupStepsAvx2(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self) {
  GroupStepsSse2(rows, first, end, blur, self);
}

}  // namespace tk_radial

namespace bilinear {

RowKernels Avx2Rows() { return Sse2Rows(); }

}  // namespace bilinear

namespace tk_scale {

StretchKernels Avx2StretchKernels() { return Sse2StretchKernels(); }

bool WideBilinearAvailable() { return false; }

bool WideBilinearEnabled() { return false; }

void SetWideBilinearEnabled(bool) { SelectStretchKernels(); }

}  // namespace tk_scale

#pragma once

// The row walks of the packed radial blur (surface/radial_blur.cpp) that a
// wider twin shares: one row of a quadrant's sweep, and the steps of a
// group of rows drawn together.

#include <cstdint>

namespace tk_radial {

// Pixel i of the row is cur[x0 + i * dx], its neighbour toward the centre
// column x0 + (i - 1) * dx (first0 for i = 0, which may be clamped) and
// prev is the row toward the centre. The ray runs through the row's own
// neighbour (A = the previous pixel of the row) from pixel split on; before,
// A is the pixel of prev straight above or below.
struct RadialRow {
  uint32_t* cur;
  const uint32_t* prev;
  int x0, dx, n, first0, split;
  const uint32_t* weights;  // t of pixel i in the low 16 bits of weights[i]
};

// Rows of one sweep drawn together, each toward the centre of the next
// (rows[r + 1].prev is rows[r].cur), all with the same x0, dx and n, row
// r + 1 one pixel behind row r: at step s row r draws pixel s - r.
constexpr int kRadialGroup = 4;

// Steps [first, end) of a group, 1 <= first - (kRadialGroup - 1) and end <= n
// (every row past its first pixel, none past its last), the results before
// them read back from the rows. blur and self are the weights of MixPixel.
// The SSE2 form steps one row after another; the AVX2 twin takes the four
// rows' pixels of a step in one register, only where the processor has AVX2.
using GroupStepsOp = void (*)(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self);
void GroupStepsSse2(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self);
void GroupStepsAvx2(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self);

}  // namespace tk_radial

// Colour operations of the surface: brighten, darken, invert, fade.

#include <gtest/gtest.h>

#include <vector>

#include "surface/surface.h"
#include "test_util.h"
#include "tests/support/kernel_mode_guard.h"

using fxtest::Grey4;
using fxtest::Pack;
using test_support::KernelModeGuard;

namespace {

// Checks the colour operations of a surface twice: against worked pixel values, and by comparing
// the packed kernels with the plain ones on random pixels. Apply maps an Op to the surface call,
// and KernelModeGuard selects the kernels for the scope it lives in.
enum class Op { Intensify, Darken, Invert, FadeTo };

// Invert ignores both k and colour, and only FadeTo reads the colour.
void Apply(TKSurface& s, Op op, uint32_t k, uint32_t colour) {
  switch (op) {
    case Op::Intensify:
      s.Intensify(k);
      break;
    case Op::Darken:
      s.Darken(k);
      break;
    case Op::Invert:
      s.Invert();
      break;
    case Op::FadeTo:
      s.FadeTo(k, colour);
      break;
  }
}

struct Case {
  Op op;
  uint32_t level;
  uint32_t colour;
  uint32_t in;
  uint32_t out;
};

}  // namespace

TEST(ColourOps, Examples) {
  // The Intensify rows fit (c * (255 + k)) >> 8: for 100 at level 254 that is 50900 >> 8 = 198. In
  // FadeTo the level weighs the old pixel: 255 * 127 >> 8 = 126 when fading to black.
  const Case cases[] = {
      {Op::Intensify, 0, 0, Pack(255, 100, 0, 1), Pack(254, 99, 0, 0)},         // (c * 255) >> 8
      {Op::Intensify, 254, 0, Pack(100, 200, 255, 1), Pack(198, 255, 255, 1)},  // saturates at 255
      {Op::Intensify, 256 + 254, 0, Pack(100, 0, 0, 0), Pack(198, 0, 0, 0)},    // low 8 bits of the level
      {Op::Darken, 128, 0, Pack(255, 201, 100, 1), Pack(127, 100, 50, 0)},      // halves, rounding down
      {Op::Darken, 0, 0, Grey4(255), 0},
      {Op::Invert, 0, 0, Pack(255, 0, 10, 200), Pack(0, 255, 245, 55)},          // opaque becomes alpha 0
      {Op::FadeTo, 127, 0, Grey4(255), Grey4(126)},                              // white toward black
      {Op::FadeTo, 0, Pack(255, 10, 20, 30), Grey4(200), Pack(254, 9, 19, 29)},  // colour * 255 >> 8
      {Op::FadeTo, 255, Grey4(255), Pack(0, 100, 0, 0), Pack(0, 99, 0, 0)},
  };
  for (bool plain : {false, true}) {
    const KernelModeGuard mode(plain);
    for (const Case& c : cases) {
      TKSurface s(3, 1);  // odd count: the last pixel goes through the tail code
      s.Fill(c.in);
      Apply(s, c.op, c.level, c.colour);
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(s.pixels[i], c.out) << "op " << static_cast<int>(c.op) << " level " << c.level << " plain " << plain;
      // Invert leaves the odd pixel untouched in both modes, so it needs its own expectation.
      if (c.op == Op::Invert)
        EXPECT_EQ(s.pixels[2], c.in) << "odd pixel count keeps its last pixel";
      else
        EXPECT_EQ(s.pixels[2], c.out);
    }
  }
}

TEST(ColourOps, PackedKernelsMatchThePlainOnes) {
  for (Op op : {Op::Intensify, Op::Darken, Op::Invert, Op::FadeTo}) {
    // Steps of 17 give 16 levels and hit both ends, 0 and 255.
    for (uint32_t k = 0; k < 256; k += 17) {
      TKSurface a(37, 7), b(37, 7);  // 259 pixels: odd
      fxtest::FillRandom(a, 100 + k);
      b.CopyFrom(a);
      {
        const KernelModeGuard mode(false);
        // The four bytes of the colour differ, so swapped channels in FadeTo would show.
        Apply(a, op, k, 0x80FF4020u);
      }
      {
        const KernelModeGuard mode(true);
        Apply(b, op, k, 0x80FF4020u);
      }
      ASSERT_EQ(fxtest::Snapshot(a), fxtest::Snapshot(b)) << "op " << static_cast<int>(op) << " k " << k;
    }
  }
}

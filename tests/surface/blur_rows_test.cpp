// Each packed horizontal blur kernel on its own against the plain one (the
// table in force holds only the widest the processor has): random and white
// pictures, heights that leave rows over after the bands of four, radii
// whose sums can and cannot saturate.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/cpu_features.h"
#include "surface/blur_kernels.h"

namespace {

void ExpectSameRows(tk_blur::HorizontalOp packed, const char* name) {
  struct Case {
    int w, h, r;
    bool white;
  };
  const Case cases[] = {{512, 256, 4, false}, {37, 23, 3, false},   {5, 9, 2, false},
                        {130, 7, 17, false},  {301, 6, 150, false}, {3, 5, 1, false},
                        {600, 9, 140, true},  {600, 4, 255, true},  {300, 13, 64, false}};
  std::mt19937 random(11);
  for (const Case& c : cases) {
    std::vector<uint32_t> expected(static_cast<size_t>(c.w) * c.h);
    for (uint32_t& p : expected) p = c.white ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
    std::vector<uint32_t> actual = expected;
    std::vector<uint32_t> scratch(4 * static_cast<size_t>(c.w));
    const tk_blur::BlurScale scale = tk_blur::ScaleFor(static_cast<uint32_t>(c.r));
    tk_blur::BlurRowsPlain(expected.data(), c.w, c.h, c.r, scale, scratch.data());
    packed(actual.data(), c.w, c.h, c.r, scale, scratch.data());
    EXPECT_EQ(actual, expected) << name << " on " << c.w << " x " << c.h << ", radius " << c.r;
  }
}

}  // namespace

TEST(BlurRows, Sse2MatchesThePlainKernel) { ExpectSameRows(tk_blur::BlurRowsSse2, "SSE2"); }

TEST(BlurRows, Avx2MatchesThePlainKernel) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  ExpectSameRows(tk_blur::BlurRowsAvx2, "AVX2");
}

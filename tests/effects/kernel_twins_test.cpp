// The packed kernels of the blurs against their plain twins on random
// pictures of awkward sizes (widths and heights that are not multiples of
// the four pixels or rows the packed kernels take at once).

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "effects/grid_soft.h"
#include "render/texture.h"
#include "surface/depth_mix.h"
#include "surface/surface.h"
#include "test_util.h"
#include "tests/support/kernel_mode_guard.h"

using test_support::KernelModeGuard;

namespace {

// Runs op on two copies of a random w x h picture, packed and plain, and
// compares every word.
void ExpectTwins(int w, int h, uint32_t seed, const std::function<void(TKSurface&)>& op, const char* what) {
  TKSurface packed(w, h), plain(w, h);
  packed.BuildRadialTable();
  plain.BuildRadialTable();
  fxtest::FillRandom(packed, seed);
  plain.CopyFrom(packed);
  {
    const KernelModeGuard mode(false);
    op(packed);
    mode.Set(true);
    op(plain);
  }
  EXPECT_EQ(fxtest::Snapshot(packed), fxtest::Snapshot(plain)) << what << " on " << w << " x " << h;
}

struct Size {
  int w, h;
};

const Size kSizes[] = {{512, 256}, {37, 23}, {5, 9}, {130, 7}, {3, 300}, {301, 600}};

}  // namespace

TEST(BlurTwins, VerticalMatchesThePlainKernel) {
  uint32_t seed = 1;
  for (const Size& s : kSizes)
    for (uint32_t r : {1u, 2u, 4u, 11u, 63u, 127u, 128u, 150u, 299u}) {
      if (2 * static_cast<int>(r) + 1 > s.h) continue;
      ExpectTwins(
          s.w, s.h, seed++, [r](TKSurface& t) { t.BlurV(r); }, "BlurV");
    }
}

TEST(BlurTwins, HorizontalMatchesThePlainKernel) {
  uint32_t seed = 100;
  for (const Size& s : kSizes)
    for (uint32_t r : {1u, 2u, 3u, 4u, 5u, 17u, 64u, 150u}) {
      if (2 * static_cast<int>(r) + 1 > s.w) continue;
      ExpectTwins(
          s.w, s.h, seed++, [r](TKSurface& t) { t.BlurH(r); }, "BlurH");
    }
}

TEST(BlurTwins, SaturatedSumsMatchThePlainKernel) {
  // White pictures reach the 16-bit limits of the sums.
  for (uint32_t r : {127u, 140u, 255u}) {
    for (bool vertical : {false, true}) {
      TKSurface packed(600, 600), plain(600, 600);
      packed.Fill(0xFFFFFFFFu);
      plain.Fill(0xFFFFFFFFu);
      {
        const KernelModeGuard mode(false);
        vertical ? packed.BlurV(r) : packed.BlurH(r);
        mode.Set(true);
        vertical ? plain.BlurV(r) : plain.BlurH(r);
      }
      EXPECT_EQ(fxtest::Snapshot(packed), fxtest::Snapshot(plain)) << "radius " << r << (vertical ? " V" : " H");
    }
  }
}

TEST(RadialBlurTwins, EveryCentreKindMatchesThePlainKernel) {
  // Centres in the corners, on the edges and inside, on pictures of odd sizes.
  const Size sizes[] = {{512, 256}, {37, 23}, {1, 9}, {9, 1}, {130, 131}};
  uint32_t seed = 200;
  for (const Size& s : sizes) {
    const uint32_t xs[] = {0u, 1u, static_cast<uint32_t>(s.w / 2), static_cast<uint32_t>(s.w - 1), 70000u};
    const uint32_t ys[] = {0u, static_cast<uint32_t>(s.h / 3), static_cast<uint32_t>(s.h - 1), 65537u};
    for (uint32_t cx : xs)
      for (uint32_t cy : ys) {
        const uint32_t blur = (seed * 37) % 300, self = (seed * 91) % 300;
        ExpectTwins(
            s.w, s.h, seed++, [=](TKSurface& t) { t.RadialBlur(blur, self, cx, cy); }, "RadialBlur");
      }
  }
}

TEST(GridTwins, EveryDrawingMatchesThePlainKernel) {
  // Cells of five pixels (rows of five: one pair and a single, or a cut
  // chunk), a frame that cuts the last cells, and factors above 8 bits.
  CTexture texture(256, 128);
  fxtest::FillRandom(texture, 300);
  texture.BuildGuardRow();
  CGridSoft grid;
  grid.Setup(5, 203, 101, 256, 128);
  grid.SetTexture(&texture);
  grid.DeformFractal(2.0f, 4, 1.2f, 0.8f, 1.5f);
  const std::function<void(TKSurface&)> draws[] = {
      [&](TKSurface& d) { grid.Draw(d); },
      [&](TKSurface& d) { grid.DrawTiled(d); },
      [&](TKSurface& d) { grid.DrawBilinear(d); },
      [&](TKSurface& d) { grid.DrawBilinearTiled(d); },
      [&](TKSurface& d) { grid.DrawAdd(d, 200); },
      [&](TKSurface& d) { grid.DrawAddTiled(d, 300); },
      [&](TKSurface& d) { grid.DrawBilinearAdd(d, 70000); },
      [&](TKSurface& d) { grid.DrawBilinearAddTiled(d, 255); },
  };
  uint32_t seed = 400;
  for (const auto& draw : draws) ExpectTwins(203, 101, seed++, draw, "grid drawing");
}

TEST(DepthMixTwins, PackedMatchesThePlainKernel) {
  // Focus values giving weights below 0, inside 0..255 and beyond it.
  constexpr int kCount = 1027;
  std::mt19937 random(500);
  std::vector<uint32_t> soft(kCount), sharp(kCount), depth(kCount);
  for (int i = 0; i < kCount; ++i) {
    soft[i] = random();
    sharp[i] = random();
    depth[i] = random();
  }
  for (int64_t focus : {int64_t{-300}, int64_t{0}, int64_t{77}, int64_t{256}, int64_t{1000}, int64_t{1} << 40})
    for (bool mix : {false, true}) {
      std::vector<uint32_t> packed = sharp, plain = sharp;
      DepthMixSse2(packed.data(), soft.data(), depth.data(), kCount, focus, mix);
      DepthMixPlain(plain.data(), soft.data(), depth.data(), kCount, focus, mix);
      EXPECT_EQ(packed, plain) << "focus " << focus << (mix ? " mix" : " grey");
    }
}

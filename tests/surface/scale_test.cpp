#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_mode.h"
#include "surface/surface.h"

namespace {

using NearestOp = void (TKSurface::*)(const uint32_t*, int, int, float, float, float, float);
using FactorOp = void (TKSurface::*)(const uint32_t*, int, int, float, float, float, float, uint32_t);

// A source block with the extra row and pixel the bilinear variants read.
std::vector<uint32_t> Block(int w, int h, uint32_t value) {
  return std::vector<uint32_t>(static_cast<size_t>((h + 1) * w + 1), value);
}

// Restores the kernel mode a test switched.
class KernelModeGuard {
 public:
  KernelModeGuard() : saved_(UsePlainKernels()) {}
  ~KernelModeGuard() { SetPlainKernels(saved_); }

 private:
  bool saved_;
};

// Every variant, called with factor 64 where it takes one.
struct Variant {
  const char* name;
  NearestOp plain;
  FactorOp factor;
  uint32_t expected;  // s = 0x80C04020 drawn 1:1 over d = 0x40A0E010
};

const Variant kVariants[] = {
    {"Stretch", &TKSurface::Stretch, nullptr, 0x80C04020u},
    {"StretchAdd", &TKSurface::StretchAdd, nullptr, 0xC0FFFF30u},
    {"StretchSub", &TKSurface::StretchSub, nullptr, 0x0000A000u},
    {"StretchMix", nullptr, &TKSurface::StretchMix, 0x6FB7671Bu},
    {"StretchAddScaled", nullptr, &TKSurface::StretchAddScaled, 0x9FFFFF27u},
    {"StretchSubScaled", nullptr, &TKSurface::StretchSubScaled, 0x0011B100u},
    {"StretchAlpha", &TKSurface::StretchAlpha, nullptr, 0x5FAF8F17u},
    // The bilinear sample of a uniform 1:1 area is c * 254 >> 8: 0x7FBE3F1F.
    {"StretchBilinear", &TKSurface::StretchBilinear, nullptr, 0x7FBE3F1Fu},
    {"StretchBilinearAdd", &TKSurface::StretchBilinearAdd, nullptr, 0xBFFFFF2Fu},
    {"StretchBilinearSub", &TKSurface::StretchBilinearSub, nullptr, 0x3F1E000Fu},
    {"StretchBilinearMix", nullptr, &TKSurface::StretchBilinearMix, 0x6EB5671Bu},
    {"StretchBilinearAddScaled", nullptr, &TKSurface::StretchBilinearAddScaled, 0x9EFFFF27u},
};

void Call(TKSurface& dst, const Variant& v, const uint32_t* src, int w, int h, float cx, float cy, float sx, float sy,
          uint32_t f = 64) {
  if (v.plain)
    (dst.*v.plain)(src, w, h, cx, cy, sx, sy);
  else
    (dst.*v.factor)(src, w, h, cx, cy, sx, sy, f);
}

class ScaleTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetPlainKernels(GetParam()); }
  KernelModeGuard guard_;
};

TEST_P(ScaleTest, EveryVariantCombinesPerChannelInsideTheBlockOnly) {
  // 4 x 4 block 1:1 at the centre of 8 x 8: columns and rows 2..5.
  const std::vector<uint32_t> src = Block(4, 4, 0x80C04020u);
  for (const Variant& v : kVariants) {
    TKSurface dst(8, 8);
    dst.Fill(0x40A0E010u);
    Call(dst, v, src.data(), 4, 4, 4.0f, 4.0f, 1.0f, 1.0f);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        ASSERT_EQ(dst.Pixels()[y * 8 + x], inside ? v.expected : 0x40A0E010u) << v.name << " at " << x << "," << y;
      }
  }
}

TEST_P(ScaleTest, FactorWeightsTheDestination) {
  const std::vector<uint32_t> src = Block(4, 4, 0x80C04020u);
  struct Case {
    FactorOp op;
    uint32_t f;
    uint32_t expected;
  };
  const Case cases[] = {
      // f = 255: (d * 255) >> 8, the background one level darker; f = 0: (s * 255) >> 8.
      {&TKSurface::StretchMix, 255, 0x3F9FDF0Fu},
      {&TKSurface::StretchMix, 0, 0x7FBF3F1Fu},
      {&TKSurface::StretchAddScaled, 0, 0xBFFFFF2Fu},
      {&TKSurface::StretchSubScaled, 255, 0x40A0E010u},
      // Bilinear mix adds before the shift: (127*1 + 64*254) >> 8 and so on.
      {&TKSurface::StretchBilinearMix, 254, 0x3F9FDE0Fu},
  };
  for (const Case& c : cases) {
    TKSurface dst(8, 8);
    dst.Fill(0x40A0E010u);
    (dst.*c.op)(src.data(), 4, 4, 4.0f, 4.0f, 1.0f, 1.0f, c.f);
    EXPECT_EQ(dst.Pixels()[3 * 8 + 3], c.expected) << "f=" << c.f;
  }
}

TEST_P(ScaleTest, BilinearWeightsFromTheTopBitsOfTheFractions) {
  // 4 x 2 block doubled into 8 x 4: the steps are 0.5, so fractions alternate 0 and 128.
  std::vector<uint32_t> src = Block(4, 2, 0);
  src[1] = 200;
  TKSurface dst(8, 4);
  dst.Fill(0x11111111u);
  dst.StretchBilinear(src.data(), 4, 2, 4.0f, 2.0f, 2.0f, 2.0f);
  const uint32_t* p = dst.Pixels();
  EXPECT_EQ(p[0], 0u);
  EXPECT_EQ(p[1], 99u);   // fu 128: 200 * ((128 * 255) >> 8) >> 8
  EXPECT_EQ(p[2], 198u);  // fu 0: 200 * 254 >> 8
  EXPECT_EQ(p[3], 98u);   // 200 * ((127 * 255) >> 8) >> 8
  EXPECT_EQ(p[8 + 1], 49u);  // fu = fv = 128: 200 * 63 >> 8
  EXPECT_EQ(p[8 + 2], 98u);  // fv 128: 200 * ((255 * 127) >> 8) >> 8
}

TEST_P(ScaleTest, BilinearReadsTheNextRowAndTheGuardRowUnclamped) {
  // The right neighbour of the last column is the first pixel of the next row.
  std::vector<uint32_t> src = {0, 0, 100, 0, 0, 0, 0};  // 2 x 2, then guard row and pixel
  TKSurface dst(4, 4);
  dst.Fill(0);
  dst.StretchBilinear(src.data(), 2, 2, 2.0f, 2.0f, 2.0f, 2.0f);
  // Column 3 samples x = 1 with fu = 128 on row 0: (100 * 127) >> 8.
  EXPECT_EQ(dst.Pixels()[3], 49u);
}

TEST_P(ScaleTest, SetUpRejections) {
  const std::vector<uint32_t> src = Block(512, 4, 0xFFu);
  struct Case {
    const char* what;
    int srcW, srcH;
    float cx, cy, sx, sy;
    bool draws;
  };
  const Case cases[] = {
      {"scale x 256", 2, 2, 4, 4, 256.0f, 1.0f, false},
      {"scale y 256", 2, 2, 4, 4, 1.0f, 256.0f, false},
      {"scale 255", 2, 2, 4, 4, 255.0f, 255.0f, true},
      {"scale 0.0001", 512, 4, 4, 4, 0.0001f, 1.0f, false},
      {"half a pixel wide", 512, 4, 4, 4, 0.001f, 1.0f, false},
      {"one row high", 4, 1, 4, 4, 1.0f, 1.0f, false},
      {"two rows high", 4, 2, 4, 4, 1.0f, 1.0f, true},
      {"left of the surface", 4, 4, -2.0f, 4, 1.0f, 1.0f, false},
      {"left edge at the width", 4, 4, 10.0f, 4, 1.0f, 1.0f, false},
      {"just inside the right", 4, 4, 9.9f, 4, 1.0f, 1.0f, false},  // 0.1 pixel: not drawn
      {"above the surface", 4, 4, 4, -2.0f, 1.0f, 1.0f, false},
      {"below the surface", 4, 4, 4, 10.0f, 1.0f, 1.0f, false},
      {"negative scale", 4, 4, 4, 4, -1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    for (NearestOp op : {&TKSurface::Stretch, &TKSurface::StretchBilinear}) {
      TKSurface dst(8, 8);
      dst.Fill(0);
      (dst.*op)(src.data(), c.srcW, c.srcH, c.cx, c.cy, c.sx, c.sy);
      const bool drew = std::count(dst.Pixels(), dst.Pixels() + 64, 0u) != 64;
      EXPECT_EQ(drew, c.draws) << c.what;
    }
  }
}

TEST_P(ScaleTest, ScreenStretchCoversAllButRowAndColumnZero) {
  std::vector<uint32_t> src = Block(512, 256, 0xFF808080u);
  for (NearestOp op : {&TKSurface::Stretch, &TKSurface::StretchBilinear}) {
    TKSurface dst(640, 320);
    dst.Fill(0x01020304u);
    (dst.*op)(src.data(), 512, 256, 320.0f, 160.0f, 640.0f * (1.0f / 513.0f), 320.0f * (1.0f / 257.0f));
    const uint32_t* p = dst.Pixels();
    for (int x = 0; x < 640; ++x) ASSERT_EQ(p[x], 0x01020304u) << x;
    for (int y = 0; y < 320; ++y) ASSERT_EQ(p[y * 640], 0x01020304u) << y;
    for (int y = 1; y < 320; ++y)
      for (int x = 1; x < 640; ++x) ASSERT_NE(p[y * 640 + x], 0x01020304u) << x << "," << y;
  }
}

TEST_P(ScaleTest, ClippedLeftEdgeStartsInsideTheSource) {
  // Scale 2, left edge at -100.5: column 0 samples source column 100.5 / 2 = 50.25.
  std::vector<uint32_t> src = Block(100, 2, 0);
  for (int x = 0; x < 100; ++x) src[x] = src[100 + x] = static_cast<uint32_t>(x);
  TKSurface dst(128, 4);
  dst.Fill(0xDEADu);
  dst.Stretch(src.data(), 100, 2, -0.5f, 2.0f, 2.0f, 2.0f);
  const uint32_t* p = dst.Pixels();
  EXPECT_EQ(p[0], 50u);
  EXPECT_EQ(p[1], 50u);
  EXPECT_EQ(p[2], 51u);
  EXPECT_EQ(p[98], 99u);
  EXPECT_EQ(p[99], 99u);  // right edge 99.5: columns 0..99
  EXPECT_EQ(p[100], 0xDEADu);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ScaleTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Packed"; });

TEST(ScaleKernelsTest, PackedMatchesPlainOnRandomData) {
  KernelModeGuard guard;
  std::mt19937 rng(20261218);
  auto word = [&rng] { return static_cast<uint32_t>(rng()); };
  auto real = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int trial = 0; trial < 60; ++trial) {
    const int srcW = 1 + static_cast<int>(rng() % 300);
    const int srcH = 1 + static_cast<int>(rng() % 200);
    // Some destinations are wider than one block of columns of the packed loops.
    const int dstW = 2 + static_cast<int>(rng() % (trial % 5 == 0 ? 2500 : 400));
    const int dstH = 2 + static_cast<int>(rng() % 150);
    std::vector<uint32_t> src(static_cast<size_t>((srcH + 1) * srcW + 1));
    for (uint32_t& p : src) p = word();
    std::vector<uint32_t> background(static_cast<size_t>(dstW) * dstH);
    for (uint32_t& p : background) p = word();
    const float sx = real(0.05f, 8.0f) * (trial % 7 == 0 ? static_cast<float>(dstW) / srcW : 1.0f);
    const float sy = real(0.05f, 8.0f);
    const float cx = real(-0.5f, 1.5f) * dstW;
    const float cy = real(-0.5f, 1.5f) * dstH;
    const uint32_t f = word() % 256;
    for (const Variant& v : kVariants) {
      TKSurface plain(dstW, dstH);
      TKSurface packed(dstW, dstH);
      std::copy(background.begin(), background.end(), plain.Pixels());
      std::copy(background.begin(), background.end(), packed.Pixels());
      SetPlainKernels(true);
      Call(plain, v, src.data(), srcW, srcH, cx, cy, sx, sy, f);
      SetPlainKernels(false);
      Call(packed, v, src.data(), srcW, srcH, cx, cy, sx, sy, f);
      ASSERT_TRUE(std::equal(plain.Pixels(), plain.Pixels() + plain.PixelCount(), packed.Pixels()))
          << v.name << " trial " << trial << " src " << srcW << "x" << srcH << " dst " << dstW << "x" << dstH;
    }
  }
}

}  // namespace

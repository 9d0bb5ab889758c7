#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "surface/scale_kernels.h"
#include "surface/surface.h"
#include "tests/support/kernel_mode_guard.h"

namespace {

using test_support::KernelModeGuard;

using NearestOp = void (TKSurface::*)(const uint32_t*, int, int, float, float, float, float);
using FactorOp = void (TKSurface::*)(const uint32_t*, int, int, float, float, float, float, uint32_t);

// A source block with the extra row and pixel the bilinear variants read.
std::vector<uint32_t> Block(int w, int h, uint32_t value) {
  return std::vector<uint32_t>(static_cast<size_t>((h + 1) * w + 1), value);
}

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
  void SetUp() override { guard_.Set(GetParam()); }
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
  EXPECT_EQ(p[1], 99u);      // fu 128: 200 * ((128 * 255) >> 8) >> 8
  EXPECT_EQ(p[2], 198u);     // fu 0: 200 * 254 >> 8
  EXPECT_EQ(p[3], 98u);      // 200 * ((127 * 255) >> 8) >> 8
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

// The packed bilinear loops: the eight-pixel kernel where the processor runs
// it, and the four-pixel SSE2 loop it replaces (the only one elsewhere).
struct PackedPath {
  const char* name;
  bool wide;
};

std::vector<PackedPath> PackedPaths() {
  std::vector<PackedPath> paths = {{"sse2", false}};
  if (tk_scale::WideBilinearAvailable()) paths.push_back({"wide", true});
  return paths;
}

// Restores the wide-kernel switch a test changed.
class PathGuard {
 public:
  ~PathGuard() { tk_scale::SetWideBilinearEnabled(true); }
};

// Draws one variant over the background in the plain mode and on every packed
// path; the destinations must be identical. The source buffer is exactly as
// large as the bilinear variants may read, so a sanitizer build catches any
// read past it.
void ExpectPathsAgree(const Variant& v, const std::vector<uint32_t>& src, int srcW, int srcH,
                      const std::vector<uint32_t>& background, int dstW, int dstH, float cx, float cy, float sx,
                      float sy, uint32_t f, const std::string& what) {
  TKSurface plain(dstW, dstH);
  std::copy(background.begin(), background.end(), plain.Pixels());
  const KernelModeGuard mode(true);
  Call(plain, v, src.data(), srcW, srcH, cx, cy, sx, sy, f);
  mode.Set(false);
  for (const PackedPath& path : PackedPaths()) {
    tk_scale::SetWideBilinearEnabled(path.wide);
    TKSurface packed(dstW, dstH);
    std::copy(background.begin(), background.end(), packed.Pixels());
    Call(packed, v, src.data(), srcW, srcH, cx, cy, sx, sy, f);
    const uint32_t* a = plain.Pixels();
    const uint32_t* b = packed.Pixels();
    const auto where = std::mismatch(a, a + plain.PixelCount(), b);
    ASSERT_EQ(where.first, a + plain.PixelCount())
        << v.name << " [" << path.name << "] " << what << ": pixel " << (where.first - a) % dstW << ","
        << (where.first - a) / dstW << " plain " << std::hex << *where.first << " packed " << *where.second;
  }
  tk_scale::SetWideBilinearEnabled(true);
}

std::vector<uint32_t> RandomWords(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> words(n);
  for (uint32_t& p : words) p = static_cast<uint32_t>(rng());
  return words;
}

TEST(ScaleKernelsTest, PackedMatchesPlainOnRandomData) {
  PathGuard guard;
  std::mt19937 rng(20261218);
  auto real = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int trial = 0; trial < 60; ++trial) {
    const int srcW = 1 + static_cast<int>(rng() % 300);
    const int srcH = 1 + static_cast<int>(rng() % 200);
    // Some destinations are wider than one block of columns of the packed loops.
    const int dstW = 2 + static_cast<int>(rng() % (trial % 5 == 0 ? 2500 : 400));
    const int dstH = 2 + static_cast<int>(rng() % 150);
    const std::vector<uint32_t> src = RandomWords(rng, static_cast<size_t>((srcH + 1) * srcW + 1));
    const std::vector<uint32_t> background = RandomWords(rng, static_cast<size_t>(dstW) * dstH);
    const float sx = real(0.05f, 8.0f) * (trial % 7 == 0 ? static_cast<float>(dstW) / srcW : 1.0f);
    const float sy = real(0.05f, 8.0f);
    const float cx = real(-0.5f, 1.5f) * dstW;
    const float cy = real(-0.5f, 1.5f) * dstH;
    const uint32_t f = static_cast<uint32_t>(rng()) % 256;
    const std::string what = "trial " + std::to_string(trial) + " src " + std::to_string(srcW) + "x" +
                             std::to_string(srcH) + " dst " + std::to_string(dstW) + "x" + std::to_string(dstH);
    for (const Variant& v : kVariants)
      ExpectPathsAgree(v, src, srcW, srcH, background, dstW, dstH, cx, cy, sx, sy, f, what);
  }
}

TEST(ScaleKernelsTest, BilinearPathsAgreeOnEdgeGeometries) {
  // Block widths around the eight-pixel step, scales at which a step's
  // columns just fit one or two loads or just do not, sources too narrow for
  // them, clipping on every side, and a destination wider than one block of
  // columns.
  struct Case {
    const char* what;
    int srcW, srcH, dstW, dstH;
    float cx, cy, sx, sy;
  };
  const Case cases[] = {
      {"2 columns", 2, 3, 9, 5, 4.5f, 2.5f, 1.0f, 1.0f},
      {"7 columns", 7, 3, 9, 5, 4.5f, 2.5f, 1.0f, 1.0f},
      {"8 columns", 8, 3, 9, 5, 4.5f, 2.5f, 1.0f, 1.0f},
      {"9 columns", 9, 3, 13, 5, 6.5f, 2.5f, 1.0f, 1.0f},
      {"17 columns", 17, 4, 21, 6, 10.5f, 3.0f, 1.0f, 1.0f},
      {"tail of 1 after 2 steps", 34, 5, 40, 8, 20.0f, 4.0f, 0.5f, 1.3f},
      {"enlargement 7/6", 60, 9, 72, 12, 36.0f, 6.0f, 7.0f / 6.0f, 1.1f},
      {"enlargement just under 7/6", 60, 9, 72, 12, 36.0f, 6.0f, 1.16f, 1.1f},
      {"1:1", 64, 9, 72, 12, 36.3f, 6.0f, 1.0f, 1.0f},
      {"reduction 1/2", 140, 20, 72, 12, 36.0f, 6.0f, 0.5f, 0.5f},
      {"reduction just under 1/2", 140, 20, 72, 12, 36.0f, 6.0f, 0.49f, 0.5f},
      {"reduction 1/3", 300, 30, 120, 12, 60.0f, 6.0f, 1.0f / 3.0f, 0.3f},
      {"source 3 wide, enlarged", 3, 2, 40, 10, 20.0f, 5.0f, 11.0f, 4.0f},
      {"source 6 wide, enlarged", 6, 2, 40, 10, 20.0f, 5.0f, 6.0f, 4.0f},
      {"source 12 wide, 1:1", 12, 3, 20, 6, 10.0f, 3.0f, 1.0f, 1.0f},
      {"clipped left and top", 64, 32, 50, 20, 5.0f, 3.0f, 1.7f, 1.4f},
      {"clipped right and bottom", 64, 32, 50, 20, 45.0f, 18.0f, 1.7f, 1.4f},
      {"clipped on all sides", 64, 32, 37, 13, 18.0f, 6.0f, 2.3f, 2.1f},
      {"screen stretch", 512, 256, 640, 320, 320.0f, 160.0f, 640.0f / 513.0f, 320.0f / 257.0f},
      {"wider than a block", 400, 8, 1500, 12, 750.0f, 6.0f, 1500.0f / 403.0f, 1.5f},
  };
  PathGuard guard;
  std::mt19937 rng(8);
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = RandomWords(rng, static_cast<size_t>((c.srcH + 1) * c.srcW + 1));
    const std::vector<uint32_t> background = RandomWords(rng, static_cast<size_t>(c.dstW) * c.dstH);
    TKSurface drawn(c.dstW, c.dstH);
    std::copy(background.begin(), background.end(), drawn.Pixels());
    drawn.StretchBilinear(src.data(), c.srcW, c.srcH, c.cx, c.cy, c.sx, c.sy);
    ASSERT_FALSE(std::equal(background.begin(), background.end(), drawn.Pixels())) << c.what << " draws nothing";
    for (const Variant& v : kVariants) {
      if (std::string(v.name).find("Bilinear") == std::string::npos) continue;
      for (const uint32_t f : {0u, 77u, 255u})
        ExpectPathsAgree(v, src, c.srcW, c.srcH, background, c.dstW, c.dstH, c.cx, c.cy, c.sx, c.sy, f, c.what);
    }
  }
}

TEST(ScaleKernelsTest, BilinearPathsAgreeOnExtremeChannels) {
  // All-255 and all-0 neighbours with every fraction pair: the largest
  // weighted sums (the 16-bit limit) and the combines' saturation.
  PathGuard guard;
  const int srcW = 16, srcH = 16;
  std::vector<uint32_t> src(static_cast<size_t>((srcH + 1) * srcW + 1));
  for (size_t i = 0; i < src.size(); ++i) src[i] = ((i / 3 + i / srcW) % 2) ? 0xFFFFFFFFu : (i % 5 ? 0u : 0x00FF00FFu);
  std::vector<uint32_t> background(static_cast<size_t>(253) * 61);
  for (size_t i = 0; i < background.size(); ++i) background[i] = (i % 3) ? 0xFFFFFFFFu : 0x01FE7F80u;
  for (const Variant& v : kVariants) {
    if (std::string(v.name).find("Bilinear") == std::string::npos) continue;
    ExpectPathsAgree(v, src, srcW, srcH, background, 253, 61, 126.5f, 30.5f, 253.0f / 17.0f, 61.0f / 17.0f, 3,
                     "extremes");
  }
}

}  // namespace

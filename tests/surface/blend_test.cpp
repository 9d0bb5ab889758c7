/*
 * Checks the surface blends at two levels. The BothKernels tests call TKSurface methods and
 * compare pixels with hand-worked values or with the one-channel-at-a-time reference formulas,
 * once in each kernel mode. The BlendKernels tests mostly work on whole rows: one ties the plain
 * rows to the reference formulas, another ties the packed rows to the plain ones, so a packed row
 * is held to the formulas through its plain twin. The kernel mode outlives a single test, so a
 * test that moves it holds a KernelModeGuard, which puts the earlier mode back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "surface/blend_kernels.h"
#include "surface/surface.h"
#include "tests/support/kernel_mode_guard.h"

namespace {

// Runs a body once with the packed kernels and once with the plain ones.
class BothKernels : public ::testing::TestWithParam<bool> {
 protected:
  // The guard has already recorded the earlier mode when the fixture was built, so this switch is
  // undone when the fixture is destroyed. The parameter true means plain.
  void SetUp() override { mode_.Set(GetParam()); }
  test_support::KernelModeGuard mode_;
};

// Has to read the flag the same way as SetUp, true for plain, or a failure would be reported under
// the wrong mode.
std::string ModeName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Plain" : "Packed"; }

// Reference formulas, one channel at a time, for factors 0..255.
uint32_t Channels(uint32_t d, uint32_t s, const std::function<uint32_t(uint32_t, uint32_t)>& op) {
  // The results are joined with OR, so op must return 0..255; a larger value would spill into the
  // channel above.
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= op((d >> c) & 0xFF, (s >> c) & 0xFF) << c;
  return out;
}
// Takes a signed value so that a difference below zero can be told from a large sum.
uint32_t Sat(int v) { return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v); }
uint32_t RefAdd(uint32_t d, uint32_t s) {
  return Channels(d, s, [](uint32_t a, uint32_t b) { return Sat(int(a + b)); });
}
uint32_t RefSub(uint32_t d, uint32_t s) {
  // Both channels become signed before the subtraction: 0x10 - 0x20 is -16, which clamps to 0.
  return Channels(d, s, [](uint32_t a, uint32_t b) { return Sat(int(a) - int(b)); });
}
uint32_t RefMix(uint32_t d, uint32_t s, uint32_t f) {
  // The weights add up to 255 but the shift divides by 256, so the result tops out at 254 and
  // needs no clamp. Mixing 255 with 255 gives 255 * 255 >> 8 = 254 whatever the factor.
  return Channels(d, s, [f](uint32_t a, uint32_t b) { return (b * f + a * (255 - f)) >> 8; });
}
uint32_t RefAddScaled(uint32_t d, uint32_t s, uint32_t f) {
  // Only the source is scaled and cut down, so a factor of 0 leaves the destination exact, unlike
  // the mix. At factor 255 a source of 255 adds 254.
  return Channels(d, s, [f](uint32_t a, uint32_t b) { return Sat(int(a + ((b * f) >> 8))); });
}
uint32_t RefSubScaled(uint32_t d, uint32_t s, uint32_t f) {
  return Channels(d, s, [f](uint32_t a, uint32_t b) { return Sat(int(a) - int((b * f) >> 8)); });
}
uint32_t RefAlpha(uint32_t d, uint32_t s) {
  // The source's own alpha weighs all four channels, the alpha channel included: 0x80 over 0x40
  // gives (128 * 128 + 64 * 127) >> 8 = 95.
  const uint32_t alpha = s >> 24;
  return Channels(d, s, [alpha](uint32_t a, uint32_t b) { return (b * alpha + a * (255 - alpha)) >> 8; });
}

// 13 pixels: three packed groups and a tail.
constexpr int kRun = 13;

// A surface one row high with the same value in each pixel, so one expected value serves the whole
// row.
struct Filled {
  TKSurface surface;
  explicit Filled(uint32_t value, int n = kRun) : surface(n, 1) { surface.Fill(value); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, BothKernels, ::testing::Bool(), ModeName);

TEST_P(BothKernels, WholeSurfaceExamples) {
  // Each case is worked out by hand, apart from the reference formulas. In "sub scaled", 0xFF *
  // 128 >> 8 is 0x7F and 0x80 - 0x7F leaves 0x01, while 0x40 * 128 >> 8 is 0x20 and leaves 0x60.
  struct Case {
    const char* name;
    uint32_t d, s;
    std::function<void(TKSurface&, const TKSurface&)> op;
    uint32_t expected;
  } cases[] = {
      {"mix f=0 keeps d*255>>8", 0xFF00FF00u, 0x12345678u, [](TKSurface& d, const TKSurface& s) { d.Mix(s, 0); },
       0xFE00FE00u},
      {"mix f=255 of white over transparent black", 0x00000000u, 0xFFFFFFFFu,
       [](TKSurface& d, const TKSurface& s) { d.Mix(s, 255); }, 0xFEFEFEFEu},
      {"mix f=128", 0x00FF0080u, 0xFF00FF80u, [](TKSurface& d, const TKSurface& s) { d.Mix(s, 128); },
       0x7F7E7F7Fu},  // red: 255 * 127 >> 8 = 126
      {"add saturates per channel", 0x80FF1001u, 0x80012002u, [](TKSurface& d, const TKSurface& s) { d.Add(s); },
       0xFFFF3003u},
      {"sub never wraps", 0x10203040u, 0x20103050u, [](TKSurface& d, const TKSurface& s) { d.Sub(s); }, 0x00100000u},
      {"add scaled f=0 leaves d", 0x11223344u, 0xFFFFFFFFu, [](TKSurface& d, const TKSurface& s) { d.AddScaled(s, 0); },
       0x11223344u},
      {"add scaled f=255", 0x00000001u, 0xFFFFFFFFu, [](TKSurface& d, const TKSurface& s) { d.AddScaled(s, 255); },
       0xFEFEFEFFu},
      {"sub scaled", 0x80808080u, 0xFF40FF00u, [](TKSurface& d, const TKSurface& s) { d.SubScaled(s, 128); },
       0x01600180u},
      {"alpha 0 drops 255 to 254", 0xFFFFFFFFu, 0x00123456u, [](TKSurface& d, const TKSurface& s) { d.AlphaBlend(s); },
       0xFEFEFEFEu},
      {"alpha blends the alpha lane too", 0x40000000u, 0x80FF0000u,
       [](TKSurface& d, const TKSurface& s) { d.AlphaBlend(s); },
       (((0x80 * 0x80 + 0x40 * 0x7F) >> 8) << 24) | 0x7F0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filled d(c.d), s(c.s);
    c.op(d.surface, s.surface);
    // Goes over the whole run, so a wrong pixel in the tail shows as well as one in a packed
    // group.
    for (int i = 0; i < kRun; ++i) ASSERT_EQ(d.surface.pixels[i], c.expected) << std::hex << d.surface.pixels[i];
  }
}

TEST_P(BothKernels, WholeSurfaceCountsComeFromTheSource) {
  // A smaller source blends only its own pixel count.
  Filled d(0x01010101u, 20), s(0x01010101u, 7);
  d.surface.Add(s.surface);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(d.surface.pixels[i], i < 7 ? 0x02020202u : 0x01010101u) << i;
  // A larger source never runs past the destination.
  Filled small(0, 5), big(0x10101010u, 64);
  // Over black, 0x10 at factor 255 becomes 16 * 255 >> 8 = 15, the 0x0F expected below.
  small.surface.Mix(big.surface, 255);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(small.surface.pixels[i], 0x0F0F0F0Fu);
  // A source without pixels changes nothing.
  TKSurface empty;
  d.surface.Sub(empty);
  d.surface.AlphaBlend(empty);
  // Pixel 0 is among the seven that the first Add doubled, so it must still hold that sum.
  EXPECT_EQ(d.surface.pixels[0], 0x02020202u);
}

TEST_P(BothKernels, BlitClipsAgainstEveryEdge) {
  const int W = 512, H = 256;
  std::vector<uint32_t> block(100 * 100);
  // Each pixel carries its own index, so one taken from the wrong row or column cannot pass for
  // the right one.
  for (int i = 0; i < 100 * 100; ++i) block[i] = 0x01000000u + i;
  TKSurface dest(W, H);
  dest.Fill(0xDEADBEEFu);
  // Cuts the block at the left and bottom edges: its columns 10..99 land on 0..89 and its rows
  // 0..55 on 200..255.
  dest.Blit(block.data(), 100, 100, -10, 200);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = x < 90 && y >= 200;
      // Surface pixel (0, 200) takes block[10], the first visible column of row 0; pixels outside
      // the block must keep the fill.
      const uint32_t expected = inside ? block[(y - 200) * 100 + x + 10] : 0xDEADBEEFu;
      ASSERT_EQ(dest.pixels[y * W + x], expected) << x << "," << y;
    }

  // Placements that show nothing.
  const int outside[][2] = {{W, 0},       {0, H},       {-100, 0},    {0, -100},
                            {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, 0}, {-2000000000, -2000000000}};
  // The block has no zero pixel, so one copied onto black shows. The placements include INT_MAX,
  // where position plus block size no longer fits an int.
  dest.Fill(0);
  for (const auto& p : outside) {
    dest.Blit(block.data(), 100, 100, p[0], p[1]);
    dest.BlitAdd(block.data(), 100, 100, p[0], p[1]);
    dest.BlitMix(block.data(), 100, 100, p[0], p[1], 200);
  }
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(dest.pixels[i], 0u) << i;
  // Empty blocks and null sources show nothing either.
  dest.Blit(block.data(), 0, 100, 0, 0);
  dest.Blit(block.data(), 100, 0, 0, 0);
  dest.Blit(nullptr, 100, 100, 0, 0);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(dest.pixels[i], 0u) << i;
}

TEST_P(BothKernels, ClippedBlitsApplyTheirFormulas) {
  // A 7 x 5 block placed over the bottom-right corner of a 9 x 6 surface and
  // over its top-left corner; every blit against the reference formulas.
  std::mt19937 random(7);
  std::vector<uint32_t> block(7 * 5), start(9 * 6);
  for (auto& p : block) p = random();
  for (auto& p : start) p = random();
  const uint32_t f = 0xB3;
  // Pairs a blit with the formula for one pixel, taken as (destination, source); the plain copy
  // ignores the destination.
  struct Op {
    const char* name;
    std::function<void(TKSurface&, int, int)> blit;
    std::function<uint32_t(uint32_t, uint32_t)> reference;
  } ops[] = {
      {"Blit", [&](TKSurface& t, int x, int y) { t.Blit(block.data(), 7, 5, x, y); },
       [](uint32_t, uint32_t s) { return s; }},
      {"BlitAdd", [&](TKSurface& t, int x, int y) { t.BlitAdd(block.data(), 7, 5, x, y); }, RefAdd},
      {"BlitSub", [&](TKSurface& t, int x, int y) { t.BlitSub(block.data(), 7, 5, x, y); }, RefSub},
      {"BlitMix", [&](TKSurface& t, int x, int y) { t.BlitMix(block.data(), 7, 5, x, y, f); },
       [f](uint32_t d, uint32_t s) { return RefMix(d, s, f); }},
      {"BlitAddScaled", [&](TKSurface& t, int x, int y) { t.BlitAddScaled(block.data(), 7, 5, x, y, f); },
       [f](uint32_t d, uint32_t s) { return RefAddScaled(d, s, f); }},
      {"BlitSubScaled", [&](TKSurface& t, int x, int y) { t.BlitSubScaled(block.data(), 7, 5, x, y, f); },
       [f](uint32_t d, uint32_t s) { return RefSubScaled(d, s, f); }},
      {"BlitAlpha", [&](TKSurface& t, int x, int y) { t.BlitAlpha(block.data(), 7, 5, x, y); }, RefAlpha},
  };
  for (const Op& op : ops) {
    // At 4,3 the block's first 5 columns and 3 rows are visible; at -3,-2 its last 4 columns and 3
    // rows are.
    for (const auto& at : {std::pair{4, 3}, std::pair{-3, -2}}) {
      SCOPED_TRACE(std::string(op.name) + " at " + std::to_string(at.first) + "," + std::to_string(at.second));
      TKSurface dest(9, 6);
      // Every blit starts from the same picture, so the expected values can be worked out from
      // start and do not depend on the op before.
      std::memcpy(dest.pixels, start.data(), start.size() * 4);
      op.blit(dest, at.first, at.second);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
          // Maps a surface pixel back into the block: with the block at -3,-2, surface (0, 0) is
          // block (3, 2), index 2 * 7 + 3 = 17.
          const int bx = x - at.first, by = y - at.second;
          const uint32_t d = start[y * 9 + x];
          const uint32_t expected = bx >= 0 && bx < 7 && by >= 0 && by < 5 ? op.reference(d, block[by * 7 + bx]) : d;
          ASSERT_EQ(dest.pixels[y * 9 + x], expected) << x << "," << y;
        }
    }
  }
}

TEST(BlendKernels, PackedAndPlainAgreeOnRandomData) {
  using namespace tk_blend;
  std::vector<std::pair<const char*, RowKernels>> packed = {{"sse2", Sse2Kernels()}};
  // The AVX2 rows can only run on a processor that has the instructions; elsewhere the SSE2 rows
  // are still compared.
  if (HasAvx2()) packed.push_back({"avx2", Avx2Kernels()});
  const RowKernels plain = PlainKernels();
  // A pointer to member picks the same entry from both tables, so one loop covers each row
  // operation.
  struct Row {
    const char* name;
    RowOp RowKernels::*op;
  } rows[] = {
      {"add", &RowKernels::add}, {"sub", &RowKernels::sub}, {"alpha", &RowKernels::alpha}, {"copy", &RowKernels::copy}};
  struct FactorRow {
    const char* name;
    RowFactorOp RowKernels::*op;
  } factorRows[] = {
      {"mix", &RowKernels::mix}, {"addScaled", &RowKernels::addScaled}, {"subScaled", &RowKernels::subScaled}};
  // Factors in range, at its ends, and beyond it (only the low 16 bits count).
  const uint32_t factors[] = {0, 1, 127, 128, 254, 255, 256, 300, 0xFFFF, 0x12345, 0xFFFFFFFF};
  for (const auto& [kind, kernels] : packed) {
    std::mt19937 random(20240601);
    // Gathers the plain results. It would stay 0 if every one of them were zero, and then the
    // matching rows would prove little.
    uint64_t checksum = 0;
    // An empty row, lengths on and around whole groups of four and eight, and two long rows, one
    // of them with a tail.
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 13, 17, 1021, 4096}) {
      std::vector<uint32_t> s(n), d(n);
      for (int round = 0; round < 4; ++round) {
        for (auto& p : s) p = random();
        for (auto& p : d) p = random();
        // Some pixels at the channel extremes.
        for (int i = 0; i < n; i += 5) s[i] = (random() & 1) ? 0xFFFFFFFFu : 0;
        for (const Row& r : rows) {
          // The rows write in place, so each side gets its own copy and d stays the common start
          // for the next operation.
          auto a = d, b = d;
          (plain.*r.op)(a.data(), s.data(), n);
          (kernels.*r.op)(b.data(), s.data(), n);
          ASSERT_EQ(a, b) << kind << " " << r.name << " n=" << n;
          for (uint32_t p : a) checksum = checksum * 31 + p;
        }
        for (const FactorRow& r : factorRows)
          for (uint32_t f : factors) {
            auto a = d, b = d;
            (plain.*r.op)(a.data(), s.data(), n, f);
            (kernels.*r.op)(b.data(), s.data(), n, f);
            ASSERT_EQ(a, b) << kind << " " << r.name << " n=" << n << " f=" << f;
            for (uint32_t p : a) checksum = checksum * 31 + p;
          }
        // Fill, words of four equal bytes and any other, short of the row's
        // end so a store past the count shows.
        for (uint32_t value : {0u, 0xFFFFFFFFu, 0x5A5A5A5Au, s.empty() ? 1u : s[0], 0x00FFFFFFu}) {
          // For n = 13 the fill covers 13 - 4 = 9 pixels, and the last 4 must keep their values
          // from d. Below n = 3 nothing is held back.
          auto a = d, b = d;
          plain.fill(a.data(), n - n / 3, value);
          kernels.fill(b.data(), n - n / 3, value);
          ASSERT_EQ(a, b) << kind << " fill n=" << n << " value=" << value;
        }
      }
    }
    EXPECT_NE(checksum, 0u);
  }
}

TEST(BlendKernels, PlainTwinsFollowTheReferenceFormulas) {
  using namespace tk_blend;
  std::mt19937 random(99);
  const int n = 257;
  std::vector<uint32_t> s(n), d(n);
  for (auto& p : s) p = random();
  for (auto& p : d) p = random();
  // Stays within 0..255, since the reference mix computes 255 - f, which would wrap for a larger
  // factor.
  for (uint32_t f : {0u, 1u, 77u, 255u}) {
    // Copies, because the rows overwrite their destination and the formulas below still need the
    // untouched d.
    auto mix = d, add = d, sub = d;
    MixRowPlain(mix.data(), s.data(), n, f);
    AddScaledRowPlain(add.data(), s.data(), n, f);
    SubScaledRowPlain(sub.data(), s.data(), n, f);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(mix[i], RefMix(d[i], s[i], f));
      ASSERT_EQ(add[i], RefAddScaled(d[i], s[i], f));
      ASSERT_EQ(sub[i], RefSubScaled(d[i], s[i], f));
    }
  }
  auto alpha = d, add = d, sub = d;
  AlphaRowPlain(alpha.data(), s.data(), n);
  AddRowPlain(add.data(), s.data(), n);
  SubRowPlain(sub.data(), s.data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(alpha[i], RefAlpha(d[i], s[i]));
    ASSERT_EQ(add[i], RefAdd(d[i], s[i]));
    ASSERT_EQ(sub[i], RefSub(d[i], s[i]));
  }
}

// A surface blitted onto itself gives the same picture in every kernel mode.
TEST(BlendKernels, OverlappingBlitsAgreeAcrossModes) {
  // Only records the mode here; the loop switches it, and the guard restores it even if the test
  // leaves early.
  const test_support::KernelModeGuard mode;
  const int offsets[][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {3, 2}, {-2, -3}};
  for (const auto& o : offsets) {
    std::vector<uint32_t> results[2];
    for (int plain = 0; plain < 2; ++plain) {
      mode.Set(plain == 1);
      TKSurface s(16, 8);
      // The largest product, 128 * 0x01020304, still fits 32 bits, so all the pixels differ and a
      // shifted one shows.
      for (int i = 0; i < 16 * 8; ++i) s.pixels[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
      // Source and destination are the same memory, so the result depends on the order in which
      // rows and pixels are copied: a row moved down by one may be overwritten before it is read.
      s.Blit(s.pixels, 16, 8, o[0], o[1]);
      results[plain].assign(s.pixels, s.pixels + 16 * 8);
    }
    // Index 0 holds the packed picture and index 1 the plain one. They are compared only with each
    // other, not with a fixed picture.
    EXPECT_EQ(results[0], results[1]) << o[0] << "," << o[1];
  }
}

namespace {

// The table is chosen once; moving the kernel switch chooses it again, so
// the comparisons above really run both kinds of rows.
TEST(BlendKernels, TableFollowsTheKernelSwitch) {
  using namespace tk_blend;
  // Switches to the plain rows at once, and still remembers the mode from before.
  const test_support::KernelModeGuard mode(true);
  // The entries are function pointers, so equality shows which kind of row is in force without
  // running one.
  EXPECT_EQ(Kernels().mix, PlainKernels().mix);
  EXPECT_EQ(Kernels().copy, PlainKernels().copy);
  mode.Set(false);
  // With the switch off, the table is expected to hold the AVX2 rows where the processor has them
  // and the SSE2 rows otherwise.
  const RowKernels packed = HasAvx2() ? Avx2Kernels() : Sse2Kernels();
  EXPECT_EQ(Kernels().mix, packed.mix);
  EXPECT_EQ(Kernels().alpha, packed.alpha);
}

}  // namespace

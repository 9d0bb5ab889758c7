// Span functions called directly: texture wrapping, the bilinear
// neighbours, the perspective runs, bump lighting, decal bounds, and the
// blend arithmetic on its own.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/kernel_mode.h"
#include "render/raster.h"
#include "tests/render/render_test_util.h"

namespace {

using namespace raster;

// A span block over row 0 of the device, depth words as given.
SpanBlock Block(CRenderDevice& d, int count, uint32_t z = 0x10000000u, int32_t dz = 0) {
  SpanBlock b{};
  b.frame = d.frame().pixels;
  b.depth = d.depth();
  b.count = count;
  b.z = z;
  b.dz = dz;
  return b;
}

// A texture whose pixel (x, y) is y * 256 + x, so a sample names its texel.
struct Numbered {
  CTexture t;
  Numbered(int w, int h) : t(w, h) {
    for (int i = 0; i < w * h; ++i) t.pixels[i] = static_cast<uint32_t>(i);
    t.BuildGuardRow();
  }
};

TEST(Spans, PointSamplesWrap) {
  auto d = rendertest::MakeDevice(64, 16);
  Numbered tex(8, 4);
  d->setTexture(&tex.t);
  const SpanFn span = AffineSpan(kOpaque, DepthBuffer::kIgnored, Sampling::kPoint);
  const struct {
    int32_t u, v;
    uint32_t texel;
  } cases[] = {
      {0, 0, 0},
      {1 << 24, 0, 0},  // one period on: column 0 again
      {-1, 0, 7},       // just below 0: the last column
      {3 << 21, 0, 3},  // 8.24: column = u >> (24 - 3)
      {0, -1, 3 * 8},   // the last row
      {(1 << 24) + (5 << 21), (2 << 22) + (3 << 24), 2 * 8 + 5},
  };
  for (const auto& c : cases) {
    SpanBlock b = Block(*d, 1);
    b.value[0] = c.u;
    b.value[1] = c.v;
    span(*d, &b, 1);
    EXPECT_EQ(d->frame().pixels[0], c.texel) << c.u << "," << c.v;
  }
}

TEST(Spans, BilinearNeighboursAreNotWrapped) {
  auto d = rendertest::MakeDevice(64, 16);
  CTexture t(4, 4);
  for (int i = 0; i < 16; ++i) t.pixels[i] = 0x01010101u * static_cast<uint32_t>(i * 16);
  t.BuildGuardRow();
  d->setTexture(&t);
  const SpanFn filtered = AffineSpan(kOpaque, DepthBuffer::kTested, Sampling::kBilinear);
  auto sample = [&](int32_t u, int32_t v) {
    d->clearDepth();
    SpanBlock b = Block(*d, 1);
    b.value[0] = u;
    b.value[1] = v;
    filtered(*d, &b, 1);
    return d->frame().pixels[0];
  };
  auto lane = [](uint32_t p) { return p & 0xFF; };
  auto weighted = [](uint32_t a, uint32_t b, uint32_t c, uint32_t e, uint32_t fu, uint32_t fv) {
    return (((255 - fu) * (255 - fv) >> 8) * a + ((255 - fu) * fv >> 8) * c + (fu * (255 - fv) >> 8) * b +
            (fu * fv >> 8) * e) >>
           8;
  };
  // Last column, half-way to the right: mixes with the first pixel of the
  // next row (column + 1 is the next word).
  const int32_t lastColumn = (3 << 22) + (128 << 14);
  EXPECT_EQ(lane(sample(lastColumn, 0)), weighted(3 * 16, 4 * 16, 7 * 16, 8 * 16, 128, 0));
  // Last row, half-way down: the guard row repeats the last row.
  const int32_t lastRow = (3 << 22) + (128 << 14);
  EXPECT_EQ(lane(sample(1 << 22, lastRow)), weighted(13 * 16, 14 * 16, 13 * 16, 14 * 16, 0, 128));
  // The very last pixel: its right neighbour is the guard row's first word,
  // the one below right the extra word after the guard row.
  EXPECT_EQ(lane(sample(lastColumn, lastRow)), weighted(15 * 16, 12 * 16, 15 * 16, 15 * 16, 128, 128));
}

// Texel value = column: the written pixels give the u of every pixel.
TEST(Spans, PerspectiveRunsOf16AndTheLastRun) {
  auto d = rendertest::MakeDevice(64, 16);
  CTexture t(256, 1);
  for (int i = 0; i < 256; ++i) t.pixels[i] = static_cast<uint32_t>(i);
  t.BuildGuardRow();
  d->setTexture(&t);
  const SpanFn span = PerspectiveIntSpan(Sampling::kPoint);
  // u/z and z chosen so that the exact u at 16 pixels is 200.5 texels and
  // the run steps differ between >> 4 and / k.
  const uint32_t Z0 = 0x20000000u;
  const int32_t dZ = 0x00400000;
  const int32_t A0 = 0x00100000, dA = 0x00210000;
  auto divide = [](int64_t a, uint32_t z) { return static_cast<int32_t>((a * 65536) / static_cast<int32_t>(z)); };
  for (int count : {16, 17}) {
    d->clear(0xFFFFFFFFu);
    d->clearDepth();
    SpanBlock b = Block(*d, count, Z0, dZ);
    b.value[0] = A0;
    b.step[0] = dA;
    b.value[1] = 0;
    b.step[1] = 0;
    span(*d, &b, 1);
    const int32_t u0 = divide(A0, Z0);
    const int32_t u16 = divide(A0 + 16 * static_cast<int64_t>(dA), Z0 + 16u * static_cast<uint32_t>(dZ));
    std::vector<uint32_t> want;
    if (count == 16) {
      // One run, the last-run form: steps (u16 - u0) / 16.
      const int32_t du = (u16 - u0) / 16;
      for (int i = 0; i < 16; ++i) want.push_back(static_cast<uint32_t>((u0 + i * du) >> 8) & 0xFF);
    } else {
      const int32_t du = (u16 - u0) >> 4;
      for (int i = 0; i < 16; ++i) want.push_back(static_cast<uint32_t>((u0 + i * du) >> 8) & 0xFF);
      want.push_back(static_cast<uint32_t>(u16 >> 8) & 0xFF);  // then a run of 1 from u16
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(d->frame().pixels[i], want[static_cast<size_t>(i)]) << count << " @" << i;
    EXPECT_EQ(d->frame().pixels[count], 0xFFFFFFFFu);
    // Depth written per pixel, stepping by dZ.
    EXPECT_EQ(d->depth()[count - 1], Z0 + static_cast<uint32_t>(count - 1) * static_cast<uint32_t>(dZ));
  }
}

TEST(Spans, FlatBumpLightsWithTheSpotAlone) {
  auto d = rendertest::MakeDevice(64, 16);
  CTexture t(8, 8);
  t.Fill(0x00C08040u);
  t.BuildGuardRow();
  CBumpTexture bump;
  bump.Create(8, 8);
  bump.Fill(0x00777777u);
  bump.MakePowerOfTwo();
  bump.BuildGuardRow();
  bump.BuildDeltaTable();
  for (const BumpDelta& e : bump.deltas) ASSERT_TRUE(e.dc == 0 && e.dr == 0);
  d->setTexture(&t);
  d->setBumpTexture(&bump);
  for (Sampling sampling : {Sampling::kPoint, Sampling::kBilinear}) {
    const bool filter = sampling == Sampling::kBilinear;
    const SpanFn span = BumpSpan(kOpaque, sampling);
    const struct {
      int32_t eu, ev;
    } at[] = {{128 << 16, 128 << 16}, {(128 + 60) << 16, 128 << 16}, {10 << 16, 200 << 16}};
    for (const auto& e : at) {
      d->clearDepth();
      SpanBlock b = Block(*d, 1);
      b.value[2] = e.eu;
      b.value[3] = e.ev;
      span(*d, &b, 1);
      uint32_t L = d->lightSpot[static_cast<size_t>(((e.ev >> 16) & 0xFF) * 256 + ((e.eu >> 16) & 0xFF))];
      uint32_t texel = 0x00C08040u;
      if (filter) {
        // A uniform texture filters to (254 * lane) >> 8 with fu = fv = 0.
        texel = (((0xC0u * 254) >> 8) << 16) | (((0x80u * 254) >> 8) << 8) | ((0x40u * 254) >> 8);
      } else {
        L += L >> 2;
      }
      uint32_t want = 0;
      for (int k = 0; k < 24; k += 8) want |= std::min(255u, (((texel >> k) & 0xFF) * L) >> 8) << k;
      EXPECT_EQ(d->frame().pixels[0], want) << filter << " " << (e.eu >> 16) << "," << (e.ev >> 16);
    }
  }
}

TEST(Spans, DecalLeavesPixelsOutsideTheImage) {
  auto d = rendertest::MakeDevice(64, 16);
  CTexture t(4, 4);
  t.Fill(0x00101010u);
  t.BuildGuardRow();
  d->setTexture(&t);
  const SpanFn decal = DecalSpan();
  const struct {
    int32_t u, v;
    bool drawn;
  } cases[] = {
      {0, 1 << 23, false},  {1 << 24, 1 << 23, false}, {1 << 23, 0, false},       {1 << 23, 1 << 24, false},
      {-5, 1 << 23, false}, {1, 1 << 23, true},        {0xFFFFFF, 1 << 23, true},
  };
  for (const auto& c : cases) {
    d->clear(0x80808080u);
    d->clearDepth();
    SpanBlock b = Block(*d, 1);
    b.value[0] = c.u;
    b.value[1] = c.v;
    decal(*d, &b, 1);
    EXPECT_EQ(d->frame().pixels[0] != 0x80808080u, c.drawn) << c.u << "," << c.v;
    EXPECT_EQ(d->depth()[0], 0u);  // never written
  }
}

TEST(Spans, BlendArithmeticBothKernels) {
  const struct {
    int op;
    uint32_t s, d, opacity, want;
  } cases[] = {
      {kHalf, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0x00FEFEFEu},     {kHalfAlpha, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFEFEFEFEu},
      {kMix, 0xFFFFFFFFu, 0x12345678u, 255, 0xFEFEFEFEu},  // (s * 255) >> 8 whatever d
      {kMix, 0x80FF4000u, 0x00000000u, 128, 0x407F2000u},    {kAdd, 0xF0100000u, 0x20F00001u, 0, 0xFFFF0001u},
      {kSub, 0x10203040u, 0x08304010u, 0, 0x00101000u},      {kAddScaled, 0xFF808080u, 0xF0000010u, 128, 0xFF404050u},
      {kAlphaMix, 0x40FFFFFFu, 0x00000000u, 0, 0x103F3F3Fu},
  };
  for (const auto& c : cases) {
    uint32_t plain = 0, packed = 0;
    switch (c.op) {
      case kHalf:
        plain = Blend<kHalf, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kHalf, Packed>(c.s, c.d, c.opacity);
        break;
      case kHalfAlpha:
        plain = Blend<kHalfAlpha, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kHalfAlpha, Packed>(c.s, c.d, c.opacity);
        break;
      case kMix:
        plain = Blend<kMix, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kMix, Packed>(c.s, c.d, c.opacity);
        break;
      case kAdd:
        plain = Blend<kAdd, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kAdd, Packed>(c.s, c.d, c.opacity);
        break;
      case kSub:
        plain = Blend<kSub, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kSub, Packed>(c.s, c.d, c.opacity);
        break;
      case kAddScaled:
        plain = Blend<kAddScaled, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kAddScaled, Packed>(c.s, c.d, c.opacity);
        break;
      case kAlphaMix:
        plain = Blend<kAlphaMix, Plain>(c.s, c.d, c.opacity);
        packed = Blend<kAlphaMix, Packed>(c.s, c.d, c.opacity);
        break;
    }
    EXPECT_EQ(plain, c.want) << c.op;
    EXPECT_EQ(packed, c.want) << c.op;
  }
}

}  // namespace

namespace {

// The slope and perspective divisions go through doubles: they must equal
// integer division truncating towards zero, near multiples included.
TEST(Spans, DivisionsMatchIntegerDivision) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 200000; ++i) {
    int64_t b = static_cast<int64_t>(rng() % 0x7FFFFFFFu) + 1;
    if (i % 3 == 0) b = static_cast<int64_t>(rng() % 70000) + 1;  // dy-sized divisors
    if (rng() & 1) b = -b;
    int64_t a = static_cast<int64_t>(rng() % (int64_t{1} << 47));
    if (i % 4 == 0) a = (a / (b < 0 ? -b : b)) * b + static_cast<int64_t>(rng() % 3) - 1;  // near multiples
    if (rng() & 1) a = -a;
    ASSERT_EQ(raster::DivTrunc(a, b), a / b) << a << " / " << b;
  }
}

}  // namespace

namespace {

// The two-pixel filter against two single plain samples, over every pair of
// fractions (the largest weights included) and different texels and
// fractions on the two sides, so swapped pixels or weights show.
TEST(Spans, PairedBilinearMatchesSingleSamples) {
  std::mt19937 rng(31);
  constexpr uint32_t kWidth = 8;
  std::vector<uint32_t> block(kWidth * 3);
  for (uint32_t& w : block) w = static_cast<uint32_t>(rng());
  for (uint32_t fu = 0; fu < 256; ++fu) {
    for (uint32_t fv = 0; fv < 256; ++fv) {
      const uint32_t i0 = rng() % (2 * kWidth - 1), i1 = rng() % (2 * kWidth - 1);
      const uint32_t fu1 = 255 - fv, fv1 = (fu * 7 + 3) & 0xFF;
      const uint32_t want0 = Bilinear<Plain>(block.data(), i0, kWidth, fu, fv);
      const uint32_t want1 = Bilinear<Plain>(block.data(), i1, kWidth, fu1, fv1);
      uint32_t plain[2], packed[2];
      Bilinear2<Plain>(block.data(), kWidth, i0, fu, fv, i1, fu1, fv1, plain);
      Bilinear2<Packed>(block.data(), kWidth, i0, fu, fv, i1, fu1, fv1, packed);
      ASSERT_EQ(Bilinear<Packed>(block.data(), i0, kWidth, fu, fv), want0) << fu << "," << fv;
      ASSERT_EQ(plain[0], want0) << fu << "," << fv;
      ASSERT_EQ(plain[1], want1) << fu << "," << fv;
      ASSERT_EQ(packed[0], want0) << fu << "," << fv;
      ASSERT_EQ(packed[1], want1) << fu << "," << fv;
    }
    // Fresh texels now and then, the extreme words among them.
    if (fu % 64 == 0)
      for (uint32_t& w : block) w = rng() % 4 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
  }
}

// The four-pixel filter likewise: each of the four places gets its own
// texel and fractions, every fraction pair shows up in every place.
TEST(Spans, FourBilinearSamplesMatchSingleSamples) {
  std::mt19937 rng(37);
  constexpr uint32_t kWidth = 8;
  std::vector<uint32_t> block(kWidth * 3);
  for (uint32_t& w : block) w = rng() % 4 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
  for (uint32_t fu = 0; fu < 256; ++fu) {
    for (uint32_t fv = 0; fv < 256; ++fv) {
      uint32_t index[4], fus[4], fvs[4], want[4];
      for (int k = 0; k < 4; ++k) {
        index[k] = rng() % (2 * kWidth - 1);
        fus[k] = (fu + 85u * static_cast<uint32_t>(k)) & 0xFF;
        fvs[k] = (fv * static_cast<uint32_t>(2 * k + 1) + static_cast<uint32_t>(k)) & 0xFF;
        want[k] = Bilinear<Plain>(block.data(), index[k], kWidth, fus[k], fvs[k]);
      }
      uint32_t plain[4], packed[4];
      Bilinear4<Plain>(block.data(), kWidth, index, fus, fvs, plain);
      Bilinear4<Packed>(block.data(), kWidth, index, fus, fvs, packed);
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(plain[k], want[k]) << k << ": " << fus[k] << "," << fvs[k];
        ASSERT_EQ(packed[k], want[k]) << k << ": " << fus[k] << "," << fvs[k];
      }
    }
    if (fu % 64 == 0)
      for (uint32_t& w : block) w = rng() % 4 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
  }
}

}  // namespace

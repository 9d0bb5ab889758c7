// The packed rows of bilinear samples against the plain ones: random
// textures of several power-of-two sizes, random lines that start inside,
// outside and across the edges, and row lengths around the eight pixels the
// widest rows take per step.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/cpu_features.h"
#include "surface/bilinear_rows.h"

namespace {

struct Texture {
  int widthBits, heightBits;
  std::vector<uint32_t> pixels;  // with the guard row and the extra word the samples read

  Texture(int wBits, int hBits, uint32_t seed) : widthBits(wBits), heightBits(hBits) {
    std::mt19937 random(seed);
    pixels.resize((static_cast<size_t>(1) << wBits) * ((static_cast<size_t>(1) << hBits) + 1) + 1);
    for (uint32_t& p : pixels) p = random();
  }
  bilinear::TexelMap Map() const {
    bilinear::TexelMap m;
    m.tex = pixels.data();
    m.pitch = static_cast<size_t>(1) << widthBits;
    m.ushift = 24 - widthBits;
    m.vshift = 24 - heightBits;
    m.fushift = 16 - widthBits;
    m.fvshift = 16 - heightBits;
    m.umask = (1u << widthBits) - 1;
    m.vmask = (1u << heightBits) - 1;
    return m;
  }
};

// Starts anywhere in the 32-bit range or near the texture, with short steps
// (neighbouring texels, some lines crossing an edge) and long ones.
bilinear::Line RandomLine(std::mt19937& random) {
  auto near = [&random]() { return static_cast<uint32_t>(static_cast<int32_t>(random() % (1u << 25)) - (1 << 23)); };
  auto step = [&random]() {
    return random() % 3 == 0 ? static_cast<uint32_t>(random())
                             : static_cast<uint32_t>(static_cast<int32_t>(random() % 200000) - 100000);
  };
  const bool far = random() % 5 == 0;
  return {far ? static_cast<uint32_t>(random()) : near(), far ? static_cast<uint32_t>(random()) : near(), step(),
          step()};
}

void ExpectSameRows(const bilinear::RowKernels& packed, const char* name) {
  const bilinear::RowKernels plain = bilinear::PlainRows();
  std::mt19937 random(77);
  const int sizes[][2] = {{8, 7}, {0, 0}, {1, 3}, {5, 0}, {16, 1}, {9, 9}};
  uint32_t seed = 1;
  for (const auto& size : sizes) {
    const Texture texture(size[0], size[1], seed++);
    const bilinear::TexelMap map = texture.Map();
    for (int trial = 0; trial < 300; ++trial) {
      // One to four rows of a block a pixel wider than the rows (the extra
      // column must stay untouched).
      const int n = 1 + trial % 37, count = 1 + trial % 4;
      const ptrdiff_t pitch = n + 1;
      bilinear::Line lines[4];
      for (int r = 0; r < count; ++r) lines[r] = RandomLine(random);
      for (bool tiled : {false, true}) {
        std::vector<uint32_t> expected(static_cast<size_t>(pitch * count), 0xDEADBEEFu), actual = expected;
        (tiled ? plain.tiled : plain.blackOutside)(map, expected.data(), pitch, n, lines, count);
        (tiled ? packed.tiled : packed.blackOutside)(map, actual.data(), pitch, n, lines, count);
        ASSERT_EQ(actual, expected) << name << (tiled ? " tiled" : " black outside") << ", texture bits " << size[0]
                                    << " x " << size[1] << ", " << count << " rows of " << n
                                    << " pixels, the first from " << lines[0].u << ", " << lines[0].v << " by "
                                    << lines[0].su << ", " << lines[0].sv;
      }
    }
  }
}

}  // namespace

TEST(BilinearRows, Sse2MatchesThePlainRows) { ExpectSameRows(bilinear::Sse2Rows(), "SSE2"); }

TEST(BilinearRows, Avx2MatchesThePlainRows) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  ExpectSameRows(bilinear::Avx2Rows(), "AVX2");
}

TEST(BilinearRows, BlackOutsideRowsAreBlackOffTheTextureAndSampleOnIt) {
  // A line that runs from left of the texture across it: the plain row's
  // zeros and samples both appear, so the comparisons above see both kinds.
  const Texture texture(4, 4, 9);
  const bilinear::TexelMap map = texture.Map();
  std::vector<uint32_t> out(16, 1u);
  const uint32_t start = static_cast<uint32_t>(-(4 << 20)), step = 1u << 20;  // a pixel per step
  const bilinear::Line line = {start, 1u << 20, step, 0};
  bilinear::PlainRows().blackOutside(map, out.data(), 16, 16, &line, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0u) << i;
  // Whole-pixel positions on the texture have zero fractions: weight 254 on the texel.
  const uint32_t texel = texture.pixels[16 + 0];
  uint32_t expected = 0;
  for (int c = 0; c < 32; c += 8) expected |= ((((texel >> c) & 0xFFu) * 254u) >> 8) << c;
  EXPECT_EQ(out[4], expected);
}

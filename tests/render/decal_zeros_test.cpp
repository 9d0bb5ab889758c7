// The projected decal's dropping of triangles that can only sample zero
// texels: the tiles' answers, the set-up's reach against the runs it really
// makes, and whole frames drawn with and without the tiles.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/nonzero_tiles.h"
#include "render/raster.h"
#include "render/raster_setup.h"
#include "render/setup_reach.h"
#include "tests/render/render_test_util.h"

namespace {

using rendertest::kSub;

constexpr int kImageSize = 64;

size_t WordAt(int x, int y) { return static_cast<size_t>(y) * kImageSize + static_cast<size_t>(x); }

// --- the tiles ------------------------------------------------------------------------

TEST(NonZeroTiles, ASampleSeesTheWordsItsFilterReads) {
  // One non-zero word; the sample bases that read it (itself, left, above,
  // above-left, and through the last column to the next row's first word)
  // must report it, bases far away must not.
  struct Case {
    const char* name;
    int wordX, wordY;  // wordY == kImageSize: the guard row; kImageSize + 1: the extra word
    std::vector<std::pair<int, int>> reading, far;
  };
  const std::vector<Case> cases = {
      {"inside", 20, 10, {{20, 10}, {19, 10}, {20, 9}, {19, 9}}, {{40, 40}, {0, 0}, {63, 63}}},
      {"first column, read from the last", 0, 5, {{63, 4}, {63, 3}, {0, 5}}, {{30, 30}, {32, 5}}},
      {"guard row", 10, kImageSize, {{10, 63}, {9, 63}}, {{10, 0}, {10, 30}}},
      {"extra word", 0, kImageSize + 1, {{63, 63}}, {{0, 0}, {30, 30}, {10, 63}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTexture image(kImageSize, kImageSize);
    image.pixels[WordAt(c.wordX, c.wordY)] = 0x01000000u;  // alpha alone counts too
    NonZeroTiles tiles;
    tiles.build(image);
    ASSERT_TRUE(tiles.describes(image));
    EXPECT_FALSE(tiles.allZero());
    for (const auto& [x, y] : c.reading) EXPECT_TRUE(tiles.mayReadNonZero(x, x, y, y)) << x << "," << y;
    for (const auto& [x, y] : c.far) EXPECT_FALSE(tiles.mayReadNonZero(x, x, y, y)) << x << "," << y;
    EXPECT_TRUE(tiles.mayReadNonZero(0, kImageSize - 1, 0, kImageSize - 1));
  }
}

TEST(NonZeroTiles, ZerosAndUnknownImages) {
  CTexture image(kImageSize, kImageSize);
  NonZeroTiles tiles;
  tiles.build(image);
  EXPECT_TRUE(tiles.allZero());
  EXPECT_FALSE(tiles.mayReadNonZero(0, kImageSize - 1, 0, kImageSize - 1));
  // Rebuilt after a change, it sees the change.
  image.pixels[WordAt(30, 30)] = 5;
  tiles.build(image);
  EXPECT_TRUE(tiles.mayReadNonZero(30, 30, 30, 30));
  // Another texture, or one whose block lost its guard row, is not described.
  CTexture other(kImageSize, kImageSize);
  EXPECT_FALSE(tiles.describes(other));
  CTexture bare;
  bare.Create(kImageSize, kImageSize);
  bare.MakePowerOfTwo();
  tiles.build(bare);
  EXPECT_FALSE(tiles.describes(bare));
}

// --- the set-up's reach ---------------------------------------------------------------

// Every pixel of every run the set-up makes, value k: in reach modulo 2^32.
bool InReach(int32_t value, const raster::ValueRange& range) {
  const uint64_t offset = static_cast<uint32_t>(value - static_cast<uint32_t>(range.low));
  return static_cast<int64_t>(offset) <= range.high - range.low;
}

raster::FixedVertex RandomVertex(std::mt19937& rng, int kind) {
  std::uniform_int_distribution<int32_t> x(-30000, 512 * 65536 + 30000), y(-30000, 256 * 65536 + 30000);
  std::uniform_int_distribution<int32_t> uv(-(1 << 25), 3 << 24), any(INT32_MIN, INT32_MAX);
  raster::FixedVertex v{};
  v.x = x(rng);
  v.y = y(rng);
  v.v[0] = any(rng);
  v.v[1] = kind == 3 ? any(rng) : uv(rng);
  v.v[2] = kind == 3 ? any(rng) : uv(rng);
  return v;
}

// Small triangles, slivers (a vertex a few units off the opposite edge),
// near-flat edges one row high, and values over the whole 32 bits.
std::vector<raster::FixedVertex> RandomTriangle(std::mt19937& rng, int kind) {
  std::uniform_int_distribution<int32_t> near(-40000, 40000), tiny(-3, 3);
  std::vector<raster::FixedVertex> t = {RandomVertex(rng, kind), RandomVertex(rng, kind), RandomVertex(rng, kind)};
  if (kind == 0 || kind == 3) {
    for (int i = 1; i < 3; ++i) {
      t[i].x = t[0].x + 8 * near(rng);
      t[i].y = t[0].y + 8 * near(rng);
    }
  } else if (kind == 1) {  // sliver: the third vertex on the first edge, nudged
    t[2].x = t[0].x + (t[1].x - t[0].x) / 2 + tiny(rng);
    t[2].y = t[0].y + (t[1].y - t[0].y) / 2 + tiny(rng);
  } else {  // a one-row edge over a tiny height
    t[1].y = t[0].y + 1 + (tiny(rng) & 3);
  }
  return t;
}

struct RecordRuns {
  std::vector<SpanBlock>* runs;
  bool operator()(const SpanBlock& b) const {
    runs->push_back(b);
    return false;  // nothing drawn
  }
};

TEST(StandardRunReach, HoldsEveryValueTheSetupMakes) {
  auto device = rendertest::MakeDevice();
  std::mt19937 rng(3071);
  int checked = 0, refused = 0;
  for (int n = 0; n < 40000; ++n) {
    const int kind = n % 4;
    const std::vector<raster::FixedVertex> t = RandomTriangle(rng, kind);
    raster::ValueRange reach[2];
    if (!raster::StandardRunReach(t.data(), reach)) {
      ++refused;
      continue;
    }
    std::vector<SpanBlock> runs;
    raster::SetupStandard<2>(*device, t.data(), nullptr, 0, RecordRuns{&runs});
    for (const SpanBlock& b : runs)
      for (int32_t k = 0; k < b.count; ++k)
        for (int i = 0; i < 2; ++i) {
          const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(b.value[i]) +
                                                     static_cast<uint32_t>(k) * static_cast<uint32_t>(b.step[i]));
          ASSERT_TRUE(InReach(value, reach[i])) << "triangle " << n << " value " << i << " pixel " << k;
          ++checked;
        }
  }
  EXPECT_GT(checked, 100000);
  EXPECT_GT(refused, 0);  // the one-row edges over tiny heights
}

// --- whole frames ---------------------------------------------------------------------

// The same decal drawn without and with the tiles of its image.
struct Drawn {
  std::vector<uint32_t> without, with, initial;
};

Drawn DrawBoth(CTexture& image, std::vector<RenderVertex> vertices, const std::vector<RenderFace>& faces, int filter,
               uint32_t seed, int blend = kSub) {
  Drawn out;
  NonZeroTiles tiles;
  tiles.build(image);
  for (int pass = 0; pass < 2; ++pass) {
    auto d = rendertest::MakeDevice();
    std::mt19937 rng(seed);
    for (int i = 0; i < d->pixelCount; ++i) {
      d->frame().pixels[i] = static_cast<uint32_t>(rng()) | 0x00808080u;
      d->depth()[i] = rng() % 4 == 0 ? 0x7FFFFFFFu : 0u;
    }
    if (pass == 0) out.initial.assign(d->frame().pixels, d->frame().pixels + d->pixelCount);
    d->setTexture(&image);
    rendertest::Select(*d, kRenderAffine, blend, filter);
    std::vector<RenderVertex> copy = vertices;
    d->drawProjectedDecal(copy.data(), static_cast<int>(copy.size()), faces.data(), static_cast<int>(faces.size()),
                          pass == 0 ? nullptr : &tiles);
    (pass == 0 ? out.without : out.with).assign(d->frame().pixels, d->frame().pixels + d->pixelCount);
  }
  return out;
}

int Changed(const Drawn& d) {
  int n = 0;
  for (size_t i = 0; i < d.with.size(); ++i) n += d.with[i] != d.initial[i];
  return n;
}

// A quad on screen over the image positions (u0, v0) .. (u1, v1).
void AddQuad(const CRenderDevice& d, std::vector<RenderVertex>& vs, std::vector<RenderFace>& fs, float x0, float y0,
             float x1, float y1, float u0, float v0, float u1, float v1) {
  const uint16_t base = static_cast<uint16_t>(vs.size());
  vs.push_back(rendertest::At(d, x0, y0, 10.0f, u0, v0));
  vs.push_back(rendertest::At(d, x1, y0, 10.0f, u1, v0));
  vs.push_back(rendertest::At(d, x1, y1, 10.0f, u1, v1));
  vs.push_back(rendertest::At(d, x0, y1, 10.0f, u0, v1));
  fs.push_back(rendertest::Face(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)));
  fs.push_back(rendertest::Face(base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)));
}

TEST(DecalZeroTiles, ReceiversAtTheShadowsEdgesStillReceive) {
  // Each image is zero but for a few words a receiver reaches only through
  // the filter's neighbours: the next column, the next row's first word
  // past the last column, the guard row.
  struct Case {
    const char* name;
    std::vector<size_t> words;
    float u0, v0, u1, v1;
  };
  const float texel = 1.0f / kImageSize;
  const std::vector<Case> cases = {
      {"just left of a shadow's edge",
       {WordAt(32, 20), WordAt(32, 21), WordAt(32, 22)},
       20.0f * texel,
       18.0f * texel,
       31.9f * texel,
       24.0f * texel},
      {"last column, reading the next row's first word",
       {WordAt(0, 11), WordAt(0, 12)},
       60.0f * texel,
       10.0f * texel,
       63.95f * texel,
       12.0f * texel},
      {"last row, reading the guard row",
       {WordAt(5, kImageSize), WordAt(6, kImageSize)},
       3.0f * texel,
       60.0f * texel,
       8.0f * texel,
       63.95f * texel},
  };
  auto probe = rendertest::MakeDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTexture image(kImageSize, kImageSize);
    for (const size_t w : c.words) image.pixels[w] = 0x00FFFFFFu;
    std::vector<RenderVertex> vs;
    std::vector<RenderFace> fs;
    AddQuad(*probe, vs, fs, 100.0f, 60.0f, 300.0f, 200.0f, c.u0, c.v0, c.u1, c.v1);
    // And a receiver far from every non-zero word, which is dropped.
    AddQuad(*probe, vs, fs, 320.0f, 20.0f, 500.0f, 240.0f, 40.0f * texel, 30.0f * texel, 50.0f * texel, 40.0f * texel);
    const Drawn d = DrawBoth(image, vs, fs, 1, 7);
    EXPECT_GT(Changed(d), 100);
    EXPECT_EQ(d.with, d.without);
  }
}

TEST(DecalZeroTiles, RandomReceiversGiveTheSameFrame) {
  // Random meshes (some crossing the near plane and the sides, some past
  // the image or wrapping round it, slivers among them) over images that
  // are zero but for a few blocks, point sampled and filtered, subtracted
  // and (where the tiles do not apply) opaque.
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto probe = rendertest::MakeDevice();
  int changed = 0;
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    CTexture image(kImageSize, kImageSize);
    for (int block = 0; block < 6; ++block) {
      const int bx = static_cast<int>(rng() % kImageSize), by = static_cast<int>(rng() % (kImageSize + 1));
      for (int y = by; y < std::min(by + 6, kImageSize + 1); ++y)
        for (int x = bx; x < std::min(bx + 8, kImageSize); ++x)
          image.pixels[WordAt(x, y)] = static_cast<uint32_t>(rng());
    }
    std::vector<RenderVertex> vs;
    std::vector<RenderFace> fs;
    for (int t = 0; t < 400; ++t) {
      const float cx = 20.0f + 470.0f * unit(rng), cy = 10.0f + 230.0f * unit(rng);
      const float size = t % 37 == 0 ? 200.0f : 2.0f + 14.0f * unit(rng);
      const float z = t % 29 == 0 ? 1.0f : 10.0f;  // some cross the near plane
      const float u = 1.6f * unit(rng) - 0.3f, v = 1.6f * unit(rng) - 0.3f, span = 0.02f + 0.1f * unit(rng);
      const uint16_t base = static_cast<uint16_t>(vs.size());
      float sx[3], sy[3];
      for (int k = 0; k < 3; ++k) {
        sx[k] = cx + size * (unit(rng) - 0.5f);
        sy[k] = cy + size * (unit(rng) - 0.5f);
      }
      if (t % 9 == 0) {  // a sliver: the third corner a hair off the first edge
        sx[2] = (sx[0] + sx[1]) * 0.5f + 0.001f * unit(rng);
        sy[2] = (sy[0] + sy[1]) * 0.5f;
      }
      for (int k = 0; k < 3; ++k)
        vs.push_back(
            rendertest::At(*probe, sx[k], sy[k], z + 4.0f * unit(rng), u + span * unit(rng), v + span * unit(rng)));
      fs.push_back(rendertest::Face(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)));
    }
    // Under an opaque state a zero texel is written: the tiles must not be used.
    const int blend = trial % 3 == 2 ? rendertest::kOpaque : kSub;
    const Drawn d = DrawBoth(image, vs, fs, trial % 2, static_cast<uint32_t>(trial), blend);
    changed += Changed(d);
    ASSERT_EQ(d.with, d.without);
  }
  EXPECT_GT(changed, 1000);
}

}  // namespace

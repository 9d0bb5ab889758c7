// The deformation grid: mesh sizes, interpolation, sampling, the outside
// test, the additive routines and the texture checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/worker_pool.h"
#include "effects/grid_soft.h"
#include "effects/noise.h"
#include "render/texture.h"
#include "surface/surface.h"
#include "test_util.h"
#include "tests/support/box_capture.h"
#include "tests/support/kernel_mode_guard.h"

using fxtest::Channel;
using fxtest::Grey4;
using test_support::KernelModeGuard;

namespace {

using test_support::BoxCapture;

// Every vertex maps to its own pixel position: (x / 512, y / 256) in 8.24
// for a grid of cell c over 512 x 256.
void IdentityVertices(CGrid& g) {
  for (int i = 0; i <= g.rows; ++i)
    for (int j = 0; j <= g.columns; ++j) {
      g.vertexU[static_cast<size_t>(i * (g.columns + 1) + j)] = j * g.cellSize << 15;
      g.vertexV[static_cast<size_t>(i * (g.columns + 1) + j)] = i * g.cellSize << 16;
    }
}

void Uniform(CGrid& g, int32_t u, int32_t v) {
  std::fill(g.vertexU.begin(), g.vertexU.end(), u);
  std::fill(g.vertexV.begin(), g.vertexV.end(), v);
}

void RandomTexture(CTexture& t, uint32_t seed) {
  fxtest::FillRandom(t, seed);
  t.BuildGuardRow();
}

uint32_t Times254(uint32_t p) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= ((Channel(p, c) * 254) >> 8) << (8 * c);
  return out;
}

}  // namespace

TEST(Grid, SetupSizes) {
  struct Case {
    int cell, columns, rows, shift, vertices;
    bool ok;
  } cases[] = {
      {8, 64, 32, 3, 65 * 33, true}, {64, 8, 4, 6, 9 * 5, true},
      {48, 10, 5, 5, 11 * 6, true},  // not a power of two: shift of 32
      {0, 0, 0, 0, 1, false},        // no division by zero
      {-4, 0, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    CGridSoft g;
    EXPECT_EQ(g.Setup(c.cell, 512, 256, 512, 256), c.ok) << c.cell;
    EXPECT_EQ(g.columns, c.columns) << c.cell;
    EXPECT_EQ(g.rows, c.rows) << c.cell;
    EXPECT_EQ(g.shift, c.shift) << c.cell;
    EXPECT_EQ(g.VertexCount(), c.vertices) << c.cell;
    EXPECT_EQ(g.vertexU.size(), static_cast<size_t>(c.vertices));
  }
}

TEST(Grid, IdentityMeshCopiesTheTextureThroughEveryRoutine) {
  CTexture tex(512, 256);
  RandomTexture(tex, 1);
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.SetTexture(&tex);
  IdentityVertices(g);
  TKSurface dst(512, 256);
  const std::vector<uint32_t> want(tex.pixels, tex.pixels + 512 * 256);
  // The routines that do not wrap take u above 255 * 2^16 as outside: on a
  // 512-wide texture that is the last column, which they draw black.
  std::vector<uint32_t> clipped = want;
  for (int y = 0; y < 256; ++y) clipped[static_cast<size_t>(y * 512 + 511)] = 0;

  g.Draw(dst);
  EXPECT_EQ(fxtest::Snapshot(dst), clipped);
  dst.Fill(0);
  g.DrawTiled(dst);
  EXPECT_EQ(fxtest::Snapshot(dst), want);
  fxtest::FillRandom(dst, 2);
  g.DrawAdd(dst, 0);  // m = 0: the plain result
  EXPECT_EQ(fxtest::Snapshot(dst), clipped);
  fxtest::FillRandom(dst, 3);
  g.DrawAddTiled(dst, 0);
  EXPECT_EQ(fxtest::Snapshot(dst), want);

  // Bilinear with zero fractions: the weight of the pixel itself is 254.
  g.DrawBilinear(dst);
  for (int i = 0; i < 512 * 256; ++i) ASSERT_EQ(dst.pixels[i], Times254(clipped[static_cast<size_t>(i)])) << i;
  fxtest::FillRandom(dst, 4);
  g.DrawBilinearAddTiled(dst, 0);
  for (int i = 0; i < 512 * 256; ++i) ASSERT_EQ(dst.pixels[i], Times254(tex.pixels[i])) << i;
}

TEST(Grid, BilinearWeightsHalfWayBetweenPixels) {
  CTexture tex(512, 256);
  tex.Fill(0);
  tex.pixels[0] = Grey4(200);
  tex.pixels[1] = Grey4(100);   // next column
  tex.pixels[512] = Grey4(40);  // next row
  tex.pixels[513] = Grey4(8);
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.SetTexture(&tex);
  // u half a texture pixel in (fraction 128), v a quarter (64).
  Uniform(g, 1 << 14, 1 << 14);
  TKSurface dst(512, 256);
  g.DrawBilinear(dst);
  const uint32_t fu = 128, fv = 64;
  const uint32_t w00 = ((255 - fu) * (255 - fv)) >> 8, w01 = ((255 - fu) * fv) >> 8;
  const uint32_t w10 = (fu * (255 - fv)) >> 8, w11 = (fu * fv) >> 8;
  const uint32_t c = (200 * w00 + 40 * w01 + 100 * w10 + 8 * w11) >> 8;
  EXPECT_EQ(dst.pixels[0], Grey4(c));
  EXPECT_EQ(dst.pixels[300 * 1 + 100 * 512], Grey4(c));
}

TEST(Grid, OutsideTestAndTiling) {
  CTexture tex(512, 256);
  RandomTexture(tex, 5);
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.SetTexture(&tex);
  TKSurface dst(512, 256);

  // u = 255 * 2^16 is the last inside value: column 510 for both.
  Uniform(g, 255 << 16, 0);
  g.Draw(dst);
  EXPECT_EQ(dst.pixels[1000], tex.pixels[510]);
  // One more is outside for Draw (black), column 510 for DrawTiled.
  Uniform(g, (255 << 16) + 1, 0);
  dst.Fill(Grey4(77));
  g.Draw(dst);
  for (int i = 0; i < 512 * 256; ++i) ASSERT_EQ(dst.pixels[i], 0u);
  g.DrawTiled(dst);
  for (int i = 0; i < 512 * 256; ++i) ASSERT_EQ(dst.pixels[i], tex.pixels[510]);
  // Outside, the additive routines keep (d * m) >> 8.
  dst.Fill(Grey4(200));
  g.DrawAdd(dst, 128);
  EXPECT_EQ(dst.pixels[5], Grey4(100));
  dst.Fill(Grey4(200));
  g.DrawBilinearAdd(dst, 128);
  EXPECT_EQ(dst.pixels[5], Grey4(100));
  // Negative coordinates are outside too; tiled they wrap to the last column.
  Uniform(g, -(1 << 15), 0);
  g.DrawBilinear(dst);
  EXPECT_EQ(dst.pixels[7], 0u);
  g.DrawTiled(dst);
  EXPECT_EQ(dst.pixels[7], tex.pixels[511]);
}

TEST(Grid, CellOfFortyEightOvershootsItsSteps) {
  // Steps are computed for 32 pixels (shift 5) but 48 are drawn.
  CTexture tex(512, 256);
  RandomTexture(tex, 6);
  CGridSoft g;
  g.Setup(48, 512, 256, 512, 256);
  g.SetTexture(&tex);
  IdentityVertices(g);
  TKSurface dst(512, 256);
  dst.Fill(Grey4(9));
  g.DrawTiled(dst);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      const uint32_t got = dst.pixels[y * 512 + x];
      if (x >= 480 || y >= 240) {  // 10 x 5 cells of 48: the rest is not drawn
        ASSERT_EQ(got, Grey4(9)) << x << "," << y;
        continue;
      }
      const int column = (x / 48) * 48 + (x % 48) * 3 / 2;
      const int row = ((y / 48) * 48 + (y % 48) * 3 / 2) & 255;
      ASSERT_EQ(got, tex.pixels[(row * 512) + (column & 511)]) << x << "," << y;
    }
}

TEST(Grid, AdditiveRoutineAccumulatesTowardWhite) {
  CTexture tex(512, 256);
  tex.Fill(Grey4(10));
  tex.BuildGuardRow();
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.SetTexture(&tex);
  IdentityVertices(g);
  TKSurface dst(512, 256);
  dst.Fill(0);
  g.DrawAdd(dst, 255);
  EXPECT_EQ(dst.pixels[0], Grey4(10));
  g.DrawAdd(dst, 255);
  EXPECT_EQ(dst.pixels[0], Grey4(10 + ((10 * 255) >> 8)));
  for (int frame = 0; frame < 200; ++frame) g.DrawAdd(dst, 255);
  EXPECT_EQ(dst.pixels[12345], Grey4(255));
}

TEST(Grid, SetTextureWarnsAndSamplesSmallTexturesInside) {
  CTexture small(256, 256);
  RandomTexture(small, 8);
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  {
    BoxCapture boxes;
    g.SetTexture(&small);
    g.SetTexture(&small);  // told once
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "LibGrid Soft : You give a bad resolution for texture 1 (256x256, expected 512x256)");
  }
  // A texture smaller than the configured size is sampled with its own size:
  // the mesh spans it, so column x / 2 of each row.
  IdentityVertices(g);
  TKSurface dst(512, 256);
  g.DrawBilinearTiled(dst);
  g.DrawTiled(dst);
  for (int y = 0; y < 256; y += 17)
    for (int x = 0; x < 512; x += 13) ASSERT_EQ(dst.pixels[y * 512 + x], small.pixels[y * 256 + x / 2]);

  CTexture right(512, 256);
  CGridSoft h;
  h.Setup(8, 512, 256, 500, 256);
  {
    BoxCapture boxes;
    h.SetTextureSource("FXGrid, \"r.tga\"");
    h.SetTexture(&right);
    h.SetTexture(&right);
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[0],
              "LibGrid Soft : You give a bad resolution for texture 1 (FXGrid, \"r.tga\": 512x256, expected 500x256)");
    EXPECT_EQ(boxes.texts()[1], "LibGrid Soft : texture 1 is not power 2 ! (FXGrid, \"r.tga\": expected 500x256)");
  }
  {
    BoxCapture boxes;
    CGridSoft k;
    k.Setup(8, 512, 256, 512, 256);
    k.SetTexture(&right);
    EXPECT_TRUE(boxes.texts().empty());
  }
}

TEST(Grid, UndistortedNoiseMeshSamplesShortOfTheLastColumn) {
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.DeformNoise(1.5f, 3, 2.0f, 0.0f);
  for (int i = 0; i <= g.rows; i += 8)
    for (int j = 0; j <= g.columns; j += 8) {
      const float x0 = static_cast<float>(j) / 65.0f;
      const float y0 = static_cast<float>(i) / 33.0f;
      EXPECT_EQ(g.vertexU[static_cast<size_t>(i * 65 + j)], static_cast<int32_t>(x0 * 16777216.0f));
      EXPECT_EQ(g.vertexV[static_cast<size_t>(i * 65 + j)], static_cast<int32_t>(y0 * 16777216.0f));
    }
  // The last vertex lies at 64/65 of the texture.
  EXPECT_LT(g.vertexU[64], 1 << 24);
  // Deformers move the vertices, and the same time gives the same mesh.
  g.DeformFractal(2.0f, 1, 1.0f, 0.5f, 1.0f);
  std::vector<int32_t> first = g.vertexU;
  g.DeformFractal(2.0f, 1, 1.0f, 0.5f, 1.0f);
  EXPECT_EQ(g.vertexU, first);
  int moved = 0;
  for (int j = 0; j < 65; ++j) moved += first[static_cast<size_t>(j)] != static_cast<int32_t>(j / 65.0f * 16777216.0f);
  EXPECT_GT(moved, 30);
}

TEST(Grid, PackedBilinearMatchesThePlainOne) {
  CTexture tex(512, 256);
  RandomTexture(tex, 30);
  CGridSoft g;
  g.Setup(8, 512, 256, 512, 256);
  g.SetTexture(&tex);
  g.DeformFractal(3.0f, 5, 1.0f, 0.6f, 2.0f);
  TKSurface a(512, 256), b(512, 256);
  const KernelModeGuard mode;
  for (int routine = 0; routine < 4; ++routine) {
    fxtest::FillRandom(a, 31);
    b.CopyFrom(a);
    for (int pass = 0; pass < 2; ++pass) {
      mode.Set(pass == 1);
      TKSurface& d = pass == 0 ? a : b;
      switch (routine) {
        case 0:
          g.DrawBilinear(d);
          break;
        case 1:
          g.DrawBilinearTiled(d);
          break;
        case 2:
          g.DrawBilinearAdd(d, 200);
          break;
        case 3:
          g.DrawBilinearAddTiled(d, 90);
          break;
      }
    }
    EXPECT_EQ(fxtest::Snapshot(a), fxtest::Snapshot(b)) << "routine " << routine;
  }
}

TEST(Grid, DeformersFeedTheNoiseAsDocumented) {
  // offsetU takes (y0, x0), offsetV (x0, y0); z starts at the permutation
  // entry of the seed; "Iterations" + 1 octaves; the height is also H.
  CGridSoft g;
  g.Setup(64, 512, 256, 512, 256);  // 9 x 5 vertices
  const float t = 2.5f, frequency = 1.5f, scale = 0.2f, height = 0.4f, iterations = 1.5f;
  const int seed = 77;
  auto check = [&](auto offsets) {
    for (int i = 0; i <= g.rows; ++i)
      for (int j = 0; j <= g.columns; ++j) {
        const float x0 = static_cast<float>(j) / 9.0f, y0 = static_cast<float>(i) / 5.0f;
        float du, dv;
        offsets(x0, y0, &du, &dv);
        const size_t k = static_cast<size_t>(i * 9 + j);
        ASSERT_EQ(g.vertexU[k], static_cast<int32_t>((x0 + du) * 16777216.0f)) << i << "," << j;
        ASSERT_EQ(g.vertexV[k], static_cast<int32_t>((y0 + dv) * 16777216.0f)) << i << "," << j;
      }
  };
  g.Deform(t);
  check([&](float x0, float y0, float* du, float* dv) {
    const float z = static_cast<float>(PermutationValue(2)) + 0.6f * t;
    *du = FractalNoise(y0, x0, z, 0.1f, 2.0f, 2.0f);
    *dv = FractalNoise(x0, y0, z, 0.1f, 2.0f, 2.0f);
  });
  g.DeformNoise(t, seed, frequency, scale);
  check([&](float x0, float y0, float* du, float* dv) {
    const float z = static_cast<float>(PermutationValue(seed)) + t * frequency * 0.2f;
    *du = scale * Noise3(y0, frequency * x0, z);
    *dv = scale * Noise3(x0, frequency * y0, z);
  });
  g.DeformFractal(t, seed, frequency, height, iterations);
  check([&](float x0, float y0, float* du, float* dv) {
    const float z = static_cast<float>(PermutationValue(seed)) + t * frequency * 0.2f;
    *du = height * FractalNoise(y0, x0, z, height, 2.0f, 2.5f);
    *dv = height * FractalNoise(x0, y0, z, height, 2.0f, 2.5f);
  });
}

TEST(Grid, DeformingAndDrawingOnAnyThreadCountGiveTheBytesOfOneThread) {
  // Cells of four pixels: 129 x 65 vertices and 64 rows of cells, many
  // ranges' worth of both.
  CTexture texture(256, 256);
  fxtest::FillRandom(texture, 41);
  texture.BuildGuardRow();
  auto run = [&](int threads) {
    workers::SetThreadCount(threads);
    CGridSoft g;
    g.Setup(4, 512, 256, 256, 256);
    g.SetTexture(&texture);
    std::vector<int32_t> words;
    auto keep = [&](const std::vector<int32_t>& v) { words.insert(words.end(), v.begin(), v.end()); };
    TKSurface frame(512, 256);
    auto draw = [&] {
      g.DrawBilinear(frame);
      const std::vector<uint32_t> pixels = fxtest::Snapshot(frame);
      words.insert(words.end(), pixels.begin(), pixels.end());
    };
    g.Deform(3.25f);
    keep(g.vertexU);
    keep(g.vertexV);
    draw();
    g.DeformNoise(1.5f, 9, 2.5f, 0.3f);
    keep(g.vertexU);
    keep(g.vertexV);
    draw();
    g.DeformFractal(4.0f, 5, 1.0f, 0.25f, 2.5f);
    keep(g.vertexU);
    keep(g.vertexV);
    draw();
    return words;
  };
  const int before = workers::ThreadCount();
  const std::vector<int32_t> one = run(1);
  for (int threads : {2, 3, 8, workers::ProcessorsAvailable()}) EXPECT_EQ(run(threads), one) << threads << " threads";
  workers::SetThreadCount(before);
}

#include "effects/grid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/float_convert.h"
#include "core/worker_pool.h"
#include "effects/noise.h"

CGrid::~CGrid() = default;

bool CGrid::Setup(int cellSize_, int width_, int height_, int textureWidth_, int textureHeight_) {
  cellSize = cellSize_;
  width = width_;
  height = height_;
  textureWidth = textureWidth_;
  textureHeight = textureHeight_;
  const bool usable = cellSize > 0 && width >= 0 && height >= 0;
  columns = usable ? width / cellSize : 0;
  rows = usable ? height / cellSize : 0;
  shift = 0;
  if (cellSize > 0)
    while ((static_cast<uint32_t>(cellSize) >> (shift + 1)) != 0) ++shift;
  const size_t count = static_cast<size_t>(VertexCount());
  vertexU.assign(count, 0);
  vertexV.assign(count, 0);
  rowLattices_.assign(static_cast<size_t>(rows + 1) * kLatticeStride, NoiseLattice{});
  columnLattices_.assign(static_cast<size_t>(columns + 1) * kLatticeStride, NoiseLattice{});
  return usable;
}

bool CGrid::SetUp() const {
  const size_t vertices = static_cast<size_t>(VertexCount());
  return rows >= 0 && columns >= 0 && vertexU.size() >= vertices && vertexV.size() >= vertices &&
         rowLattices_.size() >= static_cast<size_t>(rows + 1) * kLatticeStride &&
         columnLattices_.size() >= static_cast<size_t>(columns + 1) * kLatticeStride;
}

namespace {
// Vertices below which the noise is worked out on the calling thread.
constexpr int64_t kVerticesPerThread = 256;
}  // namespace

// Every vertex on its own: ranges of rows of vertices on any thread.
template <class Offsets>
void CGrid::FillVertices(Offsets offsets) {
  const int stride = columns + 1;
  workers::ForRanges(rows + 1, std::max<int64_t>(1, kVerticesPerThread / stride), 1, [&](int64_t first, int64_t end) {
    for (int i = static_cast<int>(first); i < end; ++i) {
      const float y0 = RowY(i);
      size_t index = static_cast<size_t>(i) * stride;
      for (int j = 0; j <= columns; ++j, ++index) {
        const float x0 = ColumnX(j);
        float offsetU, offsetV;
        offsets(i, j, x0, y0, offsetU, offsetV);
        vertexU[index] = float_convert::TruncSaturated((x0 + offsetU) * kFixed24One);
        vertexV[index] = float_convert::TruncSaturated((y0 + offsetV) * kFixed24One);
      }
    }
  });
}

// u = scale * FractalNoise(y0, x0, z, H, 2, octaves), v the same of (x0, y0, z).
void CGrid::FractalDeform(float z, float H, float scale, float octaves) {
  if (!SetUp()) return;
  constexpr float kLacunarity = 2.0f;
  const int count = FractalOctaves(octaves);
  for (int i = 0; i <= rows; ++i)
    FractalLattices(RowY(i), kLacunarity, count, &rowLattices_[static_cast<size_t>(i) * kLatticeStride]);
  for (int j = 0; j <= columns; ++j)
    FractalLattices(ColumnX(j), kLacunarity, count, &columnLattices_[static_cast<size_t>(j) * kLatticeStride]);
  FractalLattices(z, kLacunarity, count, depthLattices_);
  const FractalTerms terms = FractalTermsFor(H, kLacunarity, octaves);
  FillVertices([&](int i, int j, float, float, float& u, float& v) {
    const NoiseLattice* row = RowLattices(i);
    const NoiseLattice* column = ColumnLattices(j);
    u = scale * FractalNoise(terms, row, column, depthLattices_);
    v = scale * FractalNoise(terms, column, row, depthLattices_);
  });
}

void CGrid::Deform(float time) {
  const float z = static_cast<float>(PermutationValue(2)) + 0.6f * time;
  FractalDeform(z, 0.1f, 1.0f, 2.0f);  // a product by 1 is exact: the plain sum
}

void CGrid::DeformNoise(float time, int seed, float frequency, float scale) {
  if (!SetUp()) return;
  const float z = static_cast<float>(PermutationValue(seed)) + time * frequency * 0.2f;
  // Only the second coordinate of each call follows the frequency: slot 0
  // of a row or column holds the lattice of its coordinate, slot 1 of the
  // coordinate times the frequency.
  for (int i = 0; i <= rows; ++i) {
    NoiseLattice* row = &rowLattices_[static_cast<size_t>(i) * kLatticeStride];
    row[0] = NoiseLatticeOf(RowY(i));
    row[1] = NoiseLatticeOf(frequency * RowY(i));
  }
  for (int j = 0; j <= columns; ++j) {
    NoiseLattice* column = &columnLattices_[static_cast<size_t>(j) * kLatticeStride];
    column[0] = NoiseLatticeOf(ColumnX(j));
    column[1] = NoiseLatticeOf(frequency * ColumnX(j));
  }
  const NoiseLattice depth = NoiseLatticeOf(z);
  FillVertices([&](int i, int j, float, float, float& u, float& v) {
    const NoiseLattice* row = RowLattices(i);
    const NoiseLattice* column = ColumnLattices(j);
    u = scale * Noise3(row[0], column[1], depth);  // Noise3(y0, frequency * x0, z)
    v = scale * Noise3(column[0], row[1], depth);  // Noise3(x0, frequency * y0, z)
  });
}

void CGrid::DeformFractal(float time, int seed, float frequency, float height_, float iterations) {
  const float z = static_cast<float>(PermutationValue(seed)) + time * frequency * 0.2f;
  // The height is both the amplitude and the fBm exponent H.
  FractalDeform(z, height_, height_, iterations + 1.0f);
}

/*
 * Computes the texture coordinates of a grid that noise pushes out of shape. Setup must run first,
 * because it sizes the vertex arrays that FillVertices writes into. Each deformer passes
 * FillVertices a function that gives two offsets for a vertex's regular position. Time moves only
 * the third noise coordinate, so the pattern changes in place.
 */
#include "effects/grid.h"

#include <cstddef>

#include "core/float_convert.h"
#include "effects/noise.h"

CGrid::~CGrid() = default;

bool CGrid::Setup(int cellSize_, int width_, int height_, int textureWidth_, int textureHeight_) {
  cellSize = cellSize_;
  width = width_;
  height = height_;
  textureWidth = textureWidth_;
  textureHeight = textureHeight_;
  const bool usable = cellSize > 0 && width >= 0 && height >= 0;
  // Whole cells only: 640 x 480 with cell size 16 gives 40 columns, 30 rows and 41 * 31 = 1271
  // vertices. Unusable sizes give 0 and 0, which still leaves one vertex.
  columns = usable ? width / cellSize : 0;
  rows = usable ? height / cellSize : 0;
  shift = 0;
  if (cellSize > 0)
    while ((static_cast<uint32_t>(cellSize) >> (shift + 1)) != 0) ++shift;
  const size_t count = static_cast<size_t>(VertexCount());
  vertexU.assign(count, 0);
  vertexV.assign(count, 0);
  return usable;
}

template <class Offsets>
void CGrid::FillVertices(Offsets offsets) {
  // Divides by the vertex count, not the cell count, so with 40 columns the last vertex lies at
  // 40/41 and not at 1.
  const float columnCount = static_cast<float>(columns + 1);
  const float rowCount = static_cast<float>(rows + 1);
  size_t index = 0;
  for (int i = 0; i <= rows; ++i) {
    const float y0 = static_cast<float>(i) / rowCount;
    for (int j = 0; j <= columns; ++j, ++index) {
      const float x0 = static_cast<float>(j) / columnCount;
      float offsetU, offsetV;
      offsets(x0, y0, offsetU, offsetV);
      vertexU[index] = float_convert::TruncSaturated((x0 + offsetU) * kFixed24One);
      vertexV[index] = float_convert::TruncSaturated((y0 + offsetV) * kFixed24One);
    }
  }
}

void CGrid::Deform(float time) {
  const float z = static_cast<float>(PermutationValue(2)) + 0.6f * time;
  // The two calls swap x0 and y0, so u and v get different offsets from the same noise.
  FillVertices([z](float x0, float y0, float& u, float& v) {
    u = FractalNoise(y0, x0, z, 0.1f, 2.0f, 2.0f);
    v = FractalNoise(x0, y0, z, 0.1f, 2.0f, 2.0f);
  });
}

void CGrid::DeformNoise(float time, int seed, float frequency, float scale) {
  // Frequency also sets the speed: at frequency 5, z advances by 1 per second.
  const float z = static_cast<float>(PermutationValue(seed)) + time * frequency * 0.2f;
  // Only the second coordinate of each call follows the frequency.
  FillVertices([=](float x0, float y0, float& u, float& v) {
    u = scale * Noise3(y0, frequency * x0, z);
    v = scale * Noise3(x0, frequency * y0, z);
  });
}

void CGrid::DeformFractal(float time, int seed, float frequency, float height_, float iterations) {
  const float z = static_cast<float>(PermutationValue(seed)) + time * frequency * 0.2f;
  // Zero iterations still ask for one octave.
  const float octaves = iterations + 1.0f;
  // The height is both the amplitude and the fBm exponent H.
  FillVertices([=](float x0, float y0, float& u, float& v) {
    u = height_ * FractalNoise(y0, x0, z, height_, 2.0f, octaves);
    v = height_ * FractalNoise(x0, y0, z, height_, 2.0f, octaves);
  });
}

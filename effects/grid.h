#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/noise.h"

class TKSurface;

// A coarse mesh of texture coordinates over a width x height area of square
// cells. Every vertex (cell corner) gets a texture coordinate from a noise
// function moving with time; drawing interpolates them inside each cell.
//
// Texture coordinates are signed 8.24 fixed point: 2^24 spans the whole
// texture width (u) or height (v).
class CGrid {
 public:
  CGrid() = default;
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  virtual ~CGrid();
  // Deformers: fill both vertex arrays for the given time (seconds).
  virtual void Deform(float time);
  virtual void DeformNoise(float time, int seed, float frequency, float scale);
  virtual void DeformFractal(float time, int seed, float frequency, float height, float iterations);
  virtual void DrawTiled(TKSurface& destination) = 0;

  // Stores the sizes and allocates (rows + 1) * (columns + 1) vertices.
  // A cell size below 1 gives no cells (false): there is nothing to draw.
  bool Setup(int cellSize, int width, int height, int textureWidth, int textureHeight);

  int VertexCount() const { return (rows + 1) * (columns + 1); }

  // Fields in their documented order.
  int cellSize = 0;  // pixels, meant to be a power of two
  int width = 0;
  int height = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  int columns = 0;               // width / cellSize
  int rows = 0;                  // height / cellSize
  int shift = 0;                 // index of the highest set bit of cellSize
  std::vector<int32_t> vertexU;  // 8.24, row by row: vertex (i, j) = i * (columns + 1) + j
  std::vector<int32_t> vertexV;  // 8.24

 protected:
  // Stores trunc((x0 + offsetU) * 2^24) and trunc((y0 + offsetV) * 2^24) for
  // every vertex, x0 = j / (columns + 1), y0 = i / (rows + 1); offsets(i, j,
  // x0, y0, offsetU, offsetV).
  template <class Offsets>
  void FillVertices(Offsets offsets);

 private:
  // Whether Setup sized every array for the rows and columns in force (the
  // deformers do nothing otherwise).
  bool SetUp() const;
  // The noise deformers read the first coordinate of a call from the row or
  // the column alone: its lattices (one per octave) are worked out once per
  // row and per column, kLatticeStride a row or column.
  static constexpr int kLatticeStride = kFractalWeightCount + 1;
  float RowY(int i) const { return static_cast<float>(i) / static_cast<float>(rows + 1); }
  float ColumnX(int j) const { return static_cast<float>(j) / static_cast<float>(columns + 1); }
  const NoiseLattice* RowLattices(int i) const { return &rowLattices_[static_cast<size_t>(i) * kLatticeStride]; }
  const NoiseLattice* ColumnLattices(int j) const { return &columnLattices_[static_cast<size_t>(j) * kLatticeStride]; }
  // Deform and DeformFractal: the octaves of y0, of x0 and of z.
  void FractalDeform(float z, float H, float scale, float octaves);
  std::vector<NoiseLattice> rowLattices_, columnLattices_;
  NoiseLattice depthLattices_[kLatticeStride] = {};
};

// One texture period in the 8.24 vertex coordinates. Coordinates are
// truncated toward zero, saturated beyond the 32-bit range and 0 for NaN, so
// no coordinate is undefined.
constexpr float kFixed24One = 16777216.0f;

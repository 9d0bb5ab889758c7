#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/texture.h"

// The software renderer's drawing target and state: a frame texture, a depth
// buffer of 2^32 / z per pixel (0 = nothing drawn), projection, lighting and
// the fill codes that choose the raster functions.
//
// This header starts with the part of the device the demo engine and the 2D
// effects use; the 3D state and the rasterizer entry points join it.
class CRenderDevice {
 public:
  CRenderDevice(int width, int height);
  ~CRenderDevice();
  CRenderDevice(const CRenderDevice&) = delete;
  CRenderDevice& operator=(const CRenderDevice&) = delete;

  void init();

  // The frame texture's pixels live elsewhere from now on (setPixels each frame).
  void useExternalPixels();
  void setPixels(uint32_t* pixels);

  void clear(uint32_t colour);
  int clearDepth();
  // Zeroes the first row, the last row and the first pixel of every row.
  int clearBorder();

  CTexture& frame() { return *frame_; }
  const CTexture& frame() const { return *frame_; }
  uint32_t* depth() { return depth_.data(); }

  int width;
  int height;
  int pixelCount;
  int centreX;
  int centreY;

 private:
  bool externalPixels_ = false;
  std::unique_ptr<CTexture> frame_;
  std::vector<uint32_t> depth_;  // 0.32 reciprocal depth
};

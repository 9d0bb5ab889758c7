#pragma once

// Small helpers of the renderer tests: a device with an exact projection and
// vertices placed at chosen screen positions.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/raster.h"
#include "render/render_device.h"

namespace rendertest {

// The blend codes by name, for the tables of cases.
using raster::kOpaque, raster::kAdd, raster::kSub, raster::kHalf, raster::kMix, raster::kAddScaled, raster::kAlphaMix;

// A depthMode other than kDepthModeTested: no depth buffer where the family allows.
constexpr int32_t kDepthModeUntested = 0;

// A 512 x 256 (or given size) device after init, with a 90-degree view whose
// focal lengths are exactly 256 so screen positions of binary fractions
// project exactly.
inline std::unique_ptr<CRenderDevice> MakeDevice(int w = 512, int h = 256) {
  auto d = std::make_unique<CRenderDevice>(w, h);
  d->init();
  d->setFieldOfView(90.0f);
  d->focalX = static_cast<float>(w / 2);
  d->focalY = static_cast<float>(w / 2);
  d->clear(0);
  return d;
}

// A camera-space vertex (identity view) that projects to (sx, sy) at depth z.
inline RenderVertex At(const CRenderDevice& d, float sx, float sy, float z, float u = 0.0f, float v = 0.0f,
                       float level = 0.0f) {
  RenderVertex r{};
  r.x = (sx - static_cast<float>(d.centreX)) * z / d.focalX;
  r.y = (static_cast<float>(d.centreY) - sy) * z / d.focalY;
  r.z = z;
  r.nx = 0.0f;
  r.ny = 0.0f;
  r.nz = -1.0f;
  r.u = u;
  r.v = v;
  r.level = level;
  return r;
}

inline RenderFace Face(uint16_t a, uint16_t b, uint16_t c, float nx = 0.0f, float ny = 0.0f, float nz = -1.0f) {
  RenderFace f{};
  f.a = a;
  f.b = b;
  f.c = c;
  f.nx = nx;
  f.ny = ny;
  f.nz = nz;
  return f;
}

inline void Select(CRenderDevice& d, int mode, int blend = kOpaque, int filter = 0, int depthMode = kDepthModeTested) {
  d.setRenderMode(&mode);
  d.setBlendMode(&blend);
  d.setBilinear(&filter);
  d.setDepthMode(depthMode);
  d.selectRasterFunctions();
}

// A shade table whose entry i is i * 0x010101 (grey ramp).
inline ShadeMaterial GreyRamp() {
  ShadeMaterial m;
  for (uint32_t i = 0; i < 256; ++i) m.shadeTable[i] = i * 0x010101u;
  return m;
}

inline uint32_t Pixel(const CRenderDevice& d, int x, int y) { return d.frame().pixels[y * d.width + x]; }
inline uint32_t Depth(const CRenderDevice& d, int x, int y) { return d.depth()[y * d.width + x]; }

}  // namespace rendertest

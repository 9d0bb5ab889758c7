#pragma once

// Small helpers of the renderer tests: a device with an exact projection and
// vertices placed at chosen screen positions.

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "render/raster.h"
#include "render/render_device.h"
#include "render/texture.h"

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

// Random texels and a fresh guard row.
inline void FillRandom(CTexture& t, std::mt19937& rng) {
  for (int i = 0; i < t.width * t.height; ++i) t.pixels[i] = static_cast<uint32_t>(rng());
  t.BuildGuardRow();
}

// A texture, an environment map and a bump map of random words, ready to draw.
struct RandomTextures {
  CTexture texture, environment;
  CBumpTexture bump;
  RandomTextures(int w, int h, std::mt19937& rng) : texture(w, h), environment(w, h) {
    FillRandom(texture, rng);
    FillRandom(environment, rng);
    bump.Create(w, h);
    for (int i = 0; i < w * h; ++i) bump.pixels[i] = static_cast<uint32_t>(rng());
    bump.MakePowerOfTwo();
    bump.BuildGuardRow();
    bump.BuildDeltaTable();
  }
};

// A random vertex within size / 2 of (cx, cy, cz), with a unit normal, a
// light level and texture coordinates (inside [-0.5, 1.5] for a decal).
inline RenderVertex RandomVertexNear(std::mt19937& rng, float cx, float cy, float cz, float size, bool decal) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  RenderVertex v{};
  v.x = cx + (unit(rng) - 0.5f) * size;
  v.y = cy + (unit(rng) - 0.5f) * size;
  v.z = cz + (unit(rng) - 0.5f) * size;
  const float nx = unit(rng) - 0.5f, ny = unit(rng) - 0.5f, nz = unit(rng) - 0.5f;
  const float len = sqrtf(nx * nx + ny * ny + nz * nz) + 1e-3f;
  v.nx = nx / len;
  v.ny = ny / len;
  v.nz = nz / len;
  v.u = decal ? unit(rng) * 2.0f - 0.5f : (unit(rng) - 0.3f) * 4.0f;
  v.v = decal ? unit(rng) * 2.0f - 0.5f : (unit(rng) - 0.3f) * 4.0f;
  v.level = unit(rng) * 255.0f;
  return v;
}

inline uint32_t Pixel(const CRenderDevice& d, int x, int y) { return d.frame().pixels[y * d.width + x]; }
inline uint32_t Depth(const CRenderDevice& d, int x, int y) { return d.depth()[y * d.width + x]; }

}  // namespace rendertest

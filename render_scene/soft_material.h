#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/render_device.h"
#include "render/texture.h"
#include "scene/material.h"

// Bits of CSoftMaterial::mapFlags: which kinds of map the material has.
enum MaterialMapFlag : int32_t {
  kHasDiffuseMap = 0x2,
  kHasOpacityMap = 0x40,
  kHasBumpMap = 0x100,
  kHasEnvironmentMap = 0x200,
};

// A texture map that loads its picture for the renderer.
class CSoftMaterialMap : public CMaterialMap {
 public:
  std::unique_ptr<CMaterialMap> createSubMap() override;
  // Only a map whose file flag is set loads its file, named or not: diffuse,
  // opacity and environment maps then always end with a texture (clouds when
  // the file does not load), a bump map with a bump texture (a flat one).
  virtual void load(CRenderDevice* device);
  // Hands the texture to the device for its kind.
  virtual void apply(CRenderDevice* device);

  CTexture* texture() const { return texture_.get(); }
  // The texture as a bump texture, for a bump map that loaded one.
  CBumpTexture* bumpTexture() const { return kind() == kMapBump ? bumpTexture_ : nullptr; }

 private:
  void loadTexture();
  void loadBumpTexture();

  std::unique_ptr<CTexture> texture_;
  CBumpTexture* bumpTexture_ = nullptr;  // texture_ itself when it is a bump texture
};

// A material turned into drawing state: its shade ramp and which maps it
// has, and the fill codes it sets on the device.
class CSoftMaterial : public CMaterial {
 public:
  CSoftMaterial();

  std::unique_ptr<CMaterialMap> createMap() override;
  // Takes the maps as the renderer's class (every map or, with a message
  // when one was made by another factory, none), loads them, fits them to
  // the diffuse texture and builds the ramp.
  virtual void build(CRenderDevice* device);
  // Binds the drawing state build made: material, textures, culling,
  // blending, raster mode and filter.
  virtual void apply(CRenderDevice* device);

  int32_t mapFlags() const { return mapFlags_; }
  const ShadeMaterial& shadeMaterial() const { return shade_; }
  bool isTransparent() const { return transparency() > 0.0f || (mapFlags_ & kHasOpacityMap) != 0; }
  // 255 - trunc(transparency x 255), clamped by the device.
  int32_t opacity() const;

 private:
  bool collectMaps();
  void fitMapsToDiffuse();
  void buildShadeMaterial();
  void buildRasterState();
  void buildBlend();
  void buildShadingBlockMode(const ShadingBlock& block);
  void buildPlainMode();

  std::vector<CSoftMaterialMap*> softMaps_;  // maps(), as filled by collectMaps
  int32_t mapFlags_ = 0;
  CSoftMaterialMap* diffuse_ = nullptr;
  CSoftMaterialMap* opacity_ = nullptr;
  CSoftMaterialMap* bump_ = nullptr;
  CSoftMaterialMap* environment_ = nullptr;
  ShadeMaterial shade_;
  RasterState state_;
};

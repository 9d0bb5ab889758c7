/*
 * Turns a material's maps and header values into a single RasterState that apply can bind in one
 * call. The work happens in build: it loads each map, fits the environment and bump pictures to
 * the diffuse texture, fills the shading ramp and finally chooses blend and render modes. The
 * order matters, since fitting needs loaded textures and the raster state keeps raw pointers to
 * them. A picture that fails to load is replaced, so a map with a file still ends up with a
 * texture.
 */
#include "render_scene/soft_material.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/error_log.h"

namespace {

constexpr int kReplacementSize = 256;
constexpr uint32_t kCloudSeedStep = 16;
constexpr float kColourScale = 255.0f;
constexpr float kAmbientScale = 10.0f;
constexpr float kPowerBase = 100.0f;
constexpr float kPowerPerShininess = 80.0f;
constexpr float kPowerFactor = 0.5f;
constexpr int32_t kShadingFaceColour = 1;
constexpr int32_t kShadingGouraud = 2;
constexpr int32_t kTransparencySubtract = 1;
constexpr int32_t kTransparencyMix = 0;

// The words of a texture's pixel block: the image, its guard row and one more.
size_t GuardedWords(const CTexture& texture) {
  // A 256 x 256 texture has 257 x 256 + 1 = 65793 words.
  return (static_cast<size_t>(texture.height) + 1) * static_cast<size_t>(texture.width) + 1;
}

bool LoadsTexture(int32_t kind) { return kind == kMapDiffuse || kind == kMapOpacity || kind == kMapEnvironment; }

// The picture takes the diffuse texture's size (and so its exponents and
// masks) and a fresh guard row.
void FitTo(CTexture& texture, const CTexture& diffuse) {
  // Equal sizes leave the picture untouched. Otherwise the guard row comes last, because it has to
  // match the resized image.
  if (texture.width == diffuse.width && texture.height == diffuse.height) return;
  texture.Resize(diffuse.width, diffuse.height);
  texture.MakePowerOfTwo();
  texture.BuildGuardRow();
}

// Every map whose file fails to load gets the same clouds: they are made
// once (eight octaves of noise) and copied, guard row included, after that.
void FillWithClouds(CTexture& texture) {
  // The static is filled on the first failed load. The words are copied out because the temporary
  // texture ends with the lambda.
  static const std::vector<uint32_t> clouds = [] {
    CTexture made(kReplacementSize, kReplacementSize);
    Clouds(made, kCloudSeedStep);
    return std::vector<uint32_t>(made.pixels, made.pixels + GuardedWords(made));
  }();
  // The memcpy is only valid for a block of exactly the same word count; a texture of another size
  // is left as it was.
  if (texture.pixels && GuardedWords(texture) == clouds.size())
    std::memcpy(texture.pixels, clouds.data(), clouds.size() * sizeof(uint32_t));
}

}  // namespace

// --- CSoftMaterialMap -------------------------------------------------------------

std::unique_ptr<CMaterialMap> CSoftMaterialMap::createSubMap() { return std::make_unique<CSoftMaterialMap>(); }

void CSoftMaterialMap::load(CRenderDevice*) {
  if (!hasFile()) return;
  if (LoadsTexture(kind()))
    loadTexture();
  else if (kind() == kMapBump)
    loadBumpTexture();
}

void CSoftMaterialMap::loadTexture() {
  // bumpTexture_ is a non-owning alias of texture_, so it is cleared before the object it may
  // point to is replaced.
  bumpTexture_ = nullptr;
  texture_ = std::make_unique<CTexture>();
  if (texture_->Load(fileName().c_str()) == 0) return;
  ShowWarning("LibTKFSoft : Error while loading texture : %s", fileName().c_str());
  texture_ = std::make_unique<CTexture>(kReplacementSize, kReplacementSize);
  FillWithClouds(*texture_);
}

void CSoftMaterialMap::loadBumpTexture() {
  auto bump = std::make_unique<CBumpTexture>();
  if (bump->Load(fileName().c_str()) != 0) {
    ShowWarning("Lib TKSurface : Error while loading texture : %s", fileName().c_str());
    // A flat height field: the spans light it with the spot alone.
    bump = std::make_unique<CBumpTexture>();
    bump->Create(kReplacementSize, kReplacementSize);
    // The heights must be set before the guard row and the delta table are built from them.
    bump->Fill(0);
    bump->MakePowerOfTwo();
    bump->BuildGuardRow();
    bump->BuildDeltaTable();
  }
  // The raw pointer is taken before the move, which leaves bump empty; texture_ is the owner from
  // then on.
  bumpTexture_ = bump.get();
  texture_ = std::move(bump);
}

void CSoftMaterialMap::apply(CRenderDevice* device) {
  switch (kind()) {
    case kMapDiffuse:
      device->setTexture(texture_.get());
      break;
    case kMapEnvironment:
      device->setEnvironmentTexture(texture_.get());
      break;
    case kMapBump:
      device->setBumpTexture(bumpTexture());
      break;
    // An opacity map hands nothing to the device: its picture is used up during the material's
    // build.
    default:
      break;
  }
}

// --- CSoftMaterial ----------------------------------------------------------------

CSoftMaterial::CSoftMaterial() {
  // All zero until build, unlike the device's defaults.
  shade_ = ShadeMaterial{};
  for (int k = 0; k < 4; ++k) shade_.diffuse[k] = shade_.ambient[k] = shade_.specular[k] = 0.0f;
  shade_.power = 0.0f;
}

std::unique_ptr<CMaterialMap> CSoftMaterial::createMap() { return std::make_unique<CSoftMaterialMap>(); }

// Transparency 0.25 scales to 63.75, truncates to 63 and gives 192. The bounds keep the cast and
// the subtraction within int32_t: the lowest float let through, -2147483392, gives exactly
// 2147483647. NaN, infinities and values outside the bounds give 0.
int32_t CSoftMaterial::opacity() const {
  const float scaled = transparency() * kColourScale;
  const int32_t opaque = 255;
  if (!(scaled > -2147483520.0f && scaled < 2147483520.0f)) return 0;
  return opaque - static_cast<int32_t>(scaled);
}

// All or nothing: one map of a foreign type empties the list. The material is then built as if it
// had no maps, which is why build can ignore the result.
bool CSoftMaterial::collectMaps() {
  softMaps_.clear();
  for (const auto& map : maps()) {
    auto* soft = dynamic_cast<CSoftMaterialMap*>(map.get());
    if (!soft) {
      ShowError("LibTKFSoft : A map of the material %s was not made by the scene renderer", name().c_str());
      softMaps_.clear();
      return false;
    }
    softMaps_.push_back(soft);
  }
  return true;
}

void CSoftMaterial::build(CRenderDevice* device) {
  mapFlags_ = 0;
  diffuse_ = opacity_ = bump_ = environment_ = nullptr;
  collectMaps();
  // With several maps of one kind each is loaded, but the member pointer ends on the last, and
  // only that one is fitted to the diffuse texture.
  for (CSoftMaterialMap* map : softMaps_) {
    switch (map->kind()) {
      case kMapDiffuse:
        mapFlags_ |= kHasDiffuseMap;
        diffuse_ = map;
        break;
      case kMapOpacity:
        mapFlags_ |= kHasOpacityMap;
        opacity_ = map;
        break;
      case kMapBump:
        mapFlags_ |= kHasBumpMap;
        bump_ = map;
        break;
      case kMapEnvironment:
        mapFlags_ |= kHasEnvironmentMap;
        environment_ = map;
        break;
      default:
        break;
    }
    map->load(device);
  }
  fitMapsToDiffuse();
  buildShadeMaterial();
  buildRasterState();
}

void CSoftMaterial::fitMapsToDiffuse() {
  const CTexture* diffuse = diffuse_ ? diffuse_->texture() : nullptr;
  // Without a diffuse texture there is no size to fit to, and the opacity step below is skipped
  // too.
  if (!diffuse) return;
  if (environment_ && environment_->texture()) FitTo(*environment_->texture(), *diffuse);
  if (CBumpTexture* bump = bump_ ? bump_->bumpTexture() : nullptr) {
    // Compared before FitTo, which makes the sizes equal and would hide the change.
    const bool resized = bump->width != diffuse->width || bump->height != diffuse->height;
    FitTo(*bump, *diffuse);
    if (resized) bump->BuildDeltaTable();  // the spans index it with the diffuse texture's index
  }
  if (opacity_ && opacity_->texture()) OpacityToAlpha(*diffuse_->texture(), *opacity_->texture());
}

// Colour channels are scaled but alpha is not: a red of 0.5 becomes 127.5 as diffuse or specular
// and 5 as ambient. Shininess lowers the power, from 50 at 0 through 40 at 0.25 to 10 at 1. The
// table is built once these values are in place.
void CSoftMaterial::buildShadeMaterial() {
  const MaterialHeader& h = header();
  const CColour4* colours[3] = {&h.diffuse, &h.ambient, &h.specular};
  float* targets[3] = {shade_.diffuse, shade_.ambient, shade_.specular};
  const float scales[3] = {kColourScale, kAmbientScale, kColourScale};
  for (int i = 0; i < 3; ++i) {
    targets[i][0] = colours[i]->r * scales[i];
    targets[i][1] = colours[i]->g * scales[i];
    targets[i][2] = colours[i]->b * scales[i];
    targets[i][3] = colours[i]->a;
  }
  const float shininess = h.shininess * kPowerPerShininess;
  shade_.power = (kPowerBase - shininess) * kPowerFactor;
  shade_.buildShadeTable();
}

// state_ holds raw pointers to shade_ and the maps' textures. Loading a map again replaces its
// texture object, so build must run before the next apply.
void CSoftMaterial::apply(CRenderDevice* device) { device->bind(state_); }

// What apply binds: the ramp, the maps' textures (the last map of a kind
// wins, as when each map hands its own over in list order), culling, blend
// and opacity, the raster mode and filter, depth-tested drawing.
void CSoftMaterial::buildRasterState() {
  state_ = RasterState{};
  state_.material = &shade_;
  for (CSoftMaterialMap* map : softMaps_) {
    if (map->kind() == kMapDiffuse) state_.texture = map->texture();
    if (map->kind() == kMapEnvironment) state_.environmentTexture = map->texture();
    if (map->kind() == kMapBump) state_.bumpTexture = map->bumpTexture();
  }
  state_.cullBackFaces = header().twoSided ? 0 : 1;
  // Only a shading block with an unknown shading leaves it standing.
  if (wireframe()) state_.renderMode = kRenderWireframe;
  buildBlend();
  if (shading())
    buildShadingBlockMode(*shading());
  else
    buildPlainMode();
  // These overrides must follow buildBlend and the mode choice. A mix at transparency 0.25 first
  // gets kMix with opacity 192; an opacity map then changes the blend to kAlphaMix and leaves the
  // 192 in place.
  if (mapFlags_ & kHasOpacityMap) state_.blendMode = raster::kAlphaMix;
  if (mapFlags_ & kHasBumpMap) state_.renderMode = kRenderBump;
  state_.bilinear = shading() ? shading()->filter : 0;
  state_.depthMode = kDepthModeTested;
}

void CSoftMaterial::buildBlend() {
  state_.blendMode = raster::kOpaque;
  // The negated test also sends NaN down the opaque path.
  if (!(transparency() > 0.0f)) return;
  const int32_t kind = header().transparencyKind;
  state_.blendMode = kind == kTransparencySubtract ? raster::kSub
                     : kind == kTransparencyMix    ? raster::kMix
                                                   : raster::kAddScaled;
  // Subtractive blending keeps the opacity that RasterState starts with.
  if (state_.blendMode != raster::kSub) state_.opacity = opacity();
}

// The mode can stay unset only when there is a diffuse map; without one, any shading value
// replaces an earlier wireframe choice.
void CSoftMaterial::buildShadingBlockMode(const ShadingBlock& block) {
  if (!(mapFlags_ & kHasDiffuseMap)) {
    state_.renderMode = block.shading == kShadingGouraud ? kRenderFlat : kRenderGouraud;
  } else if (block.shading == 0) {
    state_.renderMode = block.perspective ? kRenderPerspectiveFloat : kRenderAffine;
  } else if (block.shading == kShadingFaceColour) {
    state_.renderMode = kRenderTextureFace;
  } else if (block.shading == kShadingGouraud) {
    state_.renderMode = kRenderTextureGouraud;
  }
}

void CSoftMaterial::buildPlainMode() {
  // Replaces a wireframe choice as well. An environment map counts only together with a diffuse
  // map; alone it leaves this mode.
  state_.renderMode = kRenderGouraud;
  if (mapFlags_ & kHasDiffuseMap)
    state_.renderMode = (mapFlags_ & kHasEnvironmentMap) ? kRenderEnvironment : kRenderAffine;
}

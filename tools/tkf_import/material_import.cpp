/*
 * Turns one assimp material into the player's: first a header of colours, shininess and
 * transparency, then the maps, then a shading block chosen from the maps that were really added.
 * Each picture goes through the texture converter, and only a successful conversion yields a map.
 * What cannot be carried over goes to the report along the way. The order matters, since the
 * opacity fallback needs the diffuse result and the shading block needs both.
 */
#include "tools/tkf_import/material_import.h"

#include <assimp/material.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scene/material.h"
#include "tools/tkf_import/import_report.h"
#include "tools/tkf_import/texture_converter.h"

namespace {

constexpr float kLowestPower = 10.0f;
constexpr float kHighestPower = 50.0f;
constexpr float kPowerBase = 100.0f;
// The range is the base less twice the lowest power, 100 - 20, so that the result spans exactly 0
// to 1.
constexpr float kPowerRange = 80.0f;
constexpr float kDefaultGrey = 0.8f;

// Textures the player has no use for, by the name the report gives them.
struct DroppedKind {
  aiTextureType type;
  const char* name;
};
constexpr DroppedKind kDroppedKinds[] = {
    {aiTextureType_SPECULAR, "specular map"},
    {aiTextureType_AMBIENT, "ambient map"},
    {aiTextureType_EMISSIVE, "emissive map"},
    {aiTextureType_NORMALS, "normal map (the player bumps by heights)"},
    {aiTextureType_SHININESS, "shininess map"},
    {aiTextureType_DISPLACEMENT, "displacement map"},
    {aiTextureType_LIGHTMAP, "light map"},
    {aiTextureType_METALNESS, "metalness map"},
    {aiTextureType_DIFFUSE_ROUGHNESS, "roughness map"},
    {aiTextureType_AMBIENT_OCCLUSION, "occlusion map"},
    {aiTextureType_EMISSION_COLOR, "emission map"},
    {aiTextureType_SHEEN, "sheen map"},
    {aiTextureType_CLEARCOAT, "clear-coat map"},
    {aiTextureType_TRANSMISSION, "transmission map"},
    {aiTextureType_UNKNOWN, "texture of unknown use"},
};

CColour4 Colour(const aiMaterial& material, const char* key, unsigned type, unsigned index, const CColour4& fallback) {
  aiColor4D c;
  if (material.Get(key, type, index, c) != AI_SUCCESS) return fallback;
  return CColour4{c.r, c.g, c.b, c.a};
}

float Float(const aiMaterial& material, const char* key, unsigned type, unsigned index, float fallback) {
  float value = fallback;
  // The result is not checked because a missing key leaves the fallback in value.
  material.Get(key, type, index, value);
  return value;
}

// Alpha is left out of the scaling.
CColour4 Scaled(const CColour4& c, float f) { return CColour4{c.r * f, c.g * f, c.b * f, c.a}; }

struct MapRequest {
  aiTextureType type;
  int32_t kind;
  const char* name;
};

// One map of the kind, from the first texture of the type; the rest are reported.
const TextureConverter::Converted* AddMap(const aiMaterial& material, const MapRequest& request, CMaterial& out,
                                          TextureConverter& textures, ImportReport& report,
                                          std::optional<TextureConverter::Converted>& converted) {
  const unsigned count = material.GetTextureCount(request.type);
  if (count == 0) return nullptr;
  // Three textures of one type add 2 to the total.
  if (count > 1) report.count(std::string(request.name) + " past a material's first", count - 1);
  aiString path;
  unsigned uvIndex = 0;
  if (material.GetTexture(request.type, 0, &path, nullptr, &uvIndex) != AI_SUCCESS) return nullptr;
  // Neither a second coordinate set nor a transform stops the map from being added; the report
  // only tells what is lost.
  if (uvIndex != 0) report.dropped(std::string(request.name) + " on a second texture-coordinate set");
  aiUVTransform transform;
  if (material.Get(AI_MATKEY_UVTRANSFORM(request.type, 0), transform) == AI_SUCCESS &&
      (transform.mScaling != aiVector2D(1.0f, 1.0f) || transform.mRotation != 0.0f ||
       transform.mTranslation != aiVector2D(0.0f, 0.0f))) {
    report.dropped(std::string("texture-coordinate transform of a ") + request.name);
  }
  converted = textures.convert(path.C_Str());
  if (!converted) return nullptr;
  auto map = out.createMap();
  map->setKind(request.kind);
  map->setFileName(converted->fileName);
  out.addMap(std::move(map));
  return &*converted;
}

std::string AlphaMode(const aiMaterial& material) {
  aiString mode;
  // A material without the key gives an empty string, which the caller's test against "OPAQUE"
  // treats like any other mode.
  if (material.Get("$mat.gltf.alphaMode", 0, 0, mode) != AI_SUCCESS) return "";
  return mode.C_Str();
}

}  // namespace

float MaterialOpacity(const aiMaterial& material) {
  float opacity = 1.0f, transparency = 0.0f;
  // The transparency factor is read only when no opacity is given, and is its complement: a factor
  // of 0.3 means an opacity of 0.7.
  if (material.Get(AI_MATKEY_OPACITY, opacity) != AI_SUCCESS &&
      material.Get(AI_MATKEY_TRANSPARENCYFACTOR, transparency) == AI_SUCCESS) {
    opacity = 1.0f - transparency;
  }
  // NaN would pass through clamp unchanged, so anything not finite counts as fully opaque.
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}

float ShininessForExponent(float exponent) {
  // The scale runs backwards: an exponent of 10 or less gives 1, 30 gives 0.5, and 50 or more
  // gives 0.
  const float power = std::clamp(exponent, kLowestPower, kHighestPower);
  return (kPowerBase - 2.0f * power) / kPowerRange;
}

std::unique_ptr<CMaterial> ImportMaterial(const aiMaterial& material, int index, bool opaque,
                                          TextureConverter& textures, ImportReport& report) {
  auto out = std::make_unique<CMaterial>();
  MaterialHeader header;
  header.identifier = index;
  aiString name;
  // An empty name is treated like a missing one, so index 3 becomes "material 3".
  header.name = material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length ? name.C_Str()
                                                                                : "material " + std::to_string(index);
  const CColour4 grey{kDefaultGrey, kDefaultGrey, kDefaultGrey, 1.0f};
  header.diffuse = Colour(material, AI_MATKEY_COLOR_DIFFUSE, grey);
  header.ambient = Colour(material, AI_MATKEY_COLOR_AMBIENT, CColour4{0.0f, 0.0f, 0.0f, 1.0f});
  const float strength = Float(material, AI_MATKEY_SHININESS_STRENGTH, 1.0f);
  // A strength of 0.5 turns a specular component of 0.8 into 0.4; without a strength the colour
  // stays as it is.
  header.specular = Scaled(Colour(material, AI_MATKEY_COLOR_SPECULAR, CColour4{0.0f, 0.0f, 0.0f, 1.0f}), strength);
  const float exponent = Float(material, AI_MATKEY_SHININESS, 0.0f);
  header.shininess = exponent > 0.0f ? ShininessForExponent(exponent) : 0.0f;
  // The header holds the complement of opacity, so 0.25 is stored as 0.75; `opaque` overrides
  // whatever the material says.
  header.transparency = opaque ? 0.0f : 1.0f - MaterialOpacity(material);
  int twoSided = 0;
  material.Get(AI_MATKEY_TWOSIDED, twoSided);
  header.twoSided = twoSided != 0 ? 1 : 0;
  int wireframe = 0;
  material.Get(AI_MATKEY_ENABLE_WIREFRAME, wireframe);
  header.wireframe = wireframe != 0 ? 1 : 0;
  out->setHeader(header);

  // These own the conversion results that `diffuse` and `opacityMap` point into, so they are
  // declared here to last until the shading block is chosen.
  std::optional<TextureConverter::Converted> diffuseFile, opacityFile, bumpFile, reflectionFile;
  const TextureConverter::Converted* diffuse =
      AddMap(material, {aiTextureType_DIFFUSE, kMapDiffuse, "diffuse map"}, *out, textures, report, diffuseFile);
  // The base colour stands in only when the material lists no diffuse texture at all; one that was
  // listed but failed to convert is not replaced.
  if (!diffuse && material.GetTextureCount(aiTextureType_DIFFUSE) == 0) {
    diffuse = AddMap(material, {aiTextureType_BASE_COLOR, kMapDiffuse, "base colour map"}, *out, textures, report,
                     diffuseFile);
  }
  const TextureConverter::Converted* opacityMap =
      AddMap(material, {aiTextureType_OPACITY, kMapOpacity, "opacity map"}, *out, textures, report, opacityFile);
  // A diffuse picture with alpha is its own opacity map, unless the model
  // says its alpha is not meant as coverage.
  if (!opacityMap && diffuse && diffuse->hasAlpha && AlphaMode(material) != "OPAQUE") {
    auto map = out->createMap();
    map->setKind(kMapOpacity);
    map->setFileName(diffuse->fileName);
    out->addMap(std::move(map));
    // Set so that the shading choice below sees a blending material, just as with a separate
    // opacity map.
    opacityMap = diffuse;
  }
  const bool bump =
      AddMap(material, {aiTextureType_HEIGHT, kMapBump, "bump map"}, *out, textures, report, bumpFile) != nullptr;
  const bool reflection = AddMap(material, {aiTextureType_REFLECTION, kMapEnvironment, "reflection map"}, *out,
                                 textures, report, reflectionFile) != nullptr;
  for (const DroppedKind& kind : kDroppedKinds) {
    // Kinds the material does not use count zero and leave no line in the report.
    report.count(kind.name, material.GetTextureCount(kind.type));
  }

  // The shading block: lit and smooth where the fill can be; perspective
  // texturing with alpha where the faces blend; none for a reflection, whose
  // averaging fill the player picks only without one.
  if (reflection && diffuse) return out;
  ShadingBlock block;
  if (diffuse) {
    block.filter = 1;
    // A bump map counts as blending even on an opaque material, so it too selects perspective 1
    // and shading 0 instead of 0 and 2.
    const bool blends = opacityMap || header.transparency > 0.0f || bump;
    block.perspective = blends ? 1 : 0;
    block.shading = blends ? 0 : 2;
  } else {
    block.shading = 1;
  }
  out->setShading(block);
  return out;
}

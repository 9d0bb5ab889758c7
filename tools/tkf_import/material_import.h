#pragma once

#include <memory>

struct aiMaterial;
class CMaterial;
class ImportReport;
class TextureConverter;

// Highlight sharpness: the player's power is (100 − shininess · 80) / 2, so
// the Phong exponents it can show run from 10 to 50.
float ShininessForExponent(float exponent);

// The material's opacity, 0 clear to 1 opaque: the opacity the format gives,
// else one minus its transparency factor, else opaque.
float MaterialOpacity(const aiMaterial& material);

// The player's material for one of the model's: colours, opacity (none when
// `opaque`: the caller found the file's transparency convention misread),
// two sides, the texture maps it can draw and the shading block they need.
std::unique_ptr<CMaterial> ImportMaterial(const aiMaterial& material, int index, bool opaque,
                                          TextureConverter& textures, ImportReport& report);

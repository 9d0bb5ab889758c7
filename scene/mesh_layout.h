#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/mesh.h"

// Byte offsets inside one interleaved vertex.
namespace mesh_layout {

inline constexpr size_t kPositionOffset = 0;
inline constexpr size_t kNormalOffset = 12;
inline constexpr size_t kColourOffset = 24;

// u, v follow the colour when the format has one.
inline constexpr size_t UVOffset(int32_t format) { return format == kFormatNormalColourUV ? 28 : 24; }

}  // namespace mesh_layout

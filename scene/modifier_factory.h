#pragma once

#include <cstdint>
#include <memory>

#include "scene/modifier.h"

// The modifier for the kind chunk id found inside a mesh's modifier chunk;
// null for an id that names no kind (the chunk is then skipped).
std::unique_ptr<CModifier> CreateModifier(int32_t kindChunkId);

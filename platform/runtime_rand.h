#pragma once

// The runtime's generator lives in core/ so that libraries below the
// platform layer (scenes) can draw the same sequence.
#include "core/runtime_rand.h"

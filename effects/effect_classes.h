#pragma once

// The built-in 2D effect classes, each with its row (kClass).
#include "effects/blur_effects.h"
#include "effects/buffer_clear_effects.h"
#include "effects/colour_effects.h"
#include "effects/grid_effects.h"
#include "effects/image_effects.h"
#include "effects/radial_blur_effects.h"
#include "effects/scene_player_effects.h"

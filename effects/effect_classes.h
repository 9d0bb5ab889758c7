#pragma once

// The descriptors of the built-in 2D effect classes.
#include "effects/blur_effects.h"
#include "effects/buffer_clear_effects.h"
#include "effects/colour_effects.h"
#include "effects/grid_effects.h"
#include "effects/image_effects.h"
#include "effects/radial_blur_effects.h"
#include "effects/scene_player_effects.h"

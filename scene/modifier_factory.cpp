/*
 * Turns a kind chunk id into a new modifier that the caller owns, still to be filled by its Load.
 */
#include "scene/modifier_factory.h"

#include "scene/modifier_bend.h"
#include "scene/modifier_skin.h"
#include "scene/modifier_stretch.h"
#include "scene/modifier_twist.h"
#include "scene/modifier_wave.h"

std::unique_ptr<CModifier> CreateModifier(int32_t kindChunkId) {
  switch (kindChunkId) {
    case kModifierSkinChunk:
      return std::make_unique<CModifierSkin>();
    case kModifierBendChunk:
      return std::make_unique<CModifierBend>();
    case kModifierStretchChunk:
      return std::make_unique<CModifierStretch>();
    case kModifierWaveChunk:
      // Wave and ripple share one class; the type passed here selects the formula and the chunk id
      // that Save writes.
      return std::make_unique<CModifierWave>(kModifierWave);
    case kModifierRippleChunk:
      return std::make_unique<CModifierWave>(kModifierRipple);
    case kModifierTwistChunk:
      return std::make_unique<CModifierTwist>();
    default:
      return nullptr;
  }
}

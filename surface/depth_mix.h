#pragma once

#include <cstdint>

// The depth-of-field combine over count pixels: k = clamp((z * focus) >> 16,
// 0, 255) with z the upper 16 bits of the depth word; with mix, each channel
// becomes (soft * (255 - k) + sharp * k) >> 8 (sharp is the pixel itself),
// without it the pixel shows k as grey. A plain per-channel kernel and a
// packed SSE2 twin with the same results; the one in force is chosen once.
void DepthMix(uint32_t* pixels, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix);

void DepthMixPlain(uint32_t* pixels, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix);
void DepthMixSse2(uint32_t* pixels, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix);

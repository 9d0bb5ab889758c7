/*
 * Blends a sharp picture in place with a soft one, weighted per pixel by depth, or shows the
 * weight as grey. DepthMix calls through one stored kernel pointer, set on first use and set again
 * whenever SelectKernel runs. The SSE2 kernel leaves what it does not vectorise to the plain one.
 */
#include "surface/depth_mix.h"

#include <emmintrin.h>

#include <algorithm>

#include "core/kernel_mode.h"
#include "surface/pixel.h"

namespace {

constexpr int kDepthShift = 16;
// Multiplying by 0..255 repeats the level in the low three bytes: 128 gives 0x808080, alpha 0.
constexpr uint32_t kGrey = 0x010101u;

inline uint32_t Sharpness(uint32_t depth, int64_t focus) {
  // For z = 32768 and focus = 256, the result is 8388608 >> 16 = 128.
  const int64_t z = depth >> kDepthShift;
  // A negative distance would give weights outside 0..255: limited at 0.
  return static_cast<uint32_t>(std::clamp<int64_t>((z * focus) >> kDepthShift, 0, pixel::kChannelMax));
}

// Four 16-bit lanes of a and four of b.
inline __m128i Lanes(uint32_t a, uint32_t b) {
  // Arguments run from the highest lane down, so a fills the low four.
  return _mm_set_epi16(static_cast<short>(b), static_cast<short>(b), static_cast<short>(b), static_cast<short>(b),
                       static_cast<short>(a), static_cast<short>(a), static_cast<short>(a), static_cast<short>(a));
}

using DepthMixKernel = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int, int64_t, bool);

DepthMixKernel Choose() { return UsePlainKernels() ? DepthMixPlain : DepthMixSse2; }

DepthMixKernel& Kernel() {
  static DepthMixKernel kernel = Choose();
  return kernel;
}

void SelectKernel() { Kernel() = Choose(); }

const bool kFollowsKernelMode = (AddKernelModeListener(SelectKernel), true);

}  // namespace

void DepthMix(uint32_t* pixels, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix) {
  Kernel()(pixels, soft, depth, count, focus, mix);
}

void DepthMixPlain(uint32_t* px, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix) {
  for (int i = 0; i < count; ++i) {
    const uint32_t sharp = Sharpness(depth[i], focus);
    // The weights sum to 255, so white mixed with white gives 65025 >> 8 = 254.
    px[i] = mix ? pixel::MixOnce(soft[i], px[i], pixel::kChannelMax - sharp, sharp) : sharp * kGrey;
  }
}

void DepthMixSse2(uint32_t* px, const uint32_t* soft, const uint32_t* depth, int count, int64_t focus, bool mix) {
  int i = 0;
  if (mix) {
    const __m128i full = _mm_set1_epi16(static_cast<short>(pixel::kChannelMax));
    for (; i + 4 <= count; i += 4) {
      const __m128i gLo = Lanes(Sharpness(depth[i], focus), Sharpness(depth[i + 1], focus));
      const __m128i gHi = Lanes(Sharpness(depth[i + 2], focus), Sharpness(depth[i + 3], focus));
      pixel::Store4(px + i, pixel::MixOnce4PerPixel(pixel::Load4(soft + i), pixel::Load4(px + i),
                                                    _mm_sub_epi16(full, gLo), gLo, _mm_sub_epi16(full, gHi), gHi));
    }
  }
  // Takes the last zero to three pixels, or all of them without mix, as i is still 0.
  DepthMixPlain(px + i, soft + i, depth + i, count - i, focus, mix);
}

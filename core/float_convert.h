#pragma once

// Float to integer conversions, each named by its rounding and by what it
// does with values beyond the integer range and with NaN. Callers keep the
// rule their results were defined with; the rules differ on purpose.

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace float_convert {

constexpr float kTwoTo31 = 2147483648.0f;
// Beyond this magnitude a float has no meaningful 64-bit integer value.
constexpr float kInt64Reach = 9.0e18f;
// Magnitude below which the processor's 64-bit conversion is used as is.
constexpr float kWrapReach = 4.0e18f;

// Nearest integer, ties to even; beyond the 32-bit range the nearest bound,
// NaN gives 0.
inline int32_t RoundNearestSaturated(float v) {
  if (!(v < kTwoTo31)) return v != v ? 0 : INT32_MAX;
  if (v < -kTwoTo31) return INT32_MIN;
  return static_cast<int32_t>(std::lrintf(v));
}

// Nearest integer, ties to even, as the low 32 bits of the 64-bit result (so
// large values wrap); NaN and values beyond +-4e18 give 0x80000000.
inline int32_t RoundNearestWrapped(float v) {
  if (!(v > -kWrapReach && v < kWrapReach)) return INT32_MIN;
#if defined(__x86_64__) || defined(_M_X64)
  // The processor's conversion in the default rounding mode (nearest, ties to even).
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvtss_si64(_mm_set_ss(v)))));
#else
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(llrintf(v))));
#endif
}

// Truncation towards zero; beyond the 32-bit range the nearest bound, NaN
// gives 0.
inline int32_t TruncSaturated(float v) {
  if (!(v == v)) return 0;
  if (v >= kTwoTo31) return INT32_MAX;
  if (v <= -kTwoTo31) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Truncation towards zero; out of range and NaN give 0x80000000, the
// processor's own "integer indefinite".
inline int32_t TruncOrIndefinite(float v) {
  if (!(v > -kTwoTo31 && v < kTwoTo31)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Truncation towards zero limited to lo..hi; NaN gives lo.
inline int32_t TruncClamped(float v, int32_t lo, int32_t hi) {
  if (!(v >= static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(v);
}

// Truncation towards zero at 64 bits; NaN and values beyond +-9e18 give 0.
inline int64_t TruncInt64OrZero(float v) { return std::fabs(v) < kInt64Reach ? static_cast<int64_t>(v) : 0; }

}  // namespace float_convert

#include "maths/exact_functions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace exact {

namespace {

// π/2 in three parts: 33 + 33 bits, so that k times either is exact for
// k < 2^20, and the rest.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Below this magnitude the three-part reduction is exact enough.
constexpr float kShortReduction = 1048576.0f;  // 2^20

// The first 256 bits of 2/π, most significant first.
constexpr uint64_t kTwoOverPiBits[] = {0xA2F9836E4E441529ull, 0xFC2757D1F534DDC0ull, 0xDB6295993C439041ull,
                                       0xFE5163ABDEBBC561ull};
constexpr int kTwoOverPiBitCount = 256;
constexpr int kWindowBits = 96;  // of 2/π multiplied with the argument's 24 bits

constexpr int kSinTerms = 12;  // x^3/3! .. x^25/25!: far below a double's precision on [-π/4, π/4]
constexpr int kAtanTerms = 16;

constexpr double InverseFactorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= static_cast<double>(i);
  return 1.0 / f;
}

// Bit i of 2/π (weight 2^-i), 0 outside the table.
int TwoOverPiBit(int i) {
  if (i < 1 || i > kTwoOverPiBitCount) return 0;
  const int at = i - 1;
  return static_cast<int>((kTwoOverPiBits[at / 64] >> (63 - at % 64)) & 1u);
}

struct Reduced {
  double r;           // in [-π/4, π/4]
  unsigned quadrant;  // x = r + quadrant·π/2 (mod 2π)
};

// Large arguments: the argument's integer mantissa times the window of 2/π
// bits that matters modulo 4, in 128-bit integers.
Reduced ReduceLong(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const bool negativeArgument = bits >> 31;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 - 23;  // x = mantissa · 2^exponent
  const uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
  // x·2/π = mantissa · Σ bit(i)·2^(exponent - i); the bits with
  // exponent - i >= 2 only add multiples of 4.
  const int first = exponent - 1;
  unsigned __int128 window = 0;
  for (int i = first; i < first + kWindowBits; ++i) window = (window << 1) | static_cast<unsigned>(TwoOverPiBit(i));
  // product = x·2/π mod 4, scaled by 2^(kWindowBits - 2).
  const unsigned __int128 product = window * mantissa;
  constexpr int kFractionBits = kWindowBits - 2;
  unsigned quadrant = static_cast<unsigned>(product >> kFractionBits) & 3u;
  const unsigned __int128 fractionMask = (static_cast<unsigned __int128>(1) << kFractionBits) - 1;
  unsigned __int128 fraction = product & fractionMask;
  bool negative = false;
  if (fraction >> (kFractionBits - 1)) {  // past one half: the next quadrant, from below
    fraction = (static_cast<unsigned __int128>(1) << kFractionBits) - fraction;
    quadrant = (quadrant + 1) & 3u;
    negative = true;
  }
  // Its leading 64 bits in a double (53 of them kept), however small it is.
  int shift = 0;
  while (shift < kFractionBits && !((fraction << shift) >> (kFractionBits - 1))) ++shift;
  const uint64_t top = static_cast<uint64_t>(((fraction << shift) >> (kFractionBits - 64)) & ~uint64_t{0});
  const double f = std::ldexp(static_cast<double>(top), -64 - shift);
  const double r = f * kHalfPi;
  const Reduced positive{negative ? -r : r, quadrant};
  // sin and cos of -x from those of x: -r in the mirrored quadrant.
  if (negativeArgument) return {-positive.r, (4u - positive.quadrant) & 3u};
  return positive;
}

Reduced Reduce(float x) {
  if (std::fabs(x) >= kShortReduction) return ReduceLong(x);
  const double d = x;
  const double k = std::nearbyint(d * kTwoOverPi);
  const double r = ((d - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  return {r, static_cast<unsigned>(static_cast<int64_t>(k) & 3)};
}

// sin and cos on [-π/4, π/4], Taylor series to well past double precision.
double SinKernel(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int k = kSinTerms; k >= 1; --k)
    sum = (k % 2 ? -InverseFactorial(2 * k + 1) : InverseFactorial(2 * k + 1)) + r2 * sum;
  return r + r * (r2 * sum);
}

double CosKernel(double r) {
  const double r2 = r * r;
  double sum = 0.0;
  for (int k = kSinTerms; k >= 1; --k) sum = (k % 2 ? -InverseFactorial(2 * k) : InverseFactorial(2 * k)) + r2 * sum;
  return 1.0 + r2 * sum;
}

double SinOf(const Reduced& a) {
  switch (a.quadrant) {
    case 0:
      return SinKernel(a.r);
    case 1:
      return CosKernel(a.r);
    case 2:
      return -SinKernel(a.r);
    default:
      return -CosKernel(a.r);
  }
}

double CosOf(const Reduced& a) { return SinOf({a.r, (a.quadrant + 1) & 3u}); }

// atan for any double: halved twice by atan t = 2·atan(t / (1 + √(1 + t²)))
// after folding |t| > 1 onto 1/|t|, then its series on |t| <= tan(π/16).
double AtanOf(double t) {
  if (std::isnan(t)) return t;
  const bool negative = t < 0.0;
  double a = std::fabs(t);
  const bool folded = a > 1.0;
  if (folded) a = 1.0 / a;  // 1/inf = 0: atan(inf) = π/2
  for (int i = 0; i < 2; ++i) a = a / (1.0 + std::sqrt(1.0 + a * a));
  const double a2 = a * a;
  double sum = 0.0;
  for (int k = kAtanTerms; k >= 1; --k) sum = (k % 2 ? -1.0 : 1.0) / static_cast<double>(2 * k + 1) + a2 * sum;
  double result = 4.0 * (a + a * (a2 * sum));
  if (folded) result = kHalfPi - result;
  return negative ? -result : result;
}

}  // namespace

float sinf(float x) {
  if (!std::isfinite(x)) return x - x;  // NaN
  if (x == 0.0f) return x;              // keeps the sign of zero
  return static_cast<float>(SinOf(Reduce(x)));
}

float cosf(float x) {
  if (!std::isfinite(x)) return x - x;
  return static_cast<float>(CosOf(Reduce(x)));
}

float tanf(float x) {
  if (!std::isfinite(x)) return x - x;
  if (x == 0.0f) return x;
  const Reduced a = Reduce(x);
  return static_cast<float>(SinOf(a) / CosOf(a));
}

float atanf(float x) {
  if (x == 0.0f) return x;
  return static_cast<float>(AtanOf(x));
}

float atan2f(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool left = std::signbit(x);
  double angle;
  if (y == 0.0f) {
    angle = left ? kPi : 0.0;
  } else if (x == 0.0f) {
    angle = kHalfPi;
  } else if (std::isinf(x) && std::isinf(y)) {
    angle = left ? 3.0 * kQuarterPi : kQuarterPi;
  } else {
    const double a = AtanOf(std::fabs(static_cast<double>(y)) / std::fabs(static_cast<double>(x)));
    angle = left ? kPi - a : a;
  }
  return static_cast<float>(std::signbit(y) ? -angle : angle);
}

float asinf(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);
  if (x == 0.0f) return x;
  const double d = x;
  return static_cast<float>(2.0 * AtanOf(d / (1.0 + std::sqrt((1.0 - d) * (1.0 + d)))));
}

float acosf(float x) {
  if (!(std::fabs(x) <= 1.0f)) return (x - x) / (x - x);  // NaN, also for NaN in
  const double d = x;
  return static_cast<float>(2.0 * AtanOf(std::sqrt((1.0 - d) / (1.0 + d))));
}

}  // namespace exact

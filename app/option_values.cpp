/*
 * Turns option texts into numbers, accepting a text only when all of it is used and the value is
 * in range, and words the refusal of a bad one.
 */
#include "app/option_values.h"

#include <cfloat>
#include <charconv>
#include <cmath>

// "12x" stores 12 and still returns false, so *frames counts only after true. A minus sign is
// refused, the type being unsigned.
bool ParseFrameCount(const std::string& text, uint64_t* frames) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *frames);
  return error == std::errc() && stop == end;
}

bool ParseSeconds(const std::string& text, float* seconds) {
  const char* end = text.data() + text.size();
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Read as a double, a number such as 1e39 is still finite and can be refused before the cast to
  // float.
  if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0.0 || value > FLT_MAX) return false;
  *seconds = static_cast<float>(value);
  return true;
}

std::string OutOfRangeText(const char* what, const std::string& range, const std::string& value) {
  return std::string("expected ") + what + " from " + range + ", not '" + value + "'";
}

bool ParseScreenSize(const std::string& text, uint32_t* width, uint32_t* height) {
  const size_t x = text.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  uint32_t sides[2] = {0, 0};
  const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    // Five digits are enough for 16384 and keep the sum at 99,999 or less, so it cannot overflow.
    // "000640" is refused for its length.
    if (parts[i].size() > 5) return false;
    for (char c : parts[i]) {
      if (c < '0' || c > '9') return false;
      sides[i] = sides[i] * 10 + static_cast<uint32_t>(c - '0');
    }
    if (sides[i] < 1 || sides[i] > 16384) return false;
  }
  *width = sides[0];
  *height = sides[1];
  return true;
}

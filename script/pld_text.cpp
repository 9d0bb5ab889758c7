// The pieces both directions of the text form use.

#include "script/pld_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/error_log.h"
#include "core/stream.h"
#include "effects/builtin_classes.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/music_part.h"
#include "demo/param_value.h"
#include "demo/part.h"
#include "demo/part_time.h"
#include "demo/synchro.h"
#include "demo/transition.h"
#include "maths/float_controller.h"
#include "script/pld_text_internal.h"

namespace pld {
namespace detail {

// ---- numbers ------------------------------------------------------------------

uint32_t FloatBits(float f) {
  // Copying the bytes reads the pattern without breaking the aliasing rules, as a pointer cast
  // would.
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

Json FloatToJson(float f) {
  // JSON has no NaN or infinity, so these are written as text holding their bits.
  if (!std::isfinite(f)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08" PRIx32, FloatBits(f));
    return Json(buf);
  }
  // Whole numbers below 2^24 are written without a fraction: 3.0f gives 3. Negative zero is kept
  // out because the integer 0 would lose its sign.
  if (f == std::floor(f) && std::fabs(f) < 16777216.0f && !(f == 0.0f && std::signbit(f)))
    return Json(static_cast<int64_t>(f));
  char buf[40];
  // Finds the shortest decimal that reads back to the same bits: 0.1f succeeds at one digit, where
  // a direct conversion to double would show 0.10000000149011612.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    const double d = std::strtod(buf, nullptr);
    if (FloatBits(static_cast<float>(d)) == FloatBits(f)) return Json(d);
  }
  return Json(static_cast<double>(f));
}

}  // namespace detail

const char* KindName(int kind) { return kind >= 0 && kind <= 8 ? detail::kKindNames[kind] : ""; }

bool LooksLikeText(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') continue;
    return b == '{' || b == '[' || b == '/';
  }
  // An empty file or one of blanks only is not text, so LoadScriptBytes passes it on as script
  // bytes.
  return false;
}

bool LoadScriptBytes(const std::string& path, std::vector<uint8_t>* bytes, std::vector<std::string>* problems,
                     std::vector<std::string>* warnings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems->push_back("LibDemo : Cannot open pld file " + path);
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    problems->push_back("cannot read " + path);
    return false;
  }
  if (!LooksLikeText(file)) {
    *bytes = std::move(file);
    return true;
  }
  // The path serves as the source name in the compiler's messages.
  return Compile(std::string(file.begin(), file.end()), path, bytes, problems, warnings);
}

void EnsureClasses() {
  // Repeated calls do nothing once the list holds a class.
  if (CClassList::Instance()->Count() == 0) RegisterBuiltinClasses(*CClassList::Instance());
}

}  // namespace pld

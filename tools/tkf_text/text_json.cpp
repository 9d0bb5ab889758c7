/*
 * Converts floats to JSON and back without losing a bit, prints a JSON tree in a layout fit for
 * editing, and records the line on which each value of a text starts. Pretty decides line breaks
 * by asking IsFlat and Compact about each value. LineMap does its whole walk in the constructor,
 * sharing one position and line counter among Skip, Key and Value; Line afterwards just looks up
 * the result.
 */
#include "tools/tkf_text/text_json.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tkf {

namespace {

// Comparing bits rather than values tells -0 from 0, which == does not.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// Deeper nesting than any scene needs is refused before parsing: the walks
// recurse once per level.
constexpr int kMaxNesting = 200;
constexpr size_t kLineWidth = 100;

bool IsPlain(const Json& value) { return !value.is_array() && !value.is_object(); }

// Plain values, or containers of plain values only.
bool IsFlat(const Json& value) {
  if (IsPlain(value)) return true;
  // One level of plain arrays is allowed inside: {"a": 1, "b": [1, 2]} is flat, {"a": {"b": 1}} is
  // not.
  for (const Json& item : value)
    if (!IsPlain(item) && !(item.is_array() && std::all_of(item.begin(), item.end(), IsPlain))) return false;
  return true;
}

// Like dump(), but with a space after each comma and colon: {"a": 1, "b": [2, 3]}. Keys go through
// dump() to be quoted and escaped.
std::string Compact(const Json& value) {
  if (IsPlain(value)) return value.dump();
  std::string out = value.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    if (value.is_object()) out += Json(it.key()).dump() + ": ";
    out += Compact(it.value());
  }
  return out + (value.is_array() ? "]" : "}");
}

void Pretty(const Json& value, int indent, std::string& out) {
  const std::string compact = Compact(value);
  // Three kinds of value stay on one line: empty or plain ones, flat ones that fit the width with
  // their indent (at indent 4, up to 96 characters), and arrays of plain values at any length. The
  // width test does not count the key before the value.
  if (value.empty() || IsPlain(value) ||
      (IsFlat(value) && compact.size() + static_cast<size_t>(indent) <= kLineWidth) ||
      (value.is_array() && std::all_of(value.begin(), value.end(), IsPlain))) {
    out += compact;
    return;
  }
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  out += value.is_array() ? "[\n" : "{\n";
  size_t i = 0;
  for (auto it = value.begin(); it != value.end(); ++it, ++i) {
    out += inner;
    if (value.is_object()) out += Json(it.key()).dump() + ": ";
    // A record of a big array stays on its line, however long.
    if (value.is_array() && IsFlat(it.value()))
      out += Compact(it.value());
    else
      Pretty(it.value(), indent + 2, out);
    out += i + 1 < value.size() ? ",\n" : "\n";
  }
  out += std::string(static_cast<size_t>(indent), ' ') + (value.is_array() ? "]" : "}");
}

}  // namespace

Json FloatToJson(float value) {
  // JSON has no number for infinity or NaN, so the bits are written as a string, which JsonToFloat
  // turns back.
  if (!std::isfinite(value)) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIx32, Bits(value));
    return Json(text);
  }
  // Whole numbers print without a fraction, 3 and not 3.0. Negative zero is left out because an
  // integer would lose its sign.
  if (value == std::floor(value) && std::fabs(value) < 16777216.0f && !(value == 0.0f && std::signbit(value)))
    return Json(static_cast<int64_t>(value));
  char text[40];
  // Tries more digits until the text gives the same float. 0.1f succeeds at one digit and prints
  // as 0.1, whereas widening it directly to double would print 0.10000000149011612.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    const double back = std::strtod(text, nullptr);
    if (Bits(static_cast<float>(back)) == Bits(value)) return Json(back);
  }
  return Json(static_cast<double>(value));
}

bool JsonToFloat(const Json& value, float* result) {
  if (value.is_number()) {
    const double d = value.get<double>();
    // The limit is the largest finite float; converting a larger double to float would be
    // undefined.
    if (!std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38) return false;
    *result = static_cast<float>(d);
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // "0x" and eight digits make ten characters, the form FloatToJson writes.
  if (text.size() != 10 || text.compare(0, 2, "0x") != 0) return false;
  char* end = nullptr;
  const unsigned long bits = std::strtoul(text.c_str() + 2, &end, 16);
  if (*end != '\0') return false;
  const auto word = static_cast<uint32_t>(bits);
  std::memcpy(result, &word, 4);
  return true;
}

std::string PrettyText(const Json& document) {
  std::string out;
  Pretty(document, 0, out);
  return out + "\n";
}

LineMap::LineMap(const std::string& text) : text_(text) {
  Skip();
  Value("", 0);
}

int LineMap::Line(std::string path) const { return json_text::LineOf(lines_, std::move(path)); }

void LineMap::Skip() { json_text::SkipBlanks(text_, &at_, &line_); }

// A quoted string, with its escapes decoded as far as a key needs them.
std::string LineMap::Key() {
  std::string raw;
  ++at_;
  while (at_ < text_.size() && text_[at_] != '"') {
    // An escape is copied as a pair so that \" does not end the string.
    if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
      raw += text_.substr(at_, 2);
      at_ += 2;
    } else {
      if (text_[at_] == '\n') ++line_;
      raw += text_[at_++];
    }
  }
  // An unclosed string leaves the position past the end of the text, so the tests on it use < and
  // >= rather than equality.
  ++at_;
  try {
    // The parser decodes the key's escapes, so that paths match those built from the parsed tree.
    // A malformed key is used as written.
    return Json::parse("\"" + raw + "\"").get<std::string>();
  } catch (const Json::exception&) {
    return raw;
  }
}

void LineMap::Value(const std::string& path, int depth) {
  // emplace keeps the first line when a key occurs twice.
  lines_.emplace(path, line_);
  if (at_ >= text_.size()) return;
  const char c = text_[at_];
  if ((c == '{' || c == '[') && depth >= kMaxNesting) {
    // Moving to the end of the text makes the enclosing loops finish too. The root has depth 0, so
    // the 201st nested container is the one refused.
    if (fault_.empty())
      fault_ = std::to_string(line_) + ": " + (path.empty() ? "/" : path) + ": nested deeper than " +
               std::to_string(kMaxNesting) + " levels";
    at_ = text_.size();
    return;
  }
  if (c == '{' || c == '[') {
    const char close = c == '{' ? '}' : ']';
    ++at_;
    Skip();
    int index = 0;
    while (at_ < text_.size() && text_[at_] != close) {
      std::string step = std::to_string(index++);
      if (c == '{') {
        step = PointerStep(Key());
        Skip();
        ++at_;  // the colon
        Skip();
      }
      Value(path + "/" + step, depth + 1);
      Skip();
      // A missing comma is tolerated here; reporting bad syntax is left to the parser.
      if (at_ < text_.size() && text_[at_] == ',') ++at_;
      Skip();
    }
    ++at_;
  } else if (c == '"') {
    Key();
  } else {
    // A bare word: every step consumes at least one byte.
    do ++at_;
    while (at_ < text_.size() && !std::strchr(",]}: \t\r\n/\"", text_[at_]));
  }
}

}  // namespace tkf

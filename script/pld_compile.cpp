// Compiling: text to engine objects, checked as the loader would, then the
// engine's Save writes the script.

#include "script/pld_text.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/error_log.h"
#include "core/gcc_false_positives.h"
#include "core/json_text_lines.h"
#include "core/stream.h"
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
#include "script/class_docs.h"
#include "script/name_suggestion.h"
#include "script/pld_text_internal.h"
#include "script/synchro_tempo.h"

namespace pld {

using namespace detail;

namespace {

// kSectionNames is indexed by record id, so the index found here is what Section switches on and
// what Part passes to FSBeginChunk as the chunk id. -1 means no section has that name.
int SectionId(const std::string& name) {
  for (int i = 0; i < 5; ++i)
    if (name == kSectionNames[i]) return i;
  return -1;
}

// ---- numbers and strings ------------------------------------------------------

bool FromHex(const std::string& text, std::vector<uint8_t>* out) {
  // Two digits make one byte, so an odd length is refused before out is touched. A bad digit
  // further on also returns false but leaves the bytes read so far in out, so callers use out only
  // after true.
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "A3" gives 10 * 16 + 3 = 163.
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// Words for the "got ..." half of a problem. The parser keeps non-negative integers as unsigned
// and negative ones as signed, so both types read as "an integer".
std::string JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "a value";
  }
}

// ---- where things are in the text ----------------------------------------------

// Deeper nesting than any script needs is refused before parsing: the walk
// below recurses once per level and builds a path as long as the depth.
constexpr int kMaxNesting = 64;

// Maps the path of every value of the text to the line where it starts. It
// runs before the parser, so it must get through any text, valid or not:
// every step consumes at least one byte. On the way it refuses what the
// parser would let through badly: nesting past kMaxNesting and numbers no
// double holds.
class LineMap {
 public:
  // The constructor does the whole walk; Line and Fault afterwards read only lines_ and fault_.
  // The root has an empty path and depth 0.
  explicit LineMap(const std::string& text) : s_(text) {
    Skip();
    Value("", 0);
  }
  int Line(std::string path) const { return json_text::LineOf(lines_, std::move(path)); }
  // "LINE: PATH: what is wrong", empty while the text is fine.
  const std::string& Fault() const { return fault_; }

 private:
  // Keeps the first fault and moves i_ to the end of the text. The loops of the enclosing calls
  // test i_ against the size, so they stop and the recursion unwinds without recording further
  // values.
  void Fail(const std::string& path, const std::string& message) {
    if (fault_.empty()) fault_ = std::to_string(line_) + ": " + (path.empty() ? "/" : path) + ": " + message;
    i_ = s_.size();
  }
  void Skip() { json_text::SkipBlanks(s_, &i_, &line_); }
  std::string String() {
    std::string raw;
    ++i_;  // opening quote
    while (i_ < s_.size() && s_[i_] != '"') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
        raw += s_.substr(i_, 2);
        i_ += 2;
        if (raw.back() == 'u') {
          raw += s_.substr(std::min(i_, s_.size()), 4);
          i_ += 4;
        }
      } else {
        // A raw line break is not valid in a JSON string, but it is counted so that a fault found
        // further on still names the right line.
        if (s_[i_] == '\n') ++line_;
        raw += s_[i_++];
      }
    }
    ++i_;
    // The JSON parser does the unescaping. Where it rejects the string, the raw bytes serve as the
    // key: the walk has to go on, and the real parse will report the error.
    try {
      return Json::parse("\"" + raw + "\"").get<std::string>();
    } catch (...) {
      return raw;
    }
  }
  // A bare word: a number, true, false or null (or a syntax error the
  // parser will name).
  void Word(const std::string& path) {
    const size_t begin = i_;
    // The do-while takes the first byte whatever it is, even a stray ':' or '}'. That guarantees
    // progress when Value is called on something that starts no value.
    do ++i_;
    while (i_ < s_.size() && !std::strchr(",]}: \t\r\n/\"", s_[i_]));
    const std::string word = s_.substr(begin, i_ - begin);
    if (word[0] != '-' && !std::isdigit(static_cast<unsigned char>(word[0]))) return;
    errno = 0;
    const double value = std::strtod(word.c_str(), nullptr);
    // strtod may set ERANGE for underflow too, but its result is then tiny or zero, so 1e-999
    // passes and 1e999 is refused.
    if (errno == ERANGE && std::isinf(value)) Fail(path, "the number " + word + " is out of range");
  }
  void Value(const std::string& path, int depth) {
    // Recorded before the bounds test, so the root has a line even in an empty text. A key
    // repeated in one object gives the same path again, and emplace keeps the line of its first
    // occurrence.
    lines_.emplace(path, line_);
    if (i_ >= s_.size()) return;
    const char c = s_[i_];
    // The root is at depth 0, so 64 lists inside one another pass and the 65th is refused. A plain
    // value at depth 64 is still fine.
    if ((c == '{' || c == '[') && depth >= kMaxNesting) {
      Fail(path, "nested deeper than " + std::to_string(kMaxNesting) + " levels");
      return;
    }
    if (c == '{') {
      ++i_;
      Skip();
      // The loop does not check that quotes and colons are really there: it steps over one byte in
      // place of each and leaves wrong punctuation to the parser. String and the colon step both
      // advance i_, so the loop ends on any text.
      while (i_ < s_.size() && s_[i_] != '}') {
        const std::string key = String();
        Skip();
        ++i_;  // colon
        Skip();
        // The Compiler applies PointerStep to keys as well, so both sides spell a path the same
        // way and Line can find it.
        Value(path + "/" + json_text::PointerStep(key), depth + 1);
        Skip();
        if (i_ < s_.size() && s_[i_] == ',') ++i_;
        Skip();
      }
      ++i_;
    } else if (c == '[') {
      ++i_;
      Skip();
      int index = 0;
      while (i_ < s_.size() && s_[i_] != ']') {
        // Elements count from 0, as in the Compiler's paths: the second layer of the first part is
        // /visual1/0/layers/1.
        Value(path + "/" + std::to_string(index++), depth + 1);
        Skip();
        if (i_ < s_.size() && s_[i_] == ',') ++i_;
        Skip();
      }
      ++i_;
    } else if (c == '"') {
      String();
    } else {
      Word(path);
    }
  }

  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1;
  std::map<std::string, int> lines_;
  std::string fault_;
};

// The parser takes a NUL byte for the end of the text; anywhere in it, it is
// refused with its place. "LINE: column C: ..." or empty.
std::string NulByteFault(const std::string& text) {
  // Lines and columns count from 1, columns in bytes. For "ab", a line break and then a NUL, at is
  // 3 and the break is at 2, so the column is 3 - 2 = 1 and the line is 1 + 1 = 2. With no break
  // before it, the column is at + 1.
  const size_t at = text.find('\0');
  if (at == std::string::npos) return "";
  const size_t lineStart = text.rfind('\n', at);
  const size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
  const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return std::to_string(line) + ": column " + std::to_string(column) + ": a NUL byte is not allowed in the text";
}

// =================================================================================
// Compiling: text to engine objects, then the engine's Save.
// =================================================================================

class Compiler {
 public:
  // Walks the parsed document once, builds an engine object for each list entry and saves it at
  // once as a chunk. After a problem, checking goes on where it can, so one run reports many of
  // them, but nothing more is saved: the save steps require an empty problem list. lines, problems
  // and warnings are borrowed and must outlive the compiler.
  Compiler(const LineMap& lines, const std::string& source, std::vector<std::string>* problems,
           std::vector<std::string>* warnings)
      : lines_(lines), source_(source), problems_(problems), warnings_(warnings) {}

  void Problem(const std::string& path, const std::string& message) { problems_->push_back(Where(path) + message); }
  void Warning(const std::string& path, const std::string& message) {
    warnings_->push_back(Where(path) + "warning: " + message);
  }
  // What the compiler did on the author's behalf (a default filled in).
  void Note(const std::string& path, const std::string& message) {
    warnings_->push_back(Where(path) + "note: " + message);
  }

  bool Run(const Json& doc, FileSaver& saver);

 private:
  std::string Where(const std::string& path) const {
    return source_ + ":" + std::to_string(lines_.Line(path)) + ": " + (path.empty() ? "/" : path) + ": ";
  }

  // Key checks: every key of obj must be one of allowed.
  void Keys(const Json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
    // There is no result to test. An unknown key is recorded as a problem, and that alone keeps
    // the object from being saved, so callers can carry on and check the rest.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) {
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        Problem(path + "/" + json_text::PointerStep(it.key()),
                "unknown key \"" + it.key() + "\" (expected one of " + list + ")");
      }
    }
  }

  bool Object(const Json& j, const std::string& path, const char* what) {
    if (j.is_object()) return true;
    Problem(path, std::string("expected ") + what + " (an object), got " + JsonTypeName(j));
    return false;
  }

  // The flag passes down from part to layer to effect and can only be switched on: once inherited,
  // "unchecked": false further in has no effect, though its type is still checked.
  bool Unchecked(const Json& obj, const std::string& path, bool inherited) {
    auto it = obj.find("unchecked");
    if (it != obj.end() && !it->is_boolean())
      Problem(path + "/unchecked", "expected true or false, got " + JsonTypeName(*it));
    if (inherited) return true;
    return it != obj.end() && it->is_boolean() && it->get<bool>();
  }

  // Accepts a JSON number, or a string of "0x" and eight hex digits that gives the float's exact
  // bits: "0x3F800000" is 1.0. The string form also reaches values a JSON number cannot write,
  // such as infinity ("0x7F800000"), as the range test applies to numbers alone.
  bool GetFloat(const Json& j, const std::string& path, float* out) {
    if (j.is_number()) {
      const double value = j.get<double>();
      *out = static_cast<float>(value);
      // 1e39 fits a double, so LineMap lets it through, but it is too large for a float and is
      // refused here.
      if (std::isinf(*out)) {
        Problem(path, "the number " + j.dump() + " is out of range for a float");
        return false;
      }
      return true;
    }
    if (j.is_string()) {
      const std::string s = j.get<std::string>();
      if (s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::vector<uint8_t> b;
        if (FromHex(s.substr(2), &b)) {
          // The first two digits are the highest byte, whatever the byte order of the machine.
          // memcpy then copies the bits without converting the number.
          const uint32_t bits = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
          std::memcpy(out, &bits, 4);
          return true;
        }
      }
    }
    Problem(path, "expected a number, got " + JsonTypeName(j));
    return false;
  }

  bool GetInt(const Json& j, const std::string& path, int64_t lo, int64_t hi, int64_t* out) {
    if (j.is_number_integer()) {
      // is_number_integer is true for unsigned numbers too. One above INT64_MAX is held at
      // INT64_MAX, since 18446744073709551615 read as int64_t would be -1 and could pass the range
      // test. The message prints j itself, so it shows the original number.
      const int64_t v =
          j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : j.get<int64_t>();
      if (v < lo || v > hi) {
        Problem(path, "integer " + j.dump() + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        return false;
      }
      *out = v;
      return true;
    }
    Problem(path, "expected an integer, got " + JsonTypeName(j));
    return false;
  }

  // Strings come as JSON strings or as {"bytes": HEX}. The second form carries bytes that are not
  // valid UTF-8, which the parser refuses in a plain string: {"bytes": "E9"} is the single byte
  // 0xE9.
  bool GetString(const Json& j, const std::string& path, std::string* out) {
    if (j.is_string()) {
      *out = j.get<std::string>();
      if (out->find('\0') == std::string::npos) return true;
      // The script keeps a string up to its first NUL.
      Problem(path, "a string cannot hold \\u0000");
      return false;
    }
    if (j.is_object() && j.size() == 1 && j.contains("bytes") && j["bytes"].is_string()) {
      std::vector<uint8_t> b;
      if (FromHex(j["bytes"].get<std::string>(), &b)) {
        out->assign(b.begin(), b.end());
        if (out->find('\0') == std::string::npos) return true;
      }
    }
    Problem(path, "expected a string, got " + JsonTypeName(j));
    return false;
  }

  // [[time, value], ...] into a parameter curve (time and value only).
  bool ParamCurve(const Json& j, const std::string& path, CTCBFloatController* curve) {
    if (!j.is_array()) {
      Problem(path, "expected a curve [[time, value], ...], got " + JsonTypeName(j));
      return false;
    }
    // A bad key is reported and skipped so that the keys after it are checked too. curve may then
    // be partly filled, and the false result tells the caller to drop it.
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string kp = path + "/" + std::to_string(i);
      const Json& key = j[i];
      if (!key.is_array() || key.size() != 2) {
        Problem(kp, "a curve key is [time, value]");
        ok = false;
        continue;
      }
      float t = 0, v = 0;
      if (!GetFloat(key[0], kp + "/0", &t) || !GetFloat(key[1], kp + "/1", &v)) {
        ok = false;
        continue;
      }
      curve->AddKey(t, v);
    }
    return ok;
  }

  // A key track of a layer or synchro.
  std::unique_ptr<CFloatController> Track(const Json& j, const std::string& path) {
    // An object means a sampled track, a list a TCB track whose keys may carry extra fields. Null
    // is returned only when the shape of the whole is wrong. A bad key is reported and left out,
    // and the track still comes back: the recorded problem, not the result, is what prevents the
    // save.
    if (j.is_object()) {
      Keys(j, path, {"sampled"});
      if (!j.contains("sampled") || !j["sampled"].is_array()) {
        Problem(path, "expected [[time, value], ...] or {\"sampled\": [[time, value], ...]}");
        return nullptr;
      }
      auto track = std::make_unique<CSampledFloatController>();
      const Json& keys = j["sampled"];
      for (size_t i = 0; i < keys.size(); ++i) {
        const std::string kp = path + "/sampled/" + std::to_string(i);
        float t = 0, v = 0;
        if (!keys[i].is_array() || keys[i].size() != 2) {
          Problem(kp, "a sampled key is [time, value]");
          continue;
        }
        if (GetFloat(keys[i][0], kp + "/0", &t) && GetFloat(keys[i][1], kp + "/1", &v)) track->AddKey(t, v);
      }
      return track;
    }
    if (!j.is_array()) {
      Problem(path, "expected a curve [[time, value], ...], got " + JsonTypeName(j));
      return nullptr;
    }
    auto track = std::make_unique<CTCBFloatController>();
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string kp = path + "/" + std::to_string(i);
      const Json& key = j[i];
      if (!key.is_array() || key.size() < 2 || key.size() > 3 || (key.size() == 3 && !key[2].is_object())) {
        Problem(kp, "a curve key is [time, value] or [time, value, {fields}]");
        continue;
      }
      // Fields the text leaves out keep the values TCBFloatKey starts with.
      auto k = std::make_unique<TCBFloatKey>();
      bool ok = GetFloat(key[0], kp + "/0", &k->time) && GetFloat(key[1], kp + "/1", &k->value);
      if (key.size() == 3) {
        const Json& extra = key[2];
        Keys(extra, kp + "/2", {"tension", "continuity", "bias", "easeIn", "easeOut", "spin", "in", "out"});
        const std::pair<const char*, float*> fields[] = {{"tension", &k->tension}, {"continuity", &k->continuity},
                                                         {"bias", &k->bias},       {"easeIn", &k->easeIn},
                                                         {"easeOut", &k->easeOut}, {"spin", &k->spin}};
        // GetFloat stands left of && so that it runs for each field even after one has failed; the
        // tangents below use the same order.
        for (const auto& [name, field] : fields)
          if (extra.contains(name)) ok = GetFloat(extra[name], kp + "/2/" + name, field) && ok;
        for (const char* name : {"in", "out"}) {
          if (!extra.contains(name)) continue;
          const Json& v = extra[name];
          float* dest = std::strcmp(name, "in") == 0 ? k->inTangent : k->outTangent;
          if (!v.is_array() || v.size() != 4) {
            Problem(kp + "/2/" + name, "a tangent is a list of four numbers");
            ok = false;
            continue;
          }
          for (size_t c = 0; c < 4; ++c)
            ok = GetFloat(v[c], kp + "/2/" + name + "/" + std::to_string(c), &dest[c]) && ok;
        }
      }
      if (ok) track->AddKey(*k);
    }
    return track;
  }

  // Reads j as one value of the given kind, or reports a problem and returns null. The kind
  // decides what JSON is accepted: 1 is fine for an integer, a float and a bool, but not for a
  // string. Types are tested here before the helpers are called so that the message can name the
  // kind.
  std::unique_ptr<CParamValue> Value(int kind, const Json& j, const std::string& path) {
    const std::string want = std::string(" (kind ") + std::to_string(kind) + " \"" + KindName(kind) + "\")";
    switch (kind) {
      case kParamPosition:
      case kParamInt: {
        int64_t v = 0;
        if (!j.is_number_integer()) {
          Problem(path, "expected an integer" + want + ", got " + JsonTypeName(j));
          return nullptr;
        }
        if (!GetInt(j, path, INT32_MIN, INT32_MAX, &v)) return nullptr;
        auto p = std::make_unique<CIntValue>(static_cast<uint8_t>(kind));
        p->value = static_cast<int32_t>(v);
        return p;
      }
      case kParamBool: {
        auto p = std::make_unique<CBoolValue>();
        if (j.is_boolean()) {
          p->value = j.get<bool>() ? 1 : 0;
          return p;
        }
        int64_t v = 0;
        // An integer from 0 to 255 is kept as the byte it is, so a value like 2 is not reduced to
        // 1.
        if (j.is_number_integer() && GetInt(j, path, 0, 255, &v)) {
          p->value = static_cast<uint8_t>(v);
          return p;
        }
        // An integer outside 0..255 has already been reported by GetInt; testing the type again
        // avoids a second problem for it.
        if (!j.is_number_integer()) Problem(path, "expected true or false" + want + ", got " + JsonTypeName(j));
        return nullptr;
      }
      case kParamFloat: {
        auto p = std::make_unique<CFloatValue>();
        // Strings pass this test because GetFloat reads the "0x..." form; it refuses other strings
        // itself.
        if (!j.is_number() && !j.is_string()) {
          Problem(path, "expected a number" + want + ", got " + JsonTypeName(j));
          return nullptr;
        }
        if (!GetFloat(j, path, &p->value)) return nullptr;
        return p;
      }
      case kParamColor: {
        auto p = std::make_unique<CColorValue>();
        std::vector<uint8_t> b;
        // Nine characters are '#' and eight digits, alpha first: "#80FF0000" gives 0x80FF0000,
        // alpha 0x80 and red 0xFF. The size is tested before [0] and substr, so an empty string is
        // not indexed.
        if (j.is_string() && j.get<std::string>().size() == 9 && j.get<std::string>()[0] == '#' &&
            FromHex(j.get<std::string>().substr(1), &b)) {
          p->value = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
          return p;
        }
        Problem(path, "expected a colour \"#AARRGGBB\"" + want + ", got " +
                          (j.is_string() ? "\"" + j.get<std::string>() + "\"" : JsonTypeName(j)));
        return nullptr;
      }
      case kParamString:
      case kParamFile: {
        auto p = std::make_unique<CStringValue>(static_cast<uint8_t>(kind));
        if (!j.is_string() && !j.is_object()) {
          Problem(path, "expected a string" + want + ", got " + JsonTypeName(j));
          return nullptr;
        }
        if (!GetString(j, path, &p->value)) return nullptr;
        return p;
      }
      case kParamCurve: {
        auto p = std::make_unique<CCurveValue>();
        if (!j.is_array()) {
          Problem(path, "expected a curve [[time, value], ...]" + want + ", got " + JsonTypeName(j));
          return nullptr;
        }
        if (!ParamCurve(j, path, p->curve.get())) return nullptr;
        return p;
      }
      case kParamCurve2: {
        auto p = std::make_unique<CCurve2Value>();
        // This shape test is coarse: [[0, 1], [1, 2]] is two lists and passes, then ParamCurve
        // refuses it because 0 is not a [time, value] key.
        if (!j.is_array() || j.size() != 2 || !j[0].is_array() || !j[1].is_array()) {
          Problem(path, "expected two curves [[[t, x], ...], [[t, y], ...]]" + want + ", got " + JsonTypeName(j));
          return nullptr;
        }
        bool ok = ParamCurve(j[0], path + "/0", p->first.get());
        // The second curve is read even when the first failed, so problems in both are reported.
        ok = ParamCurve(j[1], path + "/1", p->second.get()) && ok;
        if (!ok) return nullptr;
        return p;
      }
      default:
        Problem(path, "unknown parameter kind " + std::to_string(kind));
        return nullptr;
    }
  }

  int KindFromJson(const Json& j, const std::string& path) {
    // A number may be any byte, including kinds beyond the nine named ones; ParamListEntry decides
    // what becomes of those. Whatever fails is reported here, so the caller only has to stop on
    // -1.
    if (j.is_number_integer()) {
      int64_t v = 0;
      if (GetInt(j, path, 0, 255, &v)) return static_cast<int>(v);
      return -1;
    }
    if (j.is_string())
      for (int k = 0; k < 9; ++k)
        if (j.get<std::string>() == kKindNames[k]) return k;
    Problem(path, "unknown parameter kind " + j.dump() +
                      " (position, integer, bool, float, color, string, file, curve, curve2 or 0..255)");
    return -1;
  }

  std::string ParamLabel(CClassInstance& object, int i) {
    // An index past the declared parameters, as an extra list entry has, gets neither name nor
    // kind: "(index 5, no kind)". ParamName and ParamKind are called only for an index below
    // ParamCount.
    const int count = object.ParamCount();
    const char* name = i < count ? object.ParamName(i) : nullptr;
    const int kind = i < count ? object.ParamKind(i) : -1;
    return std::string(name ? "\"" + std::string(name) + "\" " : "") + "(index " + std::to_string(i) + ", " +
           (kind >= 0 && kind <= 8 ? KindName(kind) : "no kind") + ")";
  }

  // The index of the parameter with that name, -1 when the class has none.
  static int ParamIndexByName(CClassInstance& object, const std::string& name) {
    // Parameters without a name are skipped, so the by-name form cannot give them. If two share a
    // name, the first is found.
    const int count = object.ParamCount();
    for (int i = 0; i < count; ++i)
      if (object.ParamName(i) && name == object.ParamName(i)) return i;
    return -1;
  }

  // The class's parameter names, quoted and separated by commas.
  static std::string ParamNameList(CClassInstance& object) {
    std::string names;
    const int count = object.ParamCount();
    for (int i = 0; i < count; ++i)
      if (object.ParamName(i)) names += std::string(names.empty() ? "" : ", ") + "\"" + object.ParamName(i) + "\"";
    return names;
  }

  static std::vector<std::string> ParamNames(CClassInstance& object) {
    std::vector<std::string> names;
    const int count = object.ParamCount();
    for (int i = 0; i < count; ++i)
      if (object.ParamName(i)) names.push_back(object.ParamName(i));
    return names;
  }

  // " (did you mean ...?)" for a registered class near the name, else where the names are.
  static std::string ClassSuggestion(const std::string& className) {
    // The names come from the class registry itself, so a newly registered class is suggested
    // without a change here.
    std::vector<std::string> names;
    CClassList* list = CClassList::Instance();
    for (int c = 0; c < list->Count(); ++c) names.push_back(list->Get(c)->ClassName());
    const std::string near = DidYouMean(className, names);
    return near.empty() ? " (pldtool classes lists them)" : near;
  }

  // Parameter i when the text leaves it out: its documented default, with a
  // note; a problem when it has none (a file must be named).
  std::unique_ptr<CParamValue> DefaultParam(CClassInstance& object, int i, const std::string& path) {
    const std::string className = object.ClassNameText();
    const ParamDoc* doc = FindParamDoc(className, ParamKey(object.ParamName(i), i));
    // A parameter documented with "-" and one with no documentation are treated alike: there is
    // nothing to fill in. A class parameter without an entry in the docs table is therefore one
    // that scripts must give.
    if (!doc || std::string(doc->defaultValue) == "-") {
      Problem(path, "missing parameter " + ParamLabel(object, i) + " of \"" + className +
                        "\", which has no default: Init would reject it");
      return nullptr;
    }
    // The last argument turns exceptions off, so text that is not JSON comes back as discarded.
    // "1.5" becomes a number and "true" a boolean; "#FF00FF00" is not JSON and is wrapped as a
    // string.
    Json value = Json::parse(doc->defaultValue, nullptr, false);
    if (value.is_discarded()) value = Json(std::string(doc->defaultValue));  // a colour "#AARRGGBB"
    // The default goes through Value like written text, so one that does not fit the kind is
    // reported and not used. The path is that of the whole parameter list, as a missing parameter
    // has no place of its own in the text.
    auto param = Value(object.ParamKind(i), value, path);
    if (param) Note(path, "missing parameter " + ParamLabel(object, i) + " takes its default " + doc->defaultValue);
    return param;
  }

  // The parameter list of an effect or transition: by name (an object) or as a list.
  bool Params(const Json& j, const std::string& path, CClassInstance& object, bool unchecked,
              std::vector<std::unique_ptr<CParamValue>>* out) {
    std::vector<std::unique_ptr<CParamValue>> params;
    bool ok = false;
    if (j.is_object()) {
      ok = ParamsByName(j, path, object, unchecked, &params);
    } else if (j.is_array()) {
      ok = ParamsByList(j, path, object, unchecked, &params);
    } else {
      Problem(path, "expected the parameters as an object (by name) or a list, got " + JsonTypeName(j));
      return false;
    }
    *out = std::move(params);
    return ok;
  }

  // { "Name": value, ... }: each value read as the kind the class declares
  // for that name; the ones left out take their defaults (unchecked: only
  // those after the last one given may be left out, and stay out).
  bool ParamsByName(const Json& j, const std::string& path, CClassInstance& object, bool unchecked,
                    std::vector<std::unique_ptr<CParamValue>>* params) {
    const int count = object.ParamCount();
    const std::string className = object.ClassNameText();
    bool ok = true;
    // Sorted by parameter index, not by the order of the text, because the resulting list is
    // positional. The pointers refer into j and are used only within this call.
    std::map<int, std::pair<std::string, const Json*>> byIndex;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const int index = ParamIndexByName(object, it.key());
      if (index < 0) {
        const std::string names = ParamNameList(object);
        const std::string near = DidYouMean(it.key(), ParamNames(object));
        Problem(path + "/" + json_text::PointerStep(it.key()),
                "\"" + className + "\" has no parameter \"" + it.key() + "\"" +
                    (names.empty()  ? " (its parameters have no names: use the list form)"
                     : near.empty() ? " (parameters: " + names + ")"
                                    : near));
        ok = false;
        continue;
      }
      byIndex[index] = {path + "/" + json_text::PointerStep(it.key()), &it.value()};
    }
    // With unchecked a script may stop early but not skip. For a class of four with 0 and 1 given,
    // the loop ends at 2 and two values are stored; with 0 and 2 given, index 1 is missing and
    // that is a problem.
    const int last = byIndex.empty() ? -1 : byIndex.rbegin()->first;
    for (int index = 0; index < count; ++index) {
      auto given = byIndex.find(index);
      if (given == byIndex.end()) {
        if (unchecked && index > last) break;
        if (unchecked) {
          Problem(path, "missing parameter " + ParamLabel(object, index) + " of \"" + className +
                            "\": Init would reject the effect");
          ok = false;
          break;
        }
        auto value = DefaultParam(object, index, path);
        if (!value) {
          ok = false;
          continue;
        }
        params->push_back(std::move(value));
        continue;
      }
      auto value = Value(object.ParamKind(index), *given->second.second, given->second.first);
      if (!value) {
        // A failed value leaves no gap in params, so the values after it sit one place too low.
        // That does not matter, as ok is false and the list is not saved.
        ok = false;
        continue;
      }
      params->push_back(std::move(value));
    }
    return ok;
  }

  // [ { "name"?: N, "kind"?: K, "value": V }, ... ] in index order.
  bool ParamsByList(const Json& j, const std::string& path, CClassInstance& object, bool unchecked,
                    std::vector<std::unique_ptr<CParamValue>>* params) {
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i)
      ok = ParamListEntry(j[i], path + "/" + std::to_string(i), static_cast<int>(i), object, unchecked, params) && ok;
    // The ones after the list take their defaults.
    if (!unchecked)
      for (int i = static_cast<int>(j.size()); i < object.ParamCount(); ++i) {
        // The loop starts at the list's length: three entries for a class of five leave parameters
        // 3 and 4 to be filled in.
        auto value = DefaultParam(object, i, path);
        if (!value) {
          ok = false;
          continue;
        }
        params->push_back(std::move(value));
      }
    return ok;
  }

  // One entry of the list form, parameter `index`; appended unless it cannot
  // be read at all.
  bool ParamListEntry(const Json& entry, const std::string& ep, int index, CClassInstance& object, bool unchecked,
                      std::vector<std::unique_ptr<CParamValue>>* params) {
    // The position in the list picks the parameter; "name" only has to agree with it, and "kind"
    // may be left out to mean the declared one. A wrong name or kind sets ok to false and goes on,
    // so that the value is checked as well.
    if (!Object(entry, ep, "a parameter {\"name\", \"kind\", \"value\"}")) return false;
    Keys(entry, ep, {"name", "kind", "value"});
    const int count = object.ParamCount();
    const std::string className = object.ClassNameText();
    bool ok = true;
    const int declared = index < count ? object.ParamKind(index) : -1;
    const char* declaredName = index < count ? object.ParamName(index) : nullptr;
    if (entry.contains("name")) {
      std::string name;
      if (!GetString(entry["name"], ep + "/name", &name)) {
        ok = false;
      } else if (!declaredName || name != declaredName) {
        Problem(ep + "/name", "parameter " + std::to_string(index) + " of \"" + className + "\" is " +
                                  (declaredName ? "\"" + std::string(declaredName) + "\"" : "unnamed") + ", not \"" +
                                  name + "\"");
        ok = false;
      }
    }
    int kind = declared;
    if (entry.contains("kind")) kind = KindFromJson(entry["kind"], ep + "/kind");
    // Past the declared parameters there is no kind to fall back on. Returning here also keeps the
    // -1 from reaching the casts below.
    if (!entry.contains("kind") && index >= count) {
      Problem(ep,
              "\"" + className + "\" takes " + std::to_string(count) + " parameters; an extra one needs its \"kind\"");
      return false;
    }
    if (kind < 0) return false;
    // In this function unchecked lifts exactly two refusals: more parameters than the class takes,
    // and a kind other than the declared one.
    if (!unchecked && index >= count) {
      Problem(ep, "extra parameter: \"" + className + "\" takes " + std::to_string(count) + " parameters");
      ok = false;
    } else if (!unchecked && kind != declared) {
      Problem(ep + (entry.contains("kind") ? "/kind" : ""),
              "parameter " + ParamLabel(object, index) + " of \"" + className + "\" cannot be of kind " +
                  std::to_string(kind) + (kind <= 8 ? std::string(" \"") + KindName(kind) + "\"" : "") +
                  ": Init would reject it");
      ok = false;
    }
    // Kinds above curve2 have no value the text could give, so just the kind byte is kept. An
    // entry like {"kind": 200} is complete, and one with a "value" is refused.
    if (kind > kParamCurve2) {
      if (entry.contains("value")) {
        Problem(ep + "/value", "a parameter of kind " + std::to_string(kind) + " holds no value");
        ok = false;
      }
      params->push_back(std::make_unique<CUnknownValue>(static_cast<uint8_t>(kind)));
      return ok;
    }
    if (!entry.contains("value")) {
      Problem(ep, "parameter " + ParamLabel(object, index) + " has no \"value\"");
      return false;
    }
    // Read as kind, not as declared: under unchecked, the kind named in the text decides how the
    // value is stored.
    auto value = Value(kind, entry["value"], ep + "/value");
    if (!value) return false;
    params->push_back(std::move(value));
    return ok;
  }

  // Returns nothing: a bad span is known only by its problem, and the callers' test for an empty
  // problem list stops the save. Missing "start" and "end" are both reported before giving up.
  void Span(const Json& j, const std::string& path, bool unchecked, CPartTime* time) {
    bool have = true;
    for (const char* key : {"start", "end"}) {
      if (!j.contains(key)) {
        Problem(path, std::string("missing \"") + key + "\"");
        have = false;
      }
    }
    if (!have) return;
    if (!GetFloat(j["start"], path + "/start", &time->start) || !GetFloat(j["end"], path + "/end", &time->end)) return;
    // With unchecked, an end before the start is accepted as it stands. An equal start and end,
    // say 3 and 3, is a warning in both modes.
    if (!unchecked && time->end < time->start) {
      Problem(path + "/end",
              "end " + FloatToJson(time->end).dump() + " is before start " + FloatToJson(time->start).dump());
    } else if (time->end == time->start) {
      Warning(path, "the span is empty: it is never current");
    }
  }

  // Returns null after a problem. The early returns are for errors that leave no object to check
  // further, such as an unknown class; errors in the parameters or synchros only clear ok, so both
  // get checked.
  EffectPtr Effect(const Json& j, const std::string& path, bool inherited) {
    if (!Object(j, path, "an effect")) return nullptr;
    Keys(j, path, {"class", "params", "synchros", "unchecked"});
    const bool unchecked = Unchecked(j, path, inherited);
    std::string className;
    if (!j.contains("class")) {
      Problem(path, "an effect needs its \"class\"");
      return nullptr;
    }
    if (!GetString(j["class"], path + "/class", &className)) return nullptr;
    ClassDesc* desc = FindClassDesc(className.c_str());
    if (!desc) {
      Problem(path + "/class", "unknown class \"" + className + "\"" + ClassSuggestion(className));
      return nullptr;
    }
    // This test has to come before Create: the static_cast to CEffect below is valid only for an
    // effect class.
    if (desc->ClassKind() != kEffectClass) {
      Problem(path + "/class", "\"" + className + "\" is a transition, not an effect");
      return nullptr;
    }
    EffectPtr effect(static_cast<CEffect*>(desc->Create()));
    if (!effect) {
      Problem(path + "/class", "cannot create an effect of class \"" + className + "\"");
      return nullptr;
    }
    effect->classDesc = desc;
    // Without "params" an empty object is passed, so ParamsByName fills in the defaults, or leaves
    // the list empty when unchecked.
    bool ok = Params(j.contains("params") ? j["params"] : Json::object(), path + "/params", *effect, unchecked,
                     &effect->parameters);
    if (j.contains("synchros")) {
      const Json& links = j["synchros"];
      if (!links.is_array()) {
        Problem(path + "/synchros", "expected a list of synchro names, got " + JsonTypeName(links));
        ok = false;
      } else {
        for (size_t i = 0; i < links.size(); ++i) {
          auto link = std::make_unique<CSynchroLink>();
          const std::string lp = path + "/synchros/" + std::to_string(i);
          if (!GetString(links[i], lp, &link->name)) {
            ok = false;
            continue;
          }
          // The name is not looked up yet, because the synchros may stand in a later section. Run
          // compares the collected links with the synchro names once the sections are read.
          links_.push_back({lp, link->name});
          effect->synchroLinks.push_back(std::move(link));
        }
        // Fewer links than the class follows are accepted; more are a problem unless unchecked.
        const int synchros = effect->SynchroCount();
        if (!unchecked && static_cast<int>(links.size()) > synchros) {
          Problem(path + "/synchros", "\"" + className + "\" follows " + std::to_string(synchros) + " synchro" +
                                          (synchros == 1 ? "" : "s") + ", not " + std::to_string(links.size()));
          ok = false;
        }
      }
    }
    return ok ? std::move(effect) : nullptr;
  }

  // An absent key leaves the field as CLayerSoft set it. Most errors only clear ok and reading
  // goes on, so one pass can report several problems of a layer before it is dropped.
  std::unique_ptr<CLayer> Layer(const Json& j, const std::string& path, bool inherited) {
    if (!Object(j, path, "a layer")) return nullptr;
    Keys(j, path, {"name", "blend", "amount", "curve", "effects", "unchecked"});
    const bool unchecked = Unchecked(j, path, inherited);
    auto layer = std::make_unique<CLayerSoft>();
    bool ok = true;
    if (j.contains("name")) {
      ok = GetString(j["name"], path + "/name", &layer->name);
      // Set even for an empty name, so "name": "" and no name stay different.
      layer->hasName = true;
    }
    if (j.contains("blend")) {
      const Json& b = j["blend"];
      int64_t v = 0;
      bool found = false;
      if (b.is_string()) {
        for (const BlendName& n : kBlendNames)
          if (b.get<std::string>() == n.name) {
            layer->blendKind = n.kind;
            found = true;
          }
        if (!found) {
          std::string names;
          for (const BlendName& n : kBlendNames) names += std::string(names.empty() ? "" : ", ") + n.name;
          Problem(path + "/blend", "unknown blend \"" + b.get<std::string>() + "\" (" + names + " or an integer)");
          ok = false;
        }
      } else if (GetInt(b, path + "/blend", INT32_MIN, INT32_MAX, &v)) {
        layer->blendKind = static_cast<int32_t>(v);
        // 0 and 10 to 19 pass in silence. Others, such as 5 or 20, are stored all the same and
        // only warned about.
        if (!unchecked && v != 0 && (v < 10 || v > 19))
          Warning(path + "/blend", "blend kind " + std::to_string(v) + " combines nothing");
      } else {
        ok = false;
      }
    }
    if (j.contains("amount")) {
      int64_t v = 0;
      if (GetInt(j["amount"], path + "/amount", 0, 255, &v))
        layer->amount = static_cast<uint8_t>(v);
      else
        ok = false;
    }
    // null counts as no curve, so Track is not called for it and reports nothing.
    if (j.contains("curve") && !j["curve"].is_null()) {
      layer->curve = Track(j["curve"], path + "/curve");
      if (!layer->curve) ok = false;
    }
    if (j.contains("effects")) {
      const Json& effects = j["effects"];
      if (!effects.is_array()) {
        Problem(path + "/effects", "expected a list of effects, got " + JsonTypeName(effects));
        ok = false;
      } else {
        for (size_t i = 0; i < effects.size(); ++i) {
          // The layer's own flag is handed on, not the part's, so "unchecked" on a layer covers
          // its effects.
          EffectPtr e = Effect(effects[i], path + "/effects/" + std::to_string(i), unchecked);
          if (e)
            layer->effects.push_back(std::move(e));
          else
            ok = false;
        }
      }
    }
    return ok ? std::move(layer) : nullptr;
  }

  bool Part(const Json& j, const std::string& path, bool inherited, FileSaver& saver, int id) {
    if (!Object(j, path, "a part")) return false;
    Keys(j, path, {"name", "start", "end", "layers", "unchecked"});
    const bool unchecked = Unchecked(j, path, inherited);
    CPartSoft part;
    bool ok = true;
    if (j.contains("name")) {
      std::string name;
      if (GetString(j["name"], path + "/name", &name))
        part.SetName(name.c_str());
      else
        ok = false;
    }
    Span(j, path, unchecked, &part.time);
    if (j.contains("layers")) {
      const Json& layers = j["layers"];
      if (!layers.is_array()) {
        Problem(path + "/layers", "expected a list of layers, got " + JsonTypeName(layers));
        ok = false;
      } else {
        for (size_t i = 0; i < layers.size(); ++i) {
          auto layer = Layer(layers[i], path + "/layers/" + std::to_string(i), unchecked);
          if (layer)
            part.layers.push_back(std::move(layer));
          else
            ok = false;
        }
      }
    }
    // problems_ covers the whole compilation, not just this part: after an earlier problem, later
    // parts are still built and checked but no longer written. The test also catches what Keys,
    // Span and Track report without showing it in their result.
    if (!ok || !problems_->empty()) return false;
    // Parts of both visual sections are saved the same way; the chunk id alone tells them apart.
    saver.FSBeginChunk(id);
    part.Save(saver);
    saver.FSEndChunk();
    return true;
  }

  bool Transition(const Json& j, const std::string& path, bool inherited, FileSaver& saver) {
    if (!Object(j, path, "a transition")) return false;
    Keys(j, path, {"class", "start", "end", "params", "unchecked"});
    const bool unchecked = Unchecked(j, path, inherited);
    std::string className;
    if (!j.contains("class")) {
      Problem(path, "a transition needs its \"class\"");
      return false;
    }
    if (!GetString(j["class"], path + "/class", &className)) return false;
    ClassDesc* desc = FindClassDesc(className.c_str());
    if (!desc) {
      Problem(path + "/class", "unknown class \"" + className + "\"" + ClassSuggestion(className));
      return false;
    }
    // As in Effect, the kind decides whether the cast after Create is valid.
    if (desc->ClassKind() != kTransitionClass) {
      Problem(path + "/class", "\"" + className + "\" is an effect, not a transition");
      return false;
    }
    TransitionPtr t(static_cast<CTransition*>(desc->Create()));
    if (!t) {
      Problem(path + "/class", "cannot create a transition of class \"" + className + "\"");
      return false;
    }
    t->classDesc = desc;
    Span(j, path, unchecked, &t->time);
    if (!Params(j.contains("params") ? j["params"] : Json::object(), path + "/params", *t, unchecked, &t->parameters))
      return false;
    // Params may have succeeded while Span or Keys recorded a problem, so the list has to be
    // tested as well.
    if (!problems_->empty()) return false;
    saver.FSBeginChunk(kRecordTransition);
    t->Save(saver);
    saver.FSEndChunk();
    return true;
  }

  bool Music(const Json& j, const std::string& path, bool inherited, FileSaver& saver) {
    if (!Object(j, path, "a music part")) return false;
    Keys(j, path, {"file", "start", "end", "unchecked"});
    const bool unchecked = Unchecked(j, path, inherited);
    CMusicPart music;
    if (j.contains("file")) {
      std::string file;
      if (!GetString(j["file"], path + "/file", &file)) return false;
      music.SetName(file.c_str());
      const size_t dot = file.rfind('.');
      // ext keeps its dot and is lowercased: "Song.OGG" gives ".ogg". A name without a dot gives
      // an empty ext and the same warning as an unknown format; neither stops the part from being
      // written.
      std::string ext = dot == std::string::npos ? "" : file.substr(dot);
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".ogg" && ext != ".mp3" && ext != ".xm" && ext != ".mod" && ext != ".s3m" && ext != ".it")
        Warning(path + "/file", "\"" + file + "\" is not a music format the player knows: the part will never play");
    } else if (!unchecked) {
      Problem(path, "a music part needs its \"file\": loading would fail");
      return false;
    }
    Span(j, path, unchecked, &music.time);
    if (!problems_->empty()) return false;
    saver.FSBeginChunk(kRecordMusicPart);
    music.Save(saver);
    saver.FSEndChunk();
    return true;
  }

  // Takes no inherited flag, and "unchecked" is not among its keys, so these checks cannot be
  // turned off.
  bool Synchro(const Json& j, const std::string& path, FileSaver& saver) {
    if (!Object(j, path, "a synchro")) return false;
    Keys(j, path, {"name", "period", "curve", "positions", "bpm", "from", "to", "every", "offset"});
    CSynchro s;
    bool ok = true;
    if (!j.contains("name")) {
      Problem(path, "a synchro needs its \"name\"");
      ok = false;
    } else {
      ok = GetString(j["name"], path + "/name", &s.name) && ok;
      synchroNames_.insert(s.name);
    }
    if (j.contains("period")) ok = GetFloat(j["period"], path + "/period", &s.period) && ok;
    if (j.contains("curve") && !j["curve"].is_null()) {
      s.curve = Track(j["curve"], path + "/curve");
      ok = s.curve != nullptr && ok;
      // The reader replaces the period with the span of a curve of two keys
      // or more; the script says so too.
      if (s.curve && s.curve->KeyCount() >= 2) {
        // The last key's time minus the first's: keys at 1, 2.5 and 5 give a period of 4. With one
        // key or none there is no span, and the period stays as it was.
        const float span = s.curve->GetKey(s.curve->KeyCount() - 1)->time - s.curve->GetKey(0)->time;
        // Compared bit by bit, so the warning appears only when the stored value really changes.
        // Without a "period" in the text there is nothing to warn about.
        if (j.contains("period") && FloatBits(span) != FloatBits(s.period))
          Warning(path + "/period", "the period " + FloatToJson(s.period).dump() + " is replaced by the curve's span " +
                                        FloatToJson(span).dump());
        s.period = span;
      }
    }
    if (j.contains("positions")) {
      const Json& positions = j["positions"];
      if (!positions.is_array()) {
        Problem(path + "/positions", "expected a list of times, got " + JsonTypeName(positions));
        ok = false;
      } else {
        for (size_t i = 0; i < positions.size(); ++i) {
          float p = 0;
          if (GetFloat(positions[i], path + "/positions/" + std::to_string(i), &p))
            s.positions.push_back(p);
          else
            ok = false;
        }
        // Written as given: the reader sorts them (and keeps the order of
        // equal ones as they come, which a second sort here would not).
      }
    }
    // Called left of && so that a bad tempo is reported along with other problems. It adds to the
    // listed positions, so both forms can be mixed in one synchro.
    ok = TempoPositionsOf(j, path, &s.positions) && ok;
    if (!ok || !problems_->empty()) return false;
    saver.FSBeginChunk(kRecordSynchro);
    s.Save(saver);
    saver.FSEndChunk();
    return true;
  }

  // "bpm", "from" and "to" (with "every" beats and an "offset" in seconds)
  // expand into positions, after those listed.
  bool TempoPositionsOf(const Json& j, const std::string& path, std::vector<float>* positions) {
    // One tempo key is enough to ask for a tempo, so "every" alone gives three problems, one for
    // each missing key. With none of the five the positions are left as listed.
    const bool any =
        j.contains("bpm") || j.contains("from") || j.contains("to") || j.contains("every") || j.contains("offset");
    if (!any) return true;
    bool ok = true;
    for (const char* key : {"bpm", "from", "to"})
      if (!j.contains(key)) {
        Problem(path, std::string("a tempo needs \"bpm\", \"from\" and \"to\": \"") + key + "\" is missing");
        ok = false;
      }
    if (!ok) return false;
    // "every" and "offset" are optional and keep the values Tempo starts with.
    Tempo tempo;
    ok = GetFloat(j["bpm"], path + "/bpm", &tempo.bpm) && ok;
    ok = GetFloat(j["from"], path + "/from", &tempo.from) && ok;
    ok = GetFloat(j["to"], path + "/to", &tempo.to) && ok;
    if (j.contains("every")) ok = GetFloat(j["every"], path + "/every", &tempo.every) && ok;
    if (j.contains("offset")) ok = GetFloat(j["offset"], path + "/offset", &tempo.offset) && ok;
    if (!ok) return false;
    std::string problem;
    // TempoPositions words its own problem, which is shown at "bpm" whichever value caused it.
    if (!TempoPositions(tempo, positions, &problem)) {
      Problem(path + "/bpm", problem);
      return false;
    }
    return true;
  }

  // Entries are saved one after another, so the chunks of a section follow the order of its list.
  // Each helper is called left of && ok, so a bad entry does not stop the ones after it from being
  // checked.
  bool Section(int id, const Json& list, const std::string& path, FileSaver& saver) {
    if (!list.is_array()) {
      Problem(path, std::string("expected a list of ") + kSectionNames[id] + ", got " + JsonTypeName(list));
      return false;
    }
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string p = path + "/" + std::to_string(i);
      switch (id) {
        case kRecordVisual1Part:
        case kRecordVisual2Part:
          // Nothing is inherited at this level, so "unchecked" starts at a part, a transition or a
          // music part.
          ok = Part(list[i], p, false, saver, id) && ok;
          break;
        case kRecordTransition:
          ok = Transition(list[i], p, false, saver) && ok;
          break;
        case kRecordMusicPart:
          ok = Music(list[i], p, false, saver) && ok;
          break;
        case kRecordSynchro:
          ok = Synchro(list[i], p, saver) && ok;
          break;
        default:
          break;
      }
    }
    return ok;
  }

  const LineMap& lines_;
  std::string source_;
  std::vector<std::string>* problems_;
  std::vector<std::string>* warnings_;
  std::vector<std::pair<std::string, std::string>> links_;  // path, synchro name
  std::set<std::string> synchroNames_;
};

// Takes the document in two forms. An object has each section at most once; a list of one-section
// objects lets a section appear again and sets the order in which chunks are written. When the
// sections are read, a link to a name no synchro has earns a warning, not a problem.
bool Compiler::Run(const Json& doc, FileSaver& saver) {
  bool ok = true;
  auto section = [&](const std::string& key, const Json& value, const std::string& path) {
    const int id = SectionId(key);
    if (id < 0) {
      Problem(path, "unknown section \"" + key + "\" (synchros, visual1, visual2, transitions, music)");
      ok = false;
      return;
    }
    ok = Section(id, value, path, saver) && ok;
  };
  TK_BEGIN_GCC_STRING_INSERT_RESTRICT
  if (doc.is_object()) {
    for (auto it = doc.begin(); it != doc.end(); ++it)
      section(it.key(), it.value(), "/" + json_text::PointerStep(it.key()));
  } else if (doc.is_array()) {
    for (size_t i = 0; i < doc.size(); ++i) {
      const std::string p = "/" + std::to_string(i);
      // The call below reads just the first key, so an entry with more than one section would lose
      // the others, and an empty one has no first key to read.
      if (!doc[i].is_object() || doc[i].size() != 1) {
        Problem(p, "expected an object with one section, e.g. {\"visual1\": [...]}");
        ok = false;
        continue;
      }
      section(doc[i].begin().key(), doc[i].begin().value(), p + "/" + json_text::PointerStep(doc[i].begin().key()));
    }
  } else {
    Problem("", "expected an object of sections, got " + JsonTypeName(doc));
    return false;
  }
  TK_END_GCC_STRING_INSERT_RESTRICT
  for (const auto& [path, name] : links_)
    if (!synchroNames_.count(name)) Warning(path, "no synchro is named \"" + name + "\": the link will read 0");
  // ok alone is not enough: Keys and Span only add to the problem list.
  return ok && problems_->empty();
}

}  // namespace

// Runs its stages in a fixed order: NUL check, line map, parse, then building and saving. A stage
// that fails ends the compilation. problems and warnings are added to, not cleared; script is
// emptied first and filled only on success.
bool Compile(const std::string& text, const std::string& sourceName, std::vector<uint8_t>* script,
             std::vector<std::string>* problems, std::vector<std::string>* warnings) {
  EnsureClasses();
  // The engine's readers log what they refuse; the problems already say it.
  ErrorLogCapture capture;
  script->clear();
  const std::string nul = NulByteFault(text);
  if (!nul.empty()) {
    problems->push_back(sourceName + ":" + nul);
    return false;
  }
  // Goes before the parser so that nesting and number faults are reported with their path. It has
  // to stay alive until the compiler is done, which looks up its lines here.
  const LineMap lines(text);
  if (!lines.Fault().empty()) {
    problems->push_back(sourceName + ":" + lines.Fault());
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(text, nullptr, true, true);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    std::string what = e.what();
    const size_t at = what.find("at line ");
    std::string line = "1", rest = what;
    if (at != std::string::npos) {
      line = what.substr(at + 8, what.find(',', at) - (at + 8));
      const size_t colon = what.find(": ", at);
      rest = "column " + what.substr(what.find("column ", at) + 7, colon - (what.find("column ", at) + 7)) + ": " +
             (colon == std::string::npos ? what : what.substr(colon + 2));
    }
    problems->push_back(sourceName + ":" + line + ": " + rest);
    return false;
  } catch (const Json::exception& e) {
    // Anything else the parser refuses (the line pass has already caught
    // the numbers it knows of).
    problems->push_back(sourceName + ":1: " + e.what());
    return false;
  }
  bool ok = false;
  // The compiler lives only inside this callback, while ok is captured by reference and carries
  // the outcome out of it.
  std::optional<std::vector<uint8_t>> bytes = SaveToBytes([&](FileSaver& saver) {
    Compiler compiler(lines, sourceName, problems, warnings);
    ok = compiler.Run(doc, saver);
  });
  if (!bytes) {
    problems->push_back(sourceName + ": cannot allocate the output buffer");
    return false;
  }
  // After a failed run the bytes may hold chunks saved before the first problem; they are dropped
  // and script stays empty.
  if (ok) *script = std::move(*bytes);
  return ok;
}

}  // namespace pld

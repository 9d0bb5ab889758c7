#pragma once

// JSON pieces of the scene text form: exact floats, the printer that keeps
// big arrays at one record a line, and the map from a value's path to its line.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "core/json_text_lines.h"

namespace tkf {

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as exactly this float; floats that are
// not finite as their bits ("0x7fc00000").
Json FloatToJson(float value);

// A number or a "0x" bit pattern as a float; false when it is neither.
bool JsonToFloat(const Json& value, float* result);

// The text of a whole document: objects a member a line, arrays of plain
// values on one line, arrays of records a record a line.
std::string PrettyText(const Json& document);

using json_text::PointerStep;

// The line on which each value of a text starts, by JSON pointer. Built
// before the parser runs, so it walks any text, valid or not.
class LineMap {
 public:
  explicit LineMap(const std::string& text);
  // The line of the value at `path`, or of its nearest enclosing value.
  int Line(std::string path) const;
  // "LINE: PATH: what is wrong" for text nested too deep; empty otherwise.
  const std::string& Fault() const { return fault_; }

 private:
  void Skip();
  std::string Key();
  void Value(const std::string& path, int depth);

  const std::string& text_;
  size_t at_ = 0;
  int line_ = 1;
  std::map<std::string, int> lines_;
  std::string fault_;
};

}  // namespace tkf

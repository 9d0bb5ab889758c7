#pragma once

#include <string>

// What each parameter of each built-in class means, for people writing
// scripts. Kept beside the tools (the engine needs none of it), keyed by
// class name and parameter name ("#N" for a parameter without a name).
namespace pld {

struct ParamDoc {
  const char* className;
  const char* param;
  const char* meaning;
  const char* unit;
  const char* range;  // the values that do something useful
  // A neutral value to start from, and the one compiling writes for a
  // parameter the text leaves out; "-" for a file, which has none.
  const char* defaultValue;
};

struct ClassDoc {
  const char* className;
  const char* summary;  // what it does, and what its synchro input (if any) adds
};

// The time axis of every parameter curve: the part's progress.
extern const char* const kCurveTimeAxis;

// The key a parameter is documented under.
std::string ParamKey(const char* name, int index);

// Null when the class or the parameter is not documented.
const ParamDoc* FindParamDoc(const std::string& className, const std::string& key);
const ClassDoc* FindClassDoc(const std::string& className);

// Every documented parameter, in table order; ends with a null class name.
const ParamDoc* AllParamDocs();

// The verbose lines for one parameter (indented, one field a line; the curve
// time axis for curve kinds); a note when it is not documented.
std::string ParamDocText(const std::string& className, const char* name, int index, int kind);

// Every registered class with its parameters and their documentation as a
// Markdown document (tools/CLASSES.md).
std::string ClassesMarkdown();

}  // namespace pld

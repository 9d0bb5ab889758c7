// Texts made to break the compiler: each one must end in a single problem
// with its line, its place and what is wrong, and nothing written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/pld_text.h"

namespace {

// Feeds malformed texts to pld::Compile and expects each to end in exactly one problem that gives
// line, place and reason. Each table row becomes a test of its own through the parameterised
// suite, named after the row. A last test goes the other way and compiles a text close to the
// limits, so that tightening them too far is noticed as well.
struct HostileText {
  const char* name;
  std::string text;
  const char* where;    // "LINE: PATH" (or "LINE: column C")
  const char* message;  // part of the message
};

// GoogleTest finds this function by the argument's type and prints the short name, instead of a
// value whose text can run to 200000 characters.
void PrintTo(const HostileText& c, std::ostream* os) { *os << c.name; }

// Nested(2) gives [[]].
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The length is given because a string built from a plain literal would end at the first NUL. The
// ten characters hold three of them.
const std::string kNulInCommentAndList("//\0 1\0\n[\0]", 10);

// Columns count from 1: in the first text the NUL follows the two slashes, so it is at column 3.
// 1e999 is too large even for a double, while 1e300 fits a double and only fails as a float.
const HostileText kHostileTexts[] = {
    {"NulInCommentThenList", kNulInCommentAndList, "1: column 3", "a NUL byte is not allowed"},
    {"NulInsideAString", std::string("{\"visual1\": [\n{\"name\": \"a\0b\"}]}", 31), "2: column 12",
     "a NUL byte is not allowed"},
    {"NumberBeyondDouble", "{\"visual1\": [{\"start\": 0,\n \"end\": 1e999}]}", "2: /visual1/0/end",
     "the number 1e999 is out of range"},
    {"NegativeNumberBeyondDouble", "[\n\n -2e400]", "3: /0", "the number -2e400 is out of range"},
    {"NumberBeyondFloat", "{\"visual1\": [{\"start\": 0,\n \"end\": 1e300}]}", "2: /visual1/0/end",
     "is out of range for a float"},
    {"EscapedNulInAString", "{\"visual1\": [{\"start\": 0, \"end\": 1,\n \"name\": \"intro\\u0000hidden\"}]}",
     "2: /visual1/0/name", "a string cannot hold \\u0000"},
    {"EscapedNulInAFileName", "{\"music\": [{\"start\": 0, \"end\": 1,\n \"file\": \"a.ogg\\u0000.mod\"}]}",
     "2: /music/0/file", "a string cannot hold \\u0000"},
    {"NestingDeeperThanAnyScript", "{\"visual1\":\n" + Nested(100), "2: /visual1/0/0/0",
     "nested deeper than 64 levels"},
    {"HundredThousandNestedLists", Nested(100000), "1: /0/0/0", "nested deeper than 64 levels"},
    {"UnclosedNestedLists", std::string(100000, '['), "1: /0/0/0", "nested deeper than 64 levels"},
    {"LoneSlashInAList", "[1, / 2]", "1: ", "syntax error"},
    {"UnterminatedEscapeAtTheEnd", "[\"\\u", "1: ", "syntax error"},
};

class HostileCompile : public ::testing::TestWithParam<HostileText> {};

TEST_P(HostileCompile, EndsInOneProblemWithItsPlace) {
  const HostileText& c = GetParam();
  // Filled beforehand, so the emptiness check below proves that a failed compile clears the
  // script.
  std::vector<uint8_t> script = {1, 2, 3};
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::Compile(c.text, "src.json", &script, &problems, &warnings));
  EXPECT_TRUE(script.empty());
  ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0] + " | " + problems.back());
  // rfind with position 0 can only match at the start, so the problem must begin with the source
  // name, line and place.
  EXPECT_EQ(problems[0].rfind(std::string("src.json:") + c.where, 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileCompile, ::testing::ValuesIn(kHostileTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits leave room for what scripts do hold: deep enough curves,
// numbers at the edge of a float.
TEST(HostileCompile, LimitsStillAcceptRealTexts) {
  // 3.4e38 is just below the largest float, about 3.403e38. 1e-300 is far too small for a float,
  // yet must be accepted: only numbers that are too large are refused.
  const std::string text =
      "{\"visual1\": [{\"start\": 0, \"end\": 3.4e38, \"name\": \"\\u00e9t\\u00e9\",\n"
      " \"layers\": [{\"curve\": [[0, 1e-300], [1, 2, {\"in\": [1, 2, 3, 4]}]]}]}]}";
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::Compile(text, "src.json", &script, &problems, &warnings)) << (problems.empty() ? "" : problems[0]);
  EXPECT_FALSE(script.empty());
}

}  // namespace

/*
 * Escapes member names for JSON pointers, skips blanks and comments while counting lines, and
 * finds the line recorded for a path.
 */
#include "core/json_text_lines.h"

namespace json_text {

// Each character is escaped once, so an added "~" is never escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string PointerStep(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

void SkipBlanks(const std::string& text, size_t* at, int* line) {
  size_t& i = *at;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++*line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') ++*line;
        ++i;
      }
      i += 2;
    } else {
      break;
    }
  }
}

// Each round cuts the last step: "/a/b" is tried, then "/a", then the empty path, before falling
// back to 1.
int LineOf(const std::map<std::string, int>& lines, std::string path) {
  for (;;) {
    const auto it = lines.find(path);
    if (it != lines.end()) return it->second;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return 1;
    path.resize(slash);
  }
}

}  // namespace json_text

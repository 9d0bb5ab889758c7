#pragma once

// What the JSON text forms share about where things are in a text: a
// member's name as a step of a JSON pointer, the blanks and comments between
// values, and the line of a path.

#include <cstddef>
#include <map>
#include <string>

namespace json_text {

// A member's name as one step of a JSON pointer ("~" and "/" escaped).
std::string PointerStep(const std::string& key);

// Moves `*at` past the blanks and the // and /* */ comments that start there,
// adding the line breaks it passes to `*line`. Stops at the end of the text.
void SkipBlanks(const std::string& text, size_t* at, int* line);

// The line `lines` holds for `path`, or for its nearest enclosing path; 1
// when none of them is there.
int LineOf(const std::map<std::string, int>& lines, std::string path);

}  // namespace json_text

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file; false when it cannot be read.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes);

// A script's text form rather than its binary: the first byte that is not
// white space opens a JSON object or list, or a comment. A binary script
// starts with a record id of 0 to 4 in its low byte.
bool LooksLikeScriptText(const std::vector<uint8_t>& bytes);

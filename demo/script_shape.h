#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What is wrong with the outline of a script file: "" when its top-level
// chunks tile the file and one of them is a record the reader knows;
// otherwise why not (a chunk running past the end, no known record). The
// reader skips unknown records and stops at a cut chunk without a word, so
// this is what tells a damaged or foreign file from an empty demo.
std::string ScriptShapeProblem(const std::vector<uint8_t>& bytes);

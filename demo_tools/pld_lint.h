#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pld {

// What the engine loads without complaint but what cannot be what the author
// meant. First the file's shape: an empty script plays nothing (a warning);
// a file with no known top-level record, or whose chunks run past its end,
// is no script (a problem, and the result is false). Then, reading the
// records as the player does, warnings that name the script, part, layer and
// effect: parts hidden by earlier parts or (visual2) never shown for want of
// a transition, transitions over no pair of parts, layers whose blend kind
// has no amount or curve to show them, empty curves, blending modes that
// draw nothing, grid cells that leave seams, blur radii that do nothing.
// The script in the file at that path (binary or its text form).
bool LintScript(const std::string& file, std::vector<std::string>* problems, std::vector<std::string>* warnings);
// name is how messages call the script; bytes are what the player reads.
bool LintScript(const std::string& name, const std::vector<uint8_t>& bytes, std::vector<std::string>* problems,
                std::vector<std::string>* warnings);

}  // namespace pld

#pragma once

#include <string>
#include <vector>

namespace pld {

// Loads the script as the player does (from the script's folder, so that
// its files are found the same way) and initialises every effect,
// transition and music part with its files. Every problem is collected, not
// only the first; warnings name what loads but will not show (an unresolved
// synchro link, a music file that does not load, a span never current) and
// the message boxes of one frame drawn at the start of every part.
// true only when the player would load the demo and draw those frames.
bool CheckScript(const std::string& path, std::vector<std::string>* problems, std::vector<std::string>* warnings);

}  // namespace pld

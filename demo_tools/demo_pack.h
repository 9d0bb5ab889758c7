#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pld {

// The member a pack keeps its script in: the name the player opens by default.
inline constexpr const char* kPackScriptMember = "vo.pld";

// A demo's script in its binary form, the name messages give it, and when its
// file was last changed.
struct PackScript {
  std::vector<uint8_t> bytes;
  std::string name;
  std::time_t modified = 0;
};

// Loads the demo from `folder` as the player does there (every
// initialisation step, then one frame at the start of every part) and writes
// the zip archive `output` holding the script as kPackScriptMember and every
// file loading asked for, under the name it was asked by (with `/` between
// folders), read from where the player finds it: the folder, ignoring letter
// case as the player does, or the folder's own data.pac. `members` receives
// the names in the order they were written. A name that leaves the folder,
// two names an archive cannot tell apart for different files, a script that
// does not load or a file that cannot be read are problems, and then no
// archive is written. A file the demo asks for that exists nowhere is left
// out with a warning (the player goes on without it too).
bool PackDemo(const std::string& folder, const PackScript& script, const std::string& output,
              std::vector<std::string>* members, std::vector<std::string>* problems,
              std::vector<std::string>* warnings);

}  // namespace pld

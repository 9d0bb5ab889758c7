/*
 * Switches the working directory, which the whole process shares, for the life of a scope, and
 * judges from a name's text alone whether it leads out of a folder.
 */
#include "demo_tools/demo_folder.h"

#include <unistd.h>

#include <cctype>
#include <climits>

namespace pld {

DirectoryScope::DirectoryScope(const std::string& dir) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) saved_ = buf;
  if (!dir.empty()) changed_ = chdir(dir.c_str()) == 0;
}

DirectoryScope::~DirectoryScope() {
  if (changed_ && !saved_.empty() && chdir(saved_.c_str()) != 0) {
  }
}

bool LeavesTheFolder(const std::string& name) {
  const bool driveLetter = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\' || driveLetter) return true;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    // Compares whole components: "a/../b" is refused although it ends up inside, while "a..b"
    // passes.
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace pld

#pragma once

#include <string>

namespace pld {

// Works inside a folder while it lives (the player finds a demo's files from
// its working directory) and returns to the previous one at the end.
class DirectoryScope {
 public:
  explicit DirectoryScope(const std::string& dir);
  ~DirectoryScope();
  DirectoryScope(const DirectoryScope&) = delete;
  DirectoryScope& operator=(const DirectoryScope&) = delete;

  bool ok() const { return changed_; }

 private:
  std::string saved_;
  bool changed_ = false;
};

// A file name that reaches outside the demo's folder: absolute (either
// system's way) or stepping up with "..". The player opens it as named, so
// a demo from elsewhere can read any file the user can.
bool LeavesTheFolder(const std::string& name);

}  // namespace pld

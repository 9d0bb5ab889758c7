#pragma once

// Scratch directories for the files tests make.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// A fresh directory under the system temp dir, removed at the end. While
// `enter` is set the process works inside it (the archive is looked up
// relative to the current directory).
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_test_XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The path stays empty when no directory could be made.
    if (mkdtemp(name.data())) path_ = name.data();
    if (enter && !path_.empty()) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// One directory for the whole test program, made on first use and removed at
// exit. CTest runs the tests in separate processes: each has its own.
inline const ScratchDir& ProcessScratchDir() {
  static const ScratchDir directory;
  return directory;
}

}  // namespace test_support

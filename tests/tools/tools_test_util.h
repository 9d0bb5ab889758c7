#pragma once

// What the tests of the command-line programs share: scripts written with the engine's own Save
// operations, files, a scratch folder and running the built tools.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/stream.h"

namespace tools_test {

using Bytes = std::vector<uint8_t>;

// Everything `write` saves through a FileSaver, as bytes.
inline Bytes Saved(const std::function<void(FileSaver&)>& write) { return SaveToBytes(write).value(); }

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A fresh folder, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tk_tools_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A path as one word of a shell command (paths with a quote in them are not made here).
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command; returns its exit status (-1 when it did not run).
inline int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == -1 ? -1 : WEXITSTATUS(status);
}

inline std::string Pldtool() { return std::string(TK_BIN_DIR) + "/pldtool"; }
inline std::string Demoplayer() { return std::string(TK_BIN_DIR) + "/demoplayer"; }
// The showcase as the build leaves it: script, pictures and music.
inline std::string ShowcaseDir() { return std::string(TK_BINARY_DIR) + "/examples/showcase"; }

}  // namespace tools_test

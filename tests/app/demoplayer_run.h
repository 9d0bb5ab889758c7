#pragma once

// The real program run from a test: a fresh folder per test, and a run in it
// under a time limit with its output kept in out.txt and err.txt.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace app_test {

// tests/app_runs/NAME in the build tree, NAME the running test's, emptied.
inline std::filesystem::path FreshRunDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(TK_BINARY_DIR) / "tests" / "app_runs" / info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs "prefix demoplayer args" in `dir`; its exit status, -1 when it did
// not exit by itself.
inline int RunDemoplayer(const std::filesystem::path& dir, const std::string& args, const std::string& prefix = "") {
  const std::string command = "cd '" + dir.string() + "' && " + prefix + " timeout 120 '" TK_BIN_DIR "/demoplayer' " +
                              args + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace app_test

#pragma once

// What the importer tests share: running the built tools and reading what
// they wrote.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "scene/null_scene.h"
#include "tests/support/scratch_dir.h"

namespace import_test {

inline const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";
inline const std::filesystem::path kModels = "/usr/share/assimp/models";

// Runs the tool in `dir`; its output (both streams) in `out`, the exit status returned.
inline int RunTool(const test_support::ScratchDir& dir, const std::string& arguments, std::string* out) {
  const std::string log = dir / "tool_out.txt";
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + kTool + "' " + arguments + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  *out = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scene as read; with `prepare`, also as the player prepares it
// (vertex buffers, skins bound, a default camera when it has none, posed at 0).
inline std::unique_ptr<CNullScene> LoadScene(const std::string& path, bool prepare = true) {
  auto scene = std::make_unique<CNullScene>();
  if (scene->load(path.c_str()) != 0) return nullptr;
  if (prepare) scene->init(nullptr);
  return scene;
}

}  // namespace import_test

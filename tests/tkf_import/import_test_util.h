#pragma once

// What the importer tests share: running the built tools and reading what
// they wrote.

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scene/null_scene.h"
#include "tests/support/scratch_dir.h"

namespace import_test {

inline const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";
inline const std::string kPlayer = std::string(TK_BIN_DIR) + "/demoplayer";
inline const std::filesystem::path kModels = "/usr/share/assimp/models";

// Runs the tool in `dir` (after `prefix`, shell commands such as a ulimit);
// its output (both streams) in `out`, the exit status returned, -1 for a signal.
inline int RunTool(const test_support::ScratchDir& dir, const std::string& arguments, std::string* out,
                   const std::string& prefix = "") {
  const std::string log = dir / "tool_out.txt";
  const std::string command =
      "cd '" + dir.path().string() + "' && " + prefix + "'" + kTool + "' " + arguments + " >'" + log + "' 2>&1";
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

// A cap on the tool's address space, as a user short of memory runs it; none
// under AddressSanitizer, which reserves far more address space than that.
#if defined(__SANITIZE_ADDRESS__)
inline const std::string kMemoryCap;
#else
inline const std::string kMemoryCap = "ulimit -v 4000000 && ";
#endif

// The player's frame and the colour `demoplayer --scene` clears it to.
inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 256;
inline constexpr uint32_t kSceneClearColour = 0x181820;
inline constexpr uint32_t kRgbMask = 0x00FFFFFF;

// The player clears a frame's outer row and column of pixels itself: they
// show no scene.
inline bool OnFrameBorder(size_t index) {
  const size_t x = index % kFrameWidth, y = index / kFrameWidth;
  return x == 0 || y == 0 || x == kFrameWidth - 1 || y == kFrameHeight - 1;
}

// One raw frame (0xAARRGGBB words) as the player dumps it; empty when short.
inline std::vector<uint32_t> ReadRawFrame(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint32_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * sizeof(uint32_t)));
  if (in.gcount() != static_cast<std::streamsize>(pixels.size() * sizeof(uint32_t))) pixels.clear();
  return pixels;
}

// The first frame the player draws of the scene `scene` (in `dir`) on its
// own, through the scene's own camera as a demo would show it.
inline std::vector<uint32_t> PlaySceneFrame(const test_support::ScratchDir& dir, const std::string& scene) {
  const std::string frames = dir / (scene + "_frames");
  const std::string command = "cd '" + dir.path().string() + "' && '" + kPlayer + "' --headless --scene '" + scene +
                              "' --scene-camera --frames 1 --dump-raw '" + frames + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return ReadRawFrame(frames + "/frame_000000.bgra");
}

// The bytes as base64 text, padded, as a data URI carries them.
inline std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t chunk = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

}  // namespace import_test

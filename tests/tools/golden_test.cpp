// Golden frames: a handful of frames of the showcase demo, rendered headless
// by the player, must keep their checksums. When a change of the pictures is
// intended, refresh the stored checksums with
//
//   TK_UPDATE_GOLDEN=1 build/tests/test_tools --gtest_filter='Golden.*'
//
// and look at the frames it leaves in out/golden (PNG) before committing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::Demoplayer;
using tools_test::ReadFile;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;

// These land in every part and in every transition; two in each 3D part.
const int kFrames[] = {1, 5, 11, 15, 20, 23, 26, 30, 35, 40, 47, 55, 61, 63, 66, 68, 71, 73, 76, 78, 81, 83, 86, 88};
constexpr int kDemoSeconds = 90;

std::string GoldenPath() { return std::string(TK_SOURCE_DIR) + "/tests/tools/golden/showcase_frames.txt"; }

// FNV-1a, 64 bits, over the frame file's bytes (0xAARRGGBB little-endian words).
uint64_t Hash(const tools_test::Bytes& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

std::string FrameFile(const Scratch& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.bgra", frame);
  return dir / name;
}

// The hashes of the golden frames of a headless play with the options given,
// the frames left in dir.
std::map<int, std::string> PlayedHashes(const Scratch& dir, const std::string& options) {
  std::map<int, std::string> hashes;
  const std::string command = "cd '" + ShowcaseDir() + "' && '" + Demoplayer() + "' --headless --fps 1 --frames " +
                              std::to_string(kDemoSeconds) + options + " --dump-raw '" + dir.str() +
                              "' vo.pld >/dev/null 2>&1";
  EXPECT_EQ(Shell(command), 0) << command;
  for (int frame : kFrames) {
    const tools_test::Bytes bytes = ReadFile(FrameFile(dir, frame));
    EXPECT_EQ(bytes.size(), 512u * 256u * 4u) << "frame " << frame;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Hash(bytes)));
    hashes[frame] = hex;
  }
  return hashes;
}

std::map<int, std::string> StoredHashes() {
  std::ifstream in(GoldenPath());
  EXPECT_TRUE(in) << "no " << GoldenPath() << ": run with TK_UPDATE_GOLDEN=1 once";
  std::map<int, std::string> expected;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int frame = 0;
    std::string hash;
    if (fields >> frame >> hash) expected[frame] = hash;
  }
  return expected;
}

bool Updating() {
  const char* update = std::getenv("TK_UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

TEST(Golden, ShowcaseFrames) {
  Scratch dir;
  ASSERT_TRUE(std::filesystem::exists(ShowcaseDir() + "/vo.pld"));
  const std::map<int, std::string> actual = PlayedHashes(dir, "");
  ASSERT_FALSE(HasFailure());

  if (Updating()) {
    std::ofstream out(GoldenPath());
    out << "# Showcase frames at one frame a second: frame number, FNV-1a 64 of the raw frame.\n"
           "# Refresh: TK_UPDATE_GOLDEN=1 build/tests/test_tools --gtest_filter='Golden.*'\n";
    const std::string pngDir = std::string(TK_SOURCE_DIR) + "/out/golden";
    std::filesystem::create_directories(pngDir);
    for (const auto& [frame, hash] : actual) {
      out << frame << " " << hash << "\n";
      Shell("/usr/bin/convert-im6.q16 -size 512x256 -depth 8 'bgra:" + FrameFile(dir, frame) + "' -alpha off '" +
            pngDir + "/frame_" + std::to_string(frame) + ".png' >/dev/null 2>&1");
    }
    GTEST_SKIP() << "golden frames written to " << GoldenPath() << " (pictures in out/golden)";
  }

  std::map<int, std::string> expected = StoredHashes();
  EXPECT_EQ(expected.size(), std::size(kFrames));
  for (const auto& [frame, hash] : actual) EXPECT_EQ(hash, expected[frame]) << "showcase frame " << frame << " changed";
}

// Every effect and scene of the showcase drawn on one thread and on several
// gives the same frames.
TEST(Golden, ShowcaseFramesOnAnyThreadCount) {
  if (Updating()) GTEST_SKIP() << "the frames are written by Golden.ShowcaseFrames";
  std::map<int, std::string> expected = StoredHashes();
  for (int threads : {1, 3, 8}) {
    Scratch dir;
    const std::map<int, std::string> actual = PlayedHashes(dir, " --threads " + std::to_string(threads));
    for (const auto& [frame, hash] : actual)
      EXPECT_EQ(hash, expected[frame]) << "showcase frame " << frame << " on " << threads << " threads";
  }
}

}  // namespace

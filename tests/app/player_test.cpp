// The player in this process, on headless displays of different pitches.

#include "app/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/headless_display.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlayerTest, BackBufferWithAWiderPitchPresentsTheSamePicture) {
  const fs::path dir = fs::path(TK_BINARY_DIR) / "tests" / "app_runs" / "PlayerPitch";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "vo.pld").close();

  struct Mode {
    const char* name;
    uint32_t w, h;
    bool stretch, bilinear;
  };
  const Mode modes[] = {
      {"stretched", 640, 480, true, true},
      {"nearest", 640, 480, true, false},
      {"centred", 1024, 768, false, true},
      {"direct", 512, 384, true, true},
  };
  for (const Mode& m : modes) {
    std::string screens[2];
    for (int padding : {0, 7}) {
      AppOptions options;
      options.script = (dir / "vo.pld").string();
      options.headless = true;
      options.frames = 2;
      options.showFps = true;
      options.screenWidth = m.w;
      options.screenHeight = m.h;
      options.stretchToScreen = m.stretch;
      options.bilinearStretch = m.bilinear;
      const fs::path out = dir / (std::string(m.name) + std::to_string(padding));
      options.screenDirectory = out.string();
      CPlayer player(options);
      player.UseHeadlessDisplay(std::make_unique<CHeadlessDisplay>(padding));
      ASSERT_EQ(player.Run(), 0) << m.name << " padding " << padding;
      screens[padding ? 1 : 0] = ReadFile(out / "frame_000001.png");
    }
    ASSERT_FALSE(screens[0].empty()) << m.name;
    EXPECT_TRUE(screens[0] == screens[1]) << m.name << ": the screens differ";
  }
}

}  // namespace

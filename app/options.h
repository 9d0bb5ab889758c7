#pragma once

#include <cstdint>
#include <string>

#include "app/playback_options.h"

namespace CLI {
class App;
}

// Everything the command line can set. The defaults are the player's
// built-in settings: a 640 x 480 screen, stretched, bilinear, full screen,
// presented with vertical sync.
struct AppOptions {
  std::string script = "vo.pld";
  std::string scene;              // --scene: a TKF scene or another model shown in the viewer instead of a script
  bool sceneCamera = false;       // --scene-camera: the viewer starts looking through the scene's camera
  float turntableSeconds = 0.0f;  // --turntable: the viewer's camera turns once round in this time
  bool windowed = false;
  uint32_t screenWidth = 640;
  uint32_t screenHeight = 480;
  bool screenGiven = false;  // --screen: otherwise a fitted window opens at 1024 x 512
  bool stretchToScreen = true;
  bool fit = false;  // --fit: the frame at 2:1 scaled to the whole window or screen, letterboxed (F4 toggles)
  bool bilinearStretch = true;
  bool showFps = false;
  bool profile = false;  // --profile: time per part, layer and effect, printed at the end
  bool vsync = true;     // --no-vsync: present as fast as the loop runs
  bool headless = false;
  uint32_t fps = 50;            // frames per second of the headless clock
  uint64_t frames = 0;          // --frames: frames to play
  bool framesGiven = false;     // without it a headless run ends with the last part, a window with Escape
  std::string dumpDirectory;    // --dump: PNG frames
  std::string rawDirectory;     // --dump-raw: raw 0xAARRGGBB frames
  std::string screenDirectory;  // --dump-screen: the presented back buffer
  PlaybackOptions playback;     // --start, --loop, --watch, --keys, --video, --audio-out
  std::string audioOut;         // --audio-out: the soundtrack of a headless run as WAV
  int threads = 0;              // --threads: threads per frame; 0: TK_THREADS, else the processors available
};

// Declares every option on app, bound to options. New options go here.
void AddOptions(CLI::App& app, AppOptions& options);

struct ParseOutcome {
  bool run = false;  // false: exit at once with status
  int status = 0;    // 0 after --help or --version, 2 after a bad command line or a refused combination
};

// Parses argv; help and version go to standard output, a bad command line
// is one line on standard error.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, AppOptions* options);

// Why options that parsed cannot run together (an unsupported screen size
// without --fit, --video without --headless); empty when they can.
std::string RefusedCombination(const AppOptions& options);

// "demoplayer <version>", as --version prints it.
std::string VersionText();

// The keys of a playing window, one per line, as --help ends.
std::string KeysHelp();

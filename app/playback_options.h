#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

// Options of the authoring and playback workflow.
struct PlaybackOptions {
  float start = 0.0f;          // --start: seconds to begin at
  bool loop = false;           // --loop: back to 0 when the last part has ended
  bool watch = false;          // --watch: reload when the script or a file of the demo changes
  std::string keys;            // --keys: scripted keys, "frame:key,..."
  std::string video;           // --video: capture to this file (headless; the sound through --audio-out)
  uint32_t videoWidth = 1024;  // --video-size
  uint32_t videoHeight = 512;
};

// Declares --start, --loop, --watch, --keys, --video and --video-size.
void AddPlaybackOptions(CLI::App& app, PlaybackOptions& options);

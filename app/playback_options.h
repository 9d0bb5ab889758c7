#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

// What a window does once the last part has ended.
enum class AtEnd {
  kPlayOn,  // the clock runs on over the empty frame (a headless run without --frames ends)
  kExit,    // the run ends
  kLoop,    // back to 0
  kHold,    // paused on the last frame of the last part
};

// Options of the authoring and playback workflow.
struct PlaybackOptions {
  float start = 0.0f;            // --start: seconds to begin at
  AtEnd atEnd = AtEnd::kPlayOn;  // --at-end; --loop is kLoop
  std::string loopPart;          // --loop-part: the name of a part played over and over
  bool watch = false;            // --watch: reload when the script or a file of the demo changes
  std::string keys;              // --keys: scripted keys, "frame:key,..."
  std::string video;             // --video: capture to this file (headless; the sound through --audio-out)
  uint32_t videoWidth = 1024;    // --video-size
  uint32_t videoHeight = 512;
  bool videoFit = true;  // the frame at 2:1 inside the video size; --video-stretch fills it
};

// "exit", "loop" or "hold"; false for anything else.
bool ParseAtEnd(const std::string& text, AtEnd* atEnd);

// Declares --start, --loop, --at-end, --loop-part, --watch, --keys, --video,
// --video-size and --video-stretch.
void AddPlaybackOptions(CLI::App& app, PlaybackOptions& options);

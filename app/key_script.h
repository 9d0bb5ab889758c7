#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event_pump.h"

// Key presses replayed into the event queue before given frames, so a run
// can be driven without a keyboard (environment variable TK_KEY_SCRIPT).
struct ScriptedKey {
  uint64_t frame;
  AppKey key;
};

// "frame:KEY,frame:KEY,..." with KEY one of Escape, F2, F3, F4, F11, A, B,
// Space, Left, Right, Home, R, I, Period, Comma, PageUp, PageDown (and the
// scene viewer's Up, Down, T, W, L, S, N), in any letter case. Returns false (and no keys, and
// in *error what is wrong, naming the bad key) when the text is not such a list.
bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* keys, std::string* error = nullptr);

// The key names ParseKeyScript accepts, in lower case, separated by ", ".
std::string KeyNames();

// The functions the page calls (demoplayer_page.js): one player at a time.

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/web/web_event_pump.h"
#include "platform/web/web_message_box.h"
#include "web/pac_unpack.h"
#include "web/web_player.h"

namespace {

std::unique_ptr<CWebPlayer> g_player;
std::string g_text;  // the last string handed to the page

const char* Hand(std::string text) {
  g_text = std::move(text);
  return g_text.c_str();
}

}  // namespace

extern "C" {

// A new player for the script at path: 0, or 1 after the error box.
EMSCRIPTEN_KEEPALIVE int tk_open(const char* path, int headless, int fps) {
  g_player.reset();
  InstallWebMessageBoxSink();
  WebPlayerSettings settings;
  settings.headless = headless != 0;
  if (fps > 0) settings.fps = static_cast<uint32_t>(fps);
  g_player = std::make_unique<CWebPlayer>(settings);
  if (g_player->Open(path)) return 0;
  g_player.reset();
  return 1;
}

EMSCRIPTEN_KEEPALIVE void tk_close() { g_player.reset(); }

// The files the script names, one a line.
EMSCRIPTEN_KEEPALIVE const char* tk_files() {
  std::string lines;
  if (g_player)
    for (const std::string& file : g_player->Files()) lines += file + "\n";
  return Hand(std::move(lines));
}

// The names the demo looked for and did not find, one a line.
EMSCRIPTEN_KEEPALIVE const char* tk_missing_files() {
  std::string lines;
  if (g_player)
    for (const std::string& file : g_player->MissingFiles()) lines += file + "\n";
  return Hand(std::move(lines));
}

// 0 loading, 1 loaded, -1 failed (error box shown).
EMSCRIPTEN_KEEPALIVE int tk_load_step() { return g_player ? g_player->LoadStep() : -1; }

EMSCRIPTEN_KEEPALIVE float tk_load_fraction() { return g_player ? g_player->LoadFraction() : 0.0f; }

// 1 drawn, 0 failed, 2 stopped by Escape.
EMSCRIPTEN_KEEPALIVE int tk_frame() { return g_player ? g_player->Frame() : CWebPlayer::kFrameFailed; }

// The 512 x 256 frame k of a headless player, or null.
EMSCRIPTEN_KEEPALIVE const uint32_t* tk_render_frame(double frame) {
  return g_player ? g_player->RenderFrame(static_cast<uint64_t>(frame)) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int tk_frame_width() { return g_player ? g_player->FrameWidth() : 0; }
EMSCRIPTEN_KEEPALIVE int tk_frame_height() { return g_player ? g_player->FrameHeight() : 0; }

// The sound of the headless frames so far: interleaved 16-bit stereo at 44,100 Hz.
EMSCRIPTEN_KEEPALIVE const int16_t* tk_sound() { return g_player ? g_player->Sound().data() : nullptr; }
EMSCRIPTEN_KEEPALIVE int tk_sound_samples() { return g_player ? static_cast<int>(g_player->Sound().size()) : 0; }

EMSCRIPTEN_KEEPALIVE void tk_key(int key) { tk_web_push_key(key); }

EMSCRIPTEN_KEEPALIVE float tk_time() { return g_player ? g_player->Controls().Time() : 0.0f; }
EMSCRIPTEN_KEEPALIVE float tk_end_time() { return g_player ? g_player->Controls().EndTime() : 0.0f; }
EMSCRIPTEN_KEEPALIVE int tk_paused() { return g_player && g_player->Controls().Paused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void tk_set_paused(int paused) {
  if (g_player) g_player->Controls().SetPaused(paused != 0);
}
EMSCRIPTEN_KEEPALIVE void tk_seek(float seconds) {
  if (g_player) g_player->Controls().Seek(seconds);
}

EMSCRIPTEN_KEEPALIVE const char* tk_timeline() { return Hand(g_player ? g_player->TimelineJson() : "{}"); }

// Unpacks a demo.pac into directory: the number of files, or -1 (tk_last_error says why).
EMSCRIPTEN_KEEPALIVE int tk_unpack(const char* archive, const char* directory) {
  std::string error;
  const int files = UnpackArchive(archive, directory, &error);
  if (files < 0) Hand(error);
  return files;
}

EMSCRIPTEN_KEEPALIVE const char* tk_last_text() { return g_text.c_str(); }

}  // extern "C"

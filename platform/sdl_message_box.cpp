/*
 * Passes the program's message boxes to SDL through a plain function, which finds its parent
 * window in a file-level pointer.
 */
#include "platform/sdl_message_box.h"

#include <SDL.h>

#include "core/message_box.h"

namespace {

SDL_Window* g_owner = nullptr;

void ShowSdlBox(const char* caption, const char* text, MessageBoxIcon icon) {
  if (!g_owner) return;
  const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
  SDL_ShowSimpleMessageBox(flags, caption, text, g_owner);
}

}  // namespace

void InstallSdlMessageBoxSink(void* window) {
  // Stored first, so the sink already has its owner once installed.
  g_owner = static_cast<SDL_Window*>(window);
  SetMessageBoxSink(g_owner ? ShowSdlBox : nullptr);
}

#include "platform/sdl_lifetime.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

void QuitSdl() {
  if (SDL_WasInit(0)) SDL_Quit();
}

bool SdlHasScreen(std::string* driver) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *driver = "none";
    return false;
  }
  const char* name = SDL_GetCurrentVideoDriver();
  *driver = name ? name : "none";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool screen =
      (asked && *asked) || (name && std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0);
  // A screen found stays open for the window that follows (QuitSdl ends it):
  // an X server that resets when its last client leaves would refuse the
  // next connection for a moment.
  if (!screen) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return screen;
}

/*
 * Starts SDL video briefly to learn whether windows can be seen, and shuts SDL down at the end.
 */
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
  // Read before the quit below, after which no driver is current.
  const char* name = SDL_GetCurrentVideoDriver();
  *driver = name ? name : "none";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // An empty variable counts as unset.
  if (asked && *asked) return true;
  return name && std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0;
}

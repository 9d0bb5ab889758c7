#include "platform/sdl_lifetime.h"

#include <SDL.h>

void QuitSdl() {
  if (SDL_WasInit(0)) SDL_Quit();
}

#pragma once

// Shuts down whatever SDL subsystems are still running; call last.
void QuitSdl();

#include <string>

// Whether SDL's video has a screen to show windows on. SDL falls back to
// drivers that draw nowhere (offscreen, dummy) when there is no display;
// those count only when SDL_VIDEODRIVER names them. *driver: the driver's
// name, or "none" when video cannot start. With a screen, video stays
// started until QuitSdl.
bool SdlHasScreen(std::string* driver);

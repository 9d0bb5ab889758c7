#pragma once

// Shows every message box in an SDL box owned by window (an SDL_Window*)
// besides the standard-error copy; null removes the sink again.
void InstallSdlMessageBoxSink(void* window);

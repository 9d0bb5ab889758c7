#pragma once

// Shuts down whatever SDL subsystems are still running; call last.
void QuitSdl();

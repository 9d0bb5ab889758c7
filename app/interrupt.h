#pragma once

// Ctrl-C (SIGINT) and SIGTERM during a headless run: the frame loop ends
// as after its last frame, so captures are completed and temporaries removed.
void CatchInterrupts();
// Puts back the handlers CatchInterrupts replaced.
void ReleaseInterrupts();
// True once a signal has arrived since CatchInterrupts.
bool Interrupted();

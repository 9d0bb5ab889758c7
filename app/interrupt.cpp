/*
 * Turns SIGINT and SIGTERM into a flag that is polled through Interrupted. The handler does
 * nothing but set it, since little else is allowed inside a signal handler.
 */
#include "app/interrupt.h"

#include <signal.h>

namespace {

volatile sig_atomic_t g_interrupted = 0;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
bool g_caught = false;

void OnSignal(int) { g_interrupted = 1; }

}  // namespace

void CatchInterrupts() {
  // A second pass would save our own handler as the previous one, and ReleaseInterrupts could no
  // longer put the real one back.
  if (g_caught) return;
  // Cleared before the handlers go in, so a signal that arrives right after is not lost.
  g_interrupted = 0;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previousInt);
  sigaction(SIGTERM, &action, &g_previousTerm);
  g_caught = true;
}

void ReleaseInterrupts() {
  if (!g_caught) return;
  sigaction(SIGINT, &g_previousInt, nullptr);
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  g_caught = false;
}

bool Interrupted() { return g_interrupted != 0; }

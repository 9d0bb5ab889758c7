/*
 * Hands out a posted quit before a pending key, and each only once.
 */
#include "platform/event_pump.h"

bool CHeadlessEventPump::Poll(PumpEvent* event) {
  if (quit_) {
    quit_ = false;
    event->kind = PumpEvent::kQuit;
    return true;
  }
  if (pendingKey_) {
    pendingKey_ = false;
    event->kind = PumpEvent::kKey;
    event->key = key_;
    return true;
  }
  return false;
}

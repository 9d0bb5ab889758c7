#pragma once

#include <deque>

#include "platform/event_pump.h"

// The page's keys: the page hands each key press it maps to an AppKey to
// the pump most recently created (tk_web_push_key), where Poll finds it.
class CWebEventPump : public CEventPump {
 public:
  CWebEventPump();
  ~CWebEventPump() override;
  CWebEventPump(const CWebEventPump&) = delete;
  CWebEventPump& operator=(const CWebEventPump&) = delete;

  bool Poll(PumpEvent* event) override;
  void PostQuit() override;
  void PushKey(AppKey key) override;
  // The page's own loop calls again; nothing waits inside a frame.
  void Wait(int) override {}

 private:
  std::deque<PumpEvent> queue_;
};

// The AppKey values the page may send (the player's, up to B), one past the last.
constexpr int kAppKeyCount = static_cast<int>(AppKey::kB) + 1;

// The page's way in: a key press for the current pump (an AppKey value).
extern "C" void tk_web_push_key(int key);

#pragma once

// What the message loop reacts to; every other platform event is dropped.
enum class AppKey {
  kEscape,
  kF2,
  kF3,
  kF4,
  kF11,
  kSpace,
  kLeft,
  kRight,
  kHome,
  kR,
  kI,
  kPeriod,
  kComma,
  kPageUp,
  kPageDown,
  kA,
  kB,
  // The scene viewer's: orbit up and down, turntable, wireframe, key light,
  // shadows, normals.
  kUp,
  kDown,
  kT,
  kW,
  kL,
  kS,
  kN
};

// Mouse buttons held during a pointer motion.
enum PointerButton : int { kPointerLeft = 1, kPointerRight = 2 };

struct PumpEvent {
  // kRedraw: the window needs its picture again (shown, exposed, resized).
  enum Kind { kQuit, kActive, kMove, kKey, kRedraw, kPointer, kWheel } kind = kQuit;
  int value =
      0;  // kActive: 1 active, 0 inactive; kPointer: the PointerButton bits held; kWheel: steps away from the user
  int x = 0, y = 0;  // kMove: the window's new position; kPointer: how far the pointer moved
  AppKey key = AppKey::kEscape;
};

// Non-blocking polling of the platform's events.
class CEventPump {
 public:
  virtual ~CEventPump() = default;
  // Takes the next event of interest; false when the queue is empty.
  virtual bool Poll(PumpEvent* event) = 0;
  // Queues a quit: a later Poll returns kQuit.
  virtual void PostQuit() = 0;
  // Queues a key press as if typed.
  virtual void PushKey(AppKey key) = 0;
  // Sleeps until an event arrives or milliseconds have passed; nothing is taken.
  virtual void Wait(int milliseconds) = 0;
};

class CSdlEventPump : public CEventPump {
 public:
  bool Poll(PumpEvent* event) override;
  void PostQuit() override;
  void PushKey(AppKey key) override;
  void Wait(int milliseconds) override;

 private:
  bool quitPosted_ = false;
};

// No window: only what the program posts itself.
class CHeadlessEventPump : public CEventPump {
 public:
  bool Poll(PumpEvent* event) override;
  void PostQuit() override { quit_ = true; }
  void PushKey(AppKey key) override {
    pendingKey_ = true;
    key_ = key;
  }
  // Nothing arrives from outside: a headless run never waits.
  void Wait(int) override {}

 private:
  bool quit_ = false;
  bool pendingKey_ = false;
  AppKey key_ = AppKey::kEscape;
};

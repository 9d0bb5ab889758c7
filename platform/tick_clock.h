#pragma once

#include <cstdint>

// The millisecond tick count behind every timer of the program. The real
// clock counts from the first reading; a headless run installs a virtual
// clock that the frame loop advances, so its frames land on exact times.
class CTickClock {
 public:
  virtual ~CTickClock() = default;
  virtual uint32_t Milliseconds() = 0;
};

class CSystemTickClock : public CTickClock {
 public:
  uint32_t Milliseconds() override;
};

// Frame k of a run at fps frames per second reads floor(k * 1000 / fps) ms.
class CVirtualTickClock : public CTickClock {
 public:
  explicit CVirtualTickClock(uint32_t fps) : fps_(fps ? fps : 1) {}
  uint32_t Milliseconds() override;
  void SetFrame(uint64_t frame) { frame_ = frame; }

 private:
  uint32_t fps_;
  uint64_t frame_ = 0;
};

// Installs the clock TickCount reads (null: the system clock); returns the previous one.
CTickClock* SetTickClock(CTickClock* clock);
uint32_t TickCount();

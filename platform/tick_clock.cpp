/*
 * Serves tick counts from a replaceable clock, falling back to the system clock.
 */
#include "platform/tick_clock.h"

#include <chrono>

namespace {

CSystemTickClock g_system;
CTickClock* g_clock = nullptr;

}  // namespace

uint32_t CSystemTickClock::Milliseconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count();
  return static_cast<uint32_t>(ms);  // wraps after 49 days, as a tick count does
}

// The 64-bit product is divided last, so rounding never accumulates: frame 7 at 60 fps reads 7000
// / 60 = 116.
uint32_t CVirtualTickClock::Milliseconds() { return static_cast<uint32_t>(frame_ * 1000u / fps_); }

CTickClock* SetTickClock(CTickClock* clock) {
  CTickClock* previous = g_clock;
  // Only the pointer is kept, so the clock must outlive its installation.
  g_clock = clock;
  return previous;
}

uint32_t TickCount() { return g_clock ? g_clock->Milliseconds() : g_system.Milliseconds(); }

#pragma once

#include <cstdint>

#include "platform/tick_clock.h"

// The page's clock: the position of the audio output while it plays, so that
// frames keep time with the music heard; the page's performance clock while
// no sound plays. Never runs backwards when it changes from one to the other.
class CWebTickClock : public CTickClock {
 public:
  uint32_t Milliseconds() override;

 private:
  bool started_ = false;
  bool onAudio_ = false;
  double sourceBase_ = 0.0;  // the source's reading when it took over
  double tickBase_ = 0.0;    // the tick count at that moment
  uint32_t last_ = 0;
};

#include "platform/web/web_tick_clock.h"

#include <emscripten.h>

namespace {

// Seconds the audio output has played, negative while it does not play.
double AudioSeconds() {
  return EM_ASM_DOUBLE({ return Module.tkPlatform.audioSeconds(); });
}

}  // namespace

uint32_t CWebTickClock::Milliseconds() {
  const double audio = AudioSeconds();
  const bool onAudio = audio >= 0.0;
  const double source = onAudio ? audio * 1000.0 : emscripten_get_now();
  if (!started_ || onAudio != onAudio_) {
    // The new source carries on from the last reading.
    started_ = true;
    onAudio_ = onAudio;
    sourceBase_ = source;
    tickBase_ = last_;
  }
  const double ticks = tickBase_ + (source - sourceBase_);
  const uint32_t now = ticks > last_ ? static_cast<uint32_t>(ticks) : last_;
  last_ = now;
  return now;
}

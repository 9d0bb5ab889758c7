/*
 * Expands a tempo into its event times and finds the tempo behind a list of times. TempoOf derives
 * candidates from the first interval and runs them through TempoPositions, accepting one only when
 * the same float arithmetic gives back the input. A change to that arithmetic therefore also
 * changes which lists are recognised.
 */
#include "script/synchro_tempo.h"

#include <cmath>
#include <cstring>

namespace pld {

namespace {

// Stricter than ==, which takes 0.0 and -0.0 as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool TempoPositions(const Tempo& t, std::vector<float>* positions, std::string* problem) {
  for (float v : {t.bpm, t.from, t.to, t.every, t.offset})
    if (!std::isfinite(v)) {
      *problem = "a tempo's figures must be finite";
      return false;
    }
  if (!(t.bpm > 0.0f) || !(t.every > 0.0f)) {
    *problem = "\"bpm\" and \"every\" must be above 0";
    return false;
  }
  const float beat = 60.0f / t.bpm;
  const float step = beat * t.every;
  const float first = t.from + t.offset;
  std::vector<float> out;
  for (size_t k = 0;; ++k) {
    // Multiplying from the start keeps rounding errors from adding up. At 120 bpm, from 0 to 2,
    // the step is 0.5 and the events are 0, 0.5, 1 and 1.5.
    const float p = first + static_cast<float>(k) * step;
    if (!(p < t.to)) break;
    if (out.size() == kMostTempoEvents) {
      *problem = "the tempo gives more than " + std::to_string(kMostTempoEvents) + " events";
      return false;
    }
    // A step too small to move the float any more would never reach the end.
    if (!out.empty() && !(p > out.back())) {
      *problem = "the tempo's step is too small for its times";
      return false;
    }
    out.push_back(p);
  }
  // Appends only after the whole span has worked out, so a failure leaves the caller's list as it
  // was.
  positions->insert(positions->end(), out.begin(), out.end());
  return true;
}

bool TempoOf(const std::vector<float>& positions, Tempo* tempo) {
  const size_t n = positions.size();
  if (n < 3) return false;
  const double perMinute = 60.0 / (static_cast<double>(positions[1]) - static_cast<double>(positions[0]));
  if (!std::isfinite(perMinute) || perMinute <= 0.0) return false;
  // The coarsest rounding is tried first, so a whole figure wins over one with decimals.
  for (double scale : {1.0, 10.0, 100.0, 1000.0}) {
    Tempo t;
    t.bpm = static_cast<float>(std::round(perMinute * scale) / scale);
    t.from = positions[0];
    // The end: the next whole second past the last event when no event
    // falls before it, else just the next event.
    const float step = (60.0f / t.bpm) * t.every;
    const float next = t.from + static_cast<float>(n) * step;
    const float whole = std::ceil(positions[n - 1]);
    // Events 0, 0.5, 1, 1.5 end at 2; events 0, 0.5, 1 end at 1.5, as 1 is not past the last.
    t.to = whole > positions[n - 1] && whole <= next ? whole : next;
    std::vector<float> expanded;
    std::string problem;
    if (!TempoPositions(t, &expanded, &problem) || expanded.size() != n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = SameBits(expanded[i], positions[i]);
    if (same) {
      *tempo = t;
      return true;
    }
  }
  return false;
}

}  // namespace pld

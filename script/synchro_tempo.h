#pragma once

#include <string>
#include <vector>

namespace pld {

// Synchro positions written as a tempo: an event every `every` beats of
// `bpm` beats a minute, the first at from + offset, the last before `to`.
struct Tempo {
  float bpm = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  float every = 1.0f;   // beats between events
  float offset = 0.0f;  // seconds from `from` to the first event
};

// The most events one tempo may give.
constexpr size_t kMostTempoEvents = 100000;

// first = from + offset, step = 60 / bpm * every, event k at first + k * step
// (single precision, one operation at a time) while it is below `to`. false
// with the reason for a tempo that is not one (bpm or every not above 0, a
// span giving more than kMostTempoEvents events, a value not finite).
bool TempoPositions(const Tempo& tempo, std::vector<float>* positions, std::string* problem);

// A tempo with a round figure of beats a minute (to three decimals at most)
// whose positions are exactly these, bit for bit; false when there is none
// (fewer than three positions, uneven steps).
bool TempoOf(const std::vector<float>& positions, Tempo* tempo);

}  // namespace pld

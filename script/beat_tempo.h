#pragma once

#include <string>
#include <vector>

namespace pld {

// The tempo a piece of music keeps, and where its beats fall.
struct BeatEstimate {
  double bpm = 0.0;        // beats a minute
  double firstBeat = 0.0;  // seconds: the first beat at or after 0
  double length = 0.0;     // seconds of music
};

// Onset strength of mono samples at `rate` Hz, one value per hop of
// kOnsetHop samples: how much the energy of the signal and of its first
// difference (its highs) rise into that hop, on log scales, less the mean.
constexpr int kOnsetHop = 512;
std::vector<float> OnsetStrength(const std::vector<float>& mono, int rate);

// The tempo within lowBpm..highBpm whose beat grid best lines up with the
// onsets: the autocorrelation of the onset strength chooses the period
// (with its multiples, so a half or a double tempo loses to the true one),
// a comb over the whole piece refines it and sets the phase. false when
// there are too few onsets to tell (silence, a second or less of music).
bool EstimateBeats(const std::vector<float>& onsets, double hopsPerSecond, double lowBpm, double highBpm,
                   BeatEstimate* estimate);

// Decodes a music file with the player's own decoders (by its extension:
// .ogg, .mp3, .xm, .mod, .s3m, .it) into mono at 44,100 Hz and estimates
// its beats. false with the reason when the file does not load or tells
// no tempo.
bool EstimateFileBeats(const std::string& path, double lowBpm, double highBpm, BeatEstimate* estimate,
                       std::string* problem);

}  // namespace pld

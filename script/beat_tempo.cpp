#include "script/beat_tempo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/error_log.h"
#include "platform/audio_output.h"
#include "sound/sound_item.h"
#include "sound/sound_manager.h"

namespace pld {

namespace {

constexpr int kMixFrames = 4096;            // stereo frames decoded at a time
constexpr double kLongestSeconds = 1800.0;  // music beyond half an hour is not read
constexpr float kSilence = 1.0e-10f;        // the energy floor of the log scale
constexpr int kLeastHops = 100;             // about a second of onsets at least
constexpr float kQuietest = 1.0e-3f;        // music whose every sample stays below this is silence
constexpr double kBpmStep = 0.05;           // the search grid of the autocorrelation
constexpr double kRefineSpan = 1.0;         // the comb looks this far either side, in bpm
constexpr double kRefineStep = 0.005;
constexpr int kHarmonics = 4;          // multiples of the period that back it
constexpr size_t kPeriodHops = 10336;  // the period is sought in the first two minutes
constexpr size_t kCombHops = 25840;    // and settled over the first five
constexpr double kCloseEnough = 0.85;  // of the best grid's mean onset per beat

// The onset strength between hops, linearly.
double At(const std::vector<float>& o, double position) {
  if (position < 0.0) return 0.0;
  const size_t i = static_cast<size_t>(position);
  if (i + 1 >= o.size()) return i < o.size() ? o[i] : 0.0;
  const double f = position - static_cast<double>(i);
  return o[i] * (1.0 - f) + o[i + 1] * f;
}

// How strongly the onsets repeat after lag hops.
double Autocorrelation(const std::vector<float>& o, double lag) {
  double sum = 0.0;
  const size_t n = o.size();
  for (size_t i = 0; i < n; ++i) sum += o[i] * At(o, static_cast<double>(i) + lag);
  return sum / static_cast<double>(n);
}

// The period backed by its multiples, weighted down as they go.
double PeriodScore(const std::vector<float>& o, double period) {
  double score = 0.0;
  for (int k = 1; k <= kHarmonics; ++k) score += Autocorrelation(o, period * k) / k;
  return score;
}

// The best phase of a beat grid of that period, and the mean onset on its beats.
double Comb(const std::vector<float>& o, double period, double* phase) {
  double best = -1.0;
  int bestBeats = 1;
  const int phases = std::max(1, static_cast<int>(period * 4.0));
  for (int p = 0; p < phases; ++p) {
    const double start = period * p / phases;
    double sum = 0.0;
    int beats = 0;
    for (double t = start; t < static_cast<double>(o.size()); t += period, ++beats) sum += At(o, t);
    if (sum / std::max(beats, 1) > best / bestBeats) {
      best = sum;
      bestBeats = std::max(beats, 1);
      *phase = start;
    }
  }
  return best / bestBeats;
}

struct Grid {
  double bpm = 0.0, phase = 0.0, mean = -1.0;
};

// The comb's best tempo within kRefineSpan of bpm (and inside the range).
Grid Refine(const std::vector<float>& o, double hopsPerMinute, double bpm, double lowBpm, double highBpm) {
  Grid best;
  const double from = std::max(lowBpm, bpm - kRefineSpan), to = std::min(highBpm, bpm + kRefineSpan);
  for (double b = from; b <= to + 1e-9; b += kRefineStep) {
    double phase = 0.0;
    const double mean = Comb(o, hopsPerMinute / b, &phase);
    if (mean > best.mean) best = Grid{b, phase, mean};
  }
  return best;
}

}  // namespace

std::vector<float> OnsetStrength(const std::vector<float>& mono, int rate) {
  std::vector<float> onsets;
  if (rate <= 0) return onsets;
  // Two bands, each on its own log scale: the signal itself (kicks and bass
  // carry most of their energy low) and its first difference (attacks,
  // hi-hats); a rise in either is an onset.
  float previousSample = 0.0f;
  double previousLow = 0.0, previousHigh = 0.0;
  bool first = true;
  for (size_t start = 0; start + kOnsetHop <= mono.size(); start += kOnsetHop) {
    double low = 0.0, high = 0.0;
    for (size_t i = start; i < start + kOnsetHop; ++i) {
      const float d = mono[i] - previousSample;
      previousSample = mono[i];
      low += static_cast<double>(mono[i]) * mono[i];
      high += static_cast<double>(d) * d;
    }
    const double lowLevel = std::log(low / kOnsetHop + kSilence);
    const double highLevel = std::log(high / kOnsetHop + kSilence);
    const double rise = std::max(0.0, lowLevel - previousLow) + std::max(0.0, highLevel - previousHigh);
    onsets.push_back(first ? 0.0f : static_cast<float>(rise));
    previousLow = lowLevel;
    previousHigh = highLevel;
    first = false;
  }
  // The mean is taken away so that the autocorrelation answers to repeats only.
  double mean = 0.0;
  for (float v : onsets) mean += v;
  if (!onsets.empty()) mean /= static_cast<double>(onsets.size());
  for (float& v : onsets) v = static_cast<float>(std::max(0.0, v - mean));
  return onsets;
}

bool EstimateBeats(const std::vector<float>& onsets, double hopsPerSecond, double lowBpm, double highBpm,
                   BeatEstimate* estimate) {
  if (static_cast<int>(onsets.size()) < kLeastHops || !(lowBpm > 0.0) || !(highBpm >= lowBpm)) return false;
  double energy = 0.0;
  for (float v : onsets) energy += v;
  if (!(energy > 0.0)) return false;
  const double hopsPerMinute = hopsPerSecond * 60.0;
  const std::vector<float> opening(onsets.begin(), onsets.begin() + std::min(onsets.size(), kPeriodHops));
  double bestBpm = lowBpm, bestScore = -1.0;
  for (double bpm = lowBpm; bpm <= highBpm + 1e-9; bpm += kBpmStep) {
    const double score = PeriodScore(opening, hopsPerMinute / bpm);
    if (score > bestScore) {
      bestScore = score;
      bestBpm = bpm;
    }
  }
  // Every multiple of the true period repeats as well as it does, so the
  // autocorrelation may land on half or a third of the tempo, or on a
  // multiple. The comb then weighs the related tempos by the mean onset on
  // their beats; a slower grid of the same beats scores as well as the true
  // one, so the fastest within kCloseEnough of the best is taken.
  const std::vector<float> piece(onsets.begin(), onsets.begin() + std::min(onsets.size(), kCombHops));
  std::vector<Grid> grids;
  for (double factor : {0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0}) {
    const double bpm = bestBpm * factor;
    if (bpm >= lowBpm - kRefineSpan && bpm <= highBpm + kRefineSpan)
      grids.push_back(Refine(piece, hopsPerMinute, bpm, lowBpm, highBpm));
  }
  double strongest = 0.0;
  for (const Grid& g : grids) strongest = std::max(strongest, g.mean);
  Grid chosen;
  for (const Grid& g : grids)
    if (g.mean >= strongest * kCloseEnough && g.bpm > chosen.bpm) chosen = g;
  const double refined = chosen.bpm;
  const double bestPhase = chosen.phase;
  estimate->bpm = refined;
  const double period = hopsPerMinute / refined;
  const double beat = bestPhase + 0.5;
  estimate->firstBeat = (beat >= period ? beat - period : beat) / hopsPerSecond;
  estimate->length = static_cast<double>(onsets.size()) / hopsPerSecond;
  return true;
}

bool EstimateFileBeats(const std::string& path, double lowBpm, double highBpm, BeatEstimate* estimate,
                       std::string* problem) {
  std::unique_ptr<CSoundItem> item = CreateSoundItem(path.c_str());
  if (!item) {
    *problem = "not a music file the player plays (.ogg, .mp3, .xm, .mod, .s3m or .it): " + path;
    return false;
  }
  if (item->Load(path.c_str()) != 0) {
    *problem = "the music does not load: " + path;
    TKError::Destroy();
    return false;
  }
  item->Play();
  const double seconds = std::min(static_cast<double>(item->GetLength()) * 0.001, kLongestSeconds);
  const size_t frames = static_cast<size_t>(seconds * kAudioSampleRate);
  std::vector<float> mono;
  mono.reserve(frames);
  std::vector<float> block(static_cast<size_t>(kMixFrames) * kAudioChannels);
  while (mono.size() < frames) {
    const int n = static_cast<int>(std::min<size_t>(kMixFrames, frames - mono.size()));
    std::fill(block.begin(), block.end(), 0.0f);
    item->Mix(block.data(), n);
    for (int i = 0; i < n; ++i) mono.push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
  }
  TKError::Destroy();
  float loudest = 0.0f;
  for (float v : mono) loudest = std::max(loudest, std::fabs(v));
  const double hopsPerSecond = static_cast<double>(kAudioSampleRate) / kOnsetHop;
  if (loudest < kQuietest ||
      !EstimateBeats(OnsetStrength(mono, kAudioSampleRate), hopsPerSecond, lowBpm, highBpm, estimate)) {
    *problem = "no beat to tell in " + path + " (silent, or shorter than a few seconds)";
    return false;
  }
  estimate->length = seconds;
  return true;
}

}  // namespace pld

/*
 * Formats loading progress as screen lines, a fraction and a text bar, and builds numbered frame
 * file names. The functions keep no state of their own: the caller passes the current progress and
 * list sizes each time, and can feed the result of ProgressFraction to ProgressBar.
 */
#include "app/progress_screen.h"

#include <algorithm>
#include <cstdio>

#include "core/error_log.h"

namespace {

// Formatted texts live in the shared formatting buffer: copy at once.
std::string Counted(const char* label, int done, int count) { return FormatText("%s : %d/%d", label, done, count); }

}  // namespace

std::array<ProgressLine, 6> ProgressLines(const LoadProgress& p, int visual1Parts, int transitions, int visual2Parts) {
  return {{
      {0, 10, "Loading : "},
      {5, 30, p.soundReady ? "SoundDevice OK" : "SoundDevice ..."},
      {5, 45, p.visual1Done ? "Visual1 OK" : Counted("Visual1", p.visual1Index, visual1Parts)},
      {5, 60, p.transitionsDone ? "Transition OK" : Counted("Transition", p.transitionIndex, transitions)},
      {5, 75, p.visual2Done ? "Visual2 OK" : Counted("Visual2", p.visual2Index, visual2Parts)},
      {5, 90, p.audioDone ? "Audio OK" : "Audio : 0/1"},
  }};
}

float ProgressFraction(const LoadProgress& p, int visual1Parts, int transitions, int visual2Parts) {
  if (p.done) return 1.0f;
  // The sound device and the audio count as one step each, so the total is at least 2 and the
  // division is defined. With lists of 4, 2 and 4 the total is 12; sound ready, visual1 done and
  // transitionIndex 1 give 6 / 12 = 0.5.
  const int total = 2 + std::max(visual1Parts, 0) + std::max(transitions, 0) + std::max(visual2Parts, 0);
  const int v1 = p.visual1Done ? visual1Parts : std::min(p.visual1Index, visual1Parts);
  const int tr = p.transitionsDone ? transitions : std::min(p.transitionIndex, transitions);
  const int v2 = p.visual2Done ? visual2Parts : std::min(p.visual2Index, visual2Parts);
  const int done = (p.soundReady ? 1 : 0) + std::max(v1, 0) + std::max(tr, 0) + std::max(v2, 0) + (p.audioDone ? 1 : 0);
  return std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f);
}

std::string ProgressBar(float fraction, int width, const char* label) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  // Truncation fills a cell only once it is fully reached: 0.25 over 10 cells gives two # and
  // eight -. width must not be negative.
  const int filled = static_cast<int>(fraction * static_cast<float>(width));
  std::string bar = std::string(label) + " [";
  bar.append(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '-');
  char percent[16];
  std::snprintf(percent, sizeof percent, "] %3d%%", static_cast<int>(fraction * 100.0f));
  return bar + percent;
}

std::string FrameFileName(uint64_t frame, const char* extension) {
  char name[48];
  std::snprintf(name, sizeof name, "frame_%06llu%s", static_cast<unsigned long long>(frame), extension);
  return name;
}

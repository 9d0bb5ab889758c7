#include "demo/render_profile.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <tuple>
#include <utility>

uint64_t SteadyClockNanoseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

CRenderProfile::CRenderProfile(ProfileClock clock) : clock_(std::move(clock)) {}

void CRenderProfile::BeginFrame() { ++frame_; }

void CRenderProfile::Add(const void* element, uint64_t ns) noexcept {
  // Called from destructors, also while a failed allocation unwinds the
  // frame: an element's first entry that cannot be made loses the sample.
  std::unordered_map<const void*, Entry>::iterator it;
  bool created = false;
  try {
    std::tie(it, created) = entries_.try_emplace(element);
  } catch (const std::bad_alloc&) {
    return;
  }
  Entry& entry = it->second;
  if (created || entry.frame != frame_) {
    if (!created) entry.done = WithPending(entry);
    entry.frame = frame_;
    entry.pendingNs = 0;
  }
  entry.pendingNs += ns;
}

ProfileStats CRenderProfile::Stats(const void* element) const {
  const auto it = entries_.find(element);
  return it == entries_.end() ? ProfileStats() : WithPending(it->second);
}

void CRenderProfile::Reset() { entries_.clear(); }

ProfileStats CRenderProfile::WithPending(const Entry& entry) {
  // Every entry has a pending frame: it is made by the element's first drawing.
  ProfileStats stats = entry.done;
  stats.frames += 1;
  stats.totalNs += entry.pendingNs;
  stats.worstNs = std::max(stats.worstNs, entry.pendingNs);
  return stats;
}

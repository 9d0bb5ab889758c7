#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

// Nanoseconds from an arbitrary origin that never goes back.
using ProfileClock = std::function<uint64_t()>;

// The wall clock (std::chrono::steady_clock) in nanoseconds.
uint64_t SteadyClockNanoseconds();

// What one element spent drawing, over the frames it drew in. A frame's
// time is the sum of every drawing of the element in that frame.
struct ProfileStats {
  uint64_t frames = 0;   // frames the element drew in
  uint64_t totalNs = 0;  // over those frames
  uint64_t worstNs = 0;  // the slowest of those frames

  // Per frame drawn; 0 before the first.
  uint64_t MeanNs() const { return frames ? totalNs / frames : 0; }
};

// Time spent per element (a part, a layer, an effect, a whole frame: any
// object, known by its address) in every frame, summed up over a run.
//
// An element's entry is made the first time it draws; after that recording
// allocates nothing. A frame's time joins the element's stats when the
// element next draws in a later frame, or when the stats are read.
class CRenderProfile {
 public:
  explicit CRenderProfile(ProfileClock clock = SteadyClockNanoseconds);

  // Times measured from now on belong to a new frame.
  void BeginFrame();
  // Adds ns to what element spent in the current frame; never throws.
  void Add(const void* element, uint64_t ns) noexcept;
  // The element's stats, its current frame included; frames = 0 when it never drew.
  ProfileStats Stats(const void* element) const;
  // Forgets every element (their addresses may be reused by a new demo).
  void Reset();

  uint64_t Now() const { return clock_(); }

 private:
  struct Entry {
    ProfileStats done;       // the frames before the pending one
    uint64_t frame = 0;      // the frame pendingNs belongs to
    uint64_t pendingNs = 0;  // spent in that frame so far
  };
  static ProfileStats WithPending(const Entry& entry);

  ProfileClock clock_;
  uint64_t frame_ = 0;
  std::unordered_map<const void*, Entry> entries_;
};

// Times one drawing of an element from construction to destruction into
// the profile; without a profile it reads no clock.
class CProfileScope {
 public:
  CProfileScope(CRenderProfile* profile, const void* element)
      : profile_(profile), element_(element), start_(profile ? profile->Now() : 0) {}
  ~CProfileScope() {
    if (profile_) profile_->Add(element_, profile_->Now() - start_);
  }
  CProfileScope(const CProfileScope&) = delete;
  CProfileScope& operator=(const CProfileScope&) = delete;

 private:
  CRenderProfile* profile_;
  const void* element_;
  uint64_t start_;
};

// The demo's playing: the clock, the selection of the current elements, the
// music that follows them and the synchros.

#include <new>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/render_profile.h"
#include "demo/synchro.h"
#include "demo/timer.h"
#include "sound/sound_manager.h"

namespace {

// Index of the first element whose span contains t, or -1.
template <class List, class TimeOf>
int FirstContaining(const List& list, float t, TimeOf timeOf) {
  // The first match in list order wins, so where two spans overlap at t the element earlier in the
  // list hides the later one.
  for (size_t i = 0; i < list.size(); ++i) {
    if (timeOf(*list[i]).Contains(t)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void CDemo::Stop() {
  if (clock_) clock_->Stop();
  if (soundManager_) soundManager_->Stop();
  playState_ = kPlayStopped;
}

void CDemo::Start() {
  if (clock_) clock_->Start();
  if (soundManager_) {
    // The sound is moved to the clock's milliseconds before it plays, so picture and music go on
    // from the same moment; without a clock the music begins at 0.
    soundManager_->SetTime(clock_ ? static_cast<int>(clock_->Elapsed()) : 0);
    soundManager_->Play();
  }
  playState_ = kPlayPlaying;
}

int CDemo::UpdateAndRender() {
  float t = 0.0f;
  if (clock_) t = static_cast<float>(clock_->Elapsed()) * 0.001f;
  return UpdateAndRenderAt(t);
}

int CDemo::UpdateAndRenderAt(float t) try {
  if (profile_) profile_->BeginFrame();
  CProfileScope frameTiming(profile_, this);
  currentTime_ = t;
  for (const auto& part : visual1_) part->time.Update(t);
  for (const auto& transition : transitions_) transition->time.Update(t);
  for (const auto& part : visual2_) part->time.Update(t);
  for (const auto& music : musicParts_) music->time.Update(t);

  // Taken before the selection overwrites it: UpdateMusic compares the two indices to tell a
  // running part from a newly entered one.
  const int previousMusic = currentMusic_;
  auto partTime = [](const CPart& part) -> const CPartTime& { return part.time; };
  currentVisual1_ = FirstContaining(visual1_, t, partTime);
  currentTransition_ =
      FirstContaining(transitions_, t, [](const CTransition& tr) -> const CPartTime& { return tr.time; });
  currentVisual2_ = FirstContaining(visual2_, t, partTime);
  currentMusic_ = FirstContaining(musicParts_, t, [](const CMusicPart& m) -> const CPartTime& { return m.time; });
  UpdateMusic(previousMusic);

  // Synchros move to t before Render, so effects that call GetSynchroValue while drawing get this
  // frame's values.
  if (CClassRegistry::Exists()) {
    for (const auto& synchro : CClassRegistry::Instance()->Synchros()) synchro->Update(t);
  }
  return Render();
} catch (const std::bad_alloc&) {
  // An effect's working buffers may not fit; the frame fails instead of the program.
  AddError(kFailed, FormatText("LibDemo : Cannot draw the frame at %.2f s: not enough memory", t));
  return kFailed;
}

void CDemo::UpdateMusic(int previousMusic) {
  if (!soundManager_) return;
  if (currentMusic_ < 0) {
    // The index is now -1, so entering a part later, even the same one, counts as a change and
    // seeks again.
    soundManager_->Select(-1);
    return;
  }
  const CMusicPart& music = *musicParts_[static_cast<size_t>(currentMusic_)];
  if (currentMusic_ == previousMusic) {
    // Same part as in the last frame: no stop and no seek, so the sound runs on without a jump.
    soundManager_->Select(music.SoundItem());
    return;
  }
  soundManager_->Stop();
  soundManager_->Select(music.SoundItem());
  // A part can be entered in its middle: start 10 s and current 12.5 s give 2.5, so the sound is
  // set to 2500 ms.
  const float elapsed = music.time.current - music.time.start;
  soundManager_->SetTime(static_cast<int>(elapsed * 1000.0f));
  if (playState_ == kPlayPlaying) {
    soundManager_->Play();
  } else {
    soundManager_->Stop();
  }
}

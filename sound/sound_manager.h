#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"
#include "sound/sound_item.h"

// The item that plays a file of that extension (".ogg", ".mp3", ".xm",
// ".mod", ".s3m", ".it", in any letter case), not loaded yet; null for others.
std::unique_ptr<CSoundItem> CreateSoundItem(const char* path);

// The demo's music: loaded items, at most one current, and a play state
// (0 stopped, 1 paused, 2 playing) that every newly selected item takes on.
// Every playing item is mixed into the audio output.
class CSoundManager {
 public:
  // The output is made by Init, of DefaultAudioOutputKind().
  CSoundManager();
  // Plays through this output (Init opens it).
  explicit CSoundManager(std::unique_ptr<CAudioOutput> output);
  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;
  // Destroys every item, then closes the output.
  ~CSoundManager();

  // Checks the decoder libraries and opens the output. A device that cannot
  // be opened is reported once on stderr and replaced by the null output.
  // 0, or 1 after an error box.
  int Init();
  // Index of the new item, or -1 (unknown extension: no message).
  int Load(const char* path);
  void Select(int index);
  void Stop();
  void Pause();
  void Play();
  void SetTime(int ms);
  // Milliseconds of the current item, 0 when none is current.
  int GetLength();

  // Mixes the next `frames` frames of playback into out (interleaved 16-bit
  // stereo, 44,100 Hz) as the device would play them; for offline rendering
  // with the null output. Silence before Init.
  void RenderFrames(int16_t* out, int frames);

  int State() const { return state_; }
  int Current() const { return current_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  CSoundItem* Item(int index) const { return items_[static_cast<size_t>(index)].get(); }
  CAudioOutput* Output() const { return output_.get(); }

 private:
  class Mixer : public CAudioSource {
   public:
    explicit Mixer(CSoundManager* manager) : manager_(manager) {}
    void RenderAudio(float* out, int frames) override;

   private:
    CSoundManager* manager_;
  };

  // Held while items or their play state change: the output mixes under it.
  std::unique_lock<std::mutex> Guard();
  void StopLocked();

  int state_ = 0;
  int current_ = -1;
  std::vector<std::unique_ptr<CSoundItem>> items_;
  std::unique_ptr<CAudioOutput> output_;
  bool initialised_ = false;
  Mixer mixer_{this};
};

/*
 * Keeps the loaded music items and drives the current one, while the audio output pulls sound from
 * them through mixer_. Control calls change the items and the play state under the output's mutex,
 * which Guard takes, so a mix sees them between changes. Init has to succeed before anything is
 * heard, but items can be loaded and selected earlier. The play state belongs to the manager and
 * outlives a change of item.
 */
#include "sound/sound_manager.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_log.h"
#include "sound/sound_module.h"
#include "sound/sound_stream.h"

namespace {

// Oldest libopenmpt whose calls this manager uses.
constexpr uint32_t kOpenMptMajor = 0;
constexpr uint32_t kOpenMptMinor = 3;

// Shared by every manager in the process; the exchange in Init lets just one of them print the
// warning.
std::atomic<bool> g_deviceWarningShown{false};

std::string LowerExtension(const char* dot) {
  std::string extension(dot);
  // Goes through unsigned char because tolower is undefined for negative values other than EOF,
  // which a plain char may hold.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::unique_ptr<CSoundItem> CreateSoundItem(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return nullptr;
  const std::string extension = LowerExtension(dot);
  if (extension == ".xm" || extension == ".mod" || extension == ".s3m" || extension == ".it")
    return std::make_unique<CSoundModule>();
  if (extension == ".mp3" || extension == ".ogg") return std::make_unique<CSoundStream>();
  return nullptr;
}

CSoundManager::CSoundManager() = default;

CSoundManager::CSoundManager(std::unique_ptr<CAudioOutput> output) : output_(std::move(output)) {}

CSoundManager::~CSoundManager() {
  {
    // The items go under the lock, so a mix cannot walk the list while it is emptied. The block
    // ends before Close, which thus runs with the mutex free.
    auto lock = Guard();
    items_.clear();
    current_ = -1;
  }
  // Closing has to come before the members are destroyed: mixer_, which the output was opened
  // with, is declared after output_ and so goes first.
  if (output_) output_->Close();
}

std::unique_lock<std::mutex> CSoundManager::Guard() {
  // Without an output there is no mutex and no mixing, so an empty lock that owns nothing is
  // enough.
  if (!output_) return {};
  return std::unique_lock<std::mutex>(output_->Mutex());
}

int CSoundManager::Init() {
  if (initialised_) return 0;
  const uint32_t version = openmpt_get_library_version();
  // The major version sits in the top byte and the minor in the next, so 0.3 is 0x00030000 and
  // every 0.3 patch release passes.
  if (version < ((kOpenMptMajor << 24) | (kOpenMptMinor << 16))) {
    ShowError("You are using the wrong library version! You should be using libopenmpt %u.%u\n", kOpenMptMajor,
              kOpenMptMinor);
    return 1;
  }
  if (mpg123_init() != MPG123_OK) {
    ShowError("LibSound\t:\tCannot initialize mpg123");
    return 1;
  }
  if (!output_) output_ = CreateAudioOutput(DefaultAudioOutputKind());
  if (output_->Open(&mixer_) != 0) {
    if (output_->Kind() == AudioOutputKind::Device) {
      // No device: the music is still loaded, positioned and played, silently.
      if (!g_deviceWarningShown.exchange(true))
        std::fprintf(stderr, "CSoundManager : Sound is off: cannot open the audio device (%s)\n",
                     output_->ErrorText().c_str());
      output_ = CreateAudioOutput(AudioOutputKind::Null);
    }
    // Only a null output gets an Open here, be it the replacement for a device or the first choice
    // tried again; other kinds fail at once.
    if (output_->Kind() != AudioOutputKind::Null || output_->Open(&mixer_) != 0) {
      ShowError("LibSound\t:\tCannot initialize the audio output");
      return 1;
    }
  }
  initialised_ = true;
  return 0;
}

int CSoundManager::Load(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) {
    AddError(0, FormatText("CSoundManager : Cannot determinate format of : %s", path ? path : ""));
    return -1;
  }
  std::unique_ptr<CSoundItem> item = CreateSoundItem(path);
  if (!item) return -1;
  // Decoding starts outside the lock: the output keeps mixing meanwhile.
  if (item->Load(path) != 0) {
    AddError(0, FormatText("CSoundManager : Cannot load : %s", path));
    return -1;
  }
  // The append may move the vector's storage, which the mixer walks. Items are removed only in the
  // destructor, so a returned index stays valid.
  auto lock = Guard();
  items_.push_back(std::move(item));
  return ItemCount() - 1;
}

void CSoundManager::Select(int index) {
  auto lock = Guard();
  // An index out of range deselects but leaves state_ alone: after Play, Select(-1) and then
  // Select(0) starts item 0.
  if (index < 0 || index >= ItemCount()) {
    if (current_ >= 0) Item(current_)->Pause();
    current_ = -1;
    return;
  }
  // The item left behind is paused, not rewound, so it resumes from there if selected again while
  // playing.
  if (index != current_ && current_ >= 0) Item(current_)->Pause();
  current_ = index;
  switch (state_) {
    case 0:
      StopLocked();
      break;
    case 1:
      Item(current_)->Pause();
      break;
    case 2:
      Item(current_)->Play();
      break;
    default:
      break;
  }
}

// Expects the caller to hold the lock; Select calls it with the lock taken, and std::mutex cannot
// be locked twice by one thread.
void CSoundManager::StopLocked() {
  if (current_ >= 0) {
    Item(current_)->SetTime(0);
    Item(current_)->Pause();
  }
  state_ = 0;
}

void CSoundManager::Stop() {
  auto lock = Guard();
  StopLocked();
}

void CSoundManager::Pause() {
  auto lock = Guard();
  if (current_ >= 0) Item(current_)->Pause();
  state_ = 1;
}

void CSoundManager::Play() {
  auto lock = Guard();
  if (current_ >= 0) Item(current_)->Play();
  state_ = 2;
}

void CSoundManager::SetTime(int ms) {
  auto lock = Guard();
  if (current_ >= 0) Item(current_)->SetTime(ms);
}

int CSoundManager::GetLength() {
  auto lock = Guard();
  return current_ >= 0 ? Item(current_)->GetLength() : 0;
}

void CSoundManager::RenderFrames(int16_t* out, int frames) {
  if (output_) {
    output_->Render(out, frames);
    return;
  }
  std::memset(out, 0, static_cast<size_t>(frames) * kAudioChannels * sizeof(int16_t));
}

void CSoundManager::Mixer::RenderAudio(float* out, int frames) {
  // Mix adds to the buffer, so it must start at zero. No Guard here: the output already holds its
  // mutex while mixing.
  std::memset(out, 0, static_cast<size_t>(frames) * kAudioChannels * sizeof(float));
  for (const auto& item : manager_->items_)
    if (item->IsPlaying()) item->Mix(out, frames);
}

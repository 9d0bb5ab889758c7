/*
 * Loads a tracker module into memory, hands it to libopenmpt and adds its rendered sound to the
 * mix. Load must succeed first: until then song_ is null and the other methods do nothing or
 * return 0. Play and Pause only switch playing_, which the manager checks before calling Mix, so
 * the song's position stands still in between.
 */
#include "sound/sound_module.h"

#include <libopenmpt/libopenmpt.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "core/error_log.h"
#include "core/path_resolve.h"
#include "platform/audio_output.h"

namespace {

constexpr int kRenderBlock = 1024;

bool ReadWholeFile(const char* path, std::vector<char>& data) {
  FILE* file = std::fopen(ResolvePath(path).c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  // An empty file counts as a failure, as does one whose size cannot be told.
  ok = ok && size > 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    data.resize(static_cast<size_t>(size));
    ok = std::fread(data.data(), 1, data.size(), file) == data.size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace

int MillisecondsOf(double seconds) {
  // A damaged module can report an endless or undefined duration.
  if (!(seconds > 0.0)) return 0;
  // 1.2345 seconds give 1234. The limit is tested as a double, because converting a value too
  // large for an int is undefined.
  const double ms = std::floor(seconds * 1000.0);
  return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

CSoundModule::CSoundModule() = default;

CSoundModule::~CSoundModule() {
  if (song_) openmpt_module_destroy(song_);
}

int CSoundModule::Load(const char* path) {
  // The old song goes first, so a failed reload leaves the item empty rather than on the previous
  // file.
  if (song_) {
    openmpt_module_destroy(song_);
    song_ = nullptr;
  }
  std::vector<char> data;
  if (ReadWholeFile(path, data)) {
    int error = 0;
    // Seeking replays the commands before the target, so notes still
    // sounding there are heard after SetTime.
    const openmpt_module_initial_ctl controls[] = {{"seek.sync_samples", "1"}, {nullptr, nullptr}};
    song_ = openmpt_module_create_from_memory2(data.data(), data.size(), &openmpt_log_func_silent, nullptr,
                                               &openmpt_error_func_ignore, nullptr, &error, nullptr, controls);
  }
  if (!song_) {
    ShowError("LibSound\t:\tCannot initialize the module, does the file %s exist ?", path);
    return 53;
  }
  // Room for one full block, the most that Mix asks for in one read.
  rendered_.assign(static_cast<size_t>(kRenderBlock) * kAudioChannels, 0.0f);
  return 0;
}

void CSoundModule::Pause() {
  if (song_ && playing_) playing_ = 0;
}

void CSoundModule::Play() {
  if (song_ && !playing_) playing_ = 1;
}

int CSoundModule::GetTime() {
  if (!song_) return 0;
  return MillisecondsOf(openmpt_module_get_position_seconds(song_));
}

void CSoundModule::SetTime(int ms) {
  if (!song_) return;
  openmpt_module_set_position_seconds(song_, ms < 0 ? 0.0 : ms * 0.001);
}

int CSoundModule::GetLength() {
  if (!song_) return 0;
  return MillisecondsOf(openmpt_module_get_duration_seconds(song_));
}

void CSoundModule::Mix(float* out, int frames) {
  if (!song_) return;
  while (frames > 0) {
    // A request of 2500 frames is read as 1024, 1024 and 452.
    const int n = frames < kRenderBlock ? frames : kRenderBlock;
    const size_t got =
        openmpt_module_read_interleaved_float_stereo(song_, kAudioSampleRate, static_cast<size_t>(n), rendered_.data());
    const size_t samples = got * kAudioChannels;
    for (size_t i = 0; i < samples; ++i) out[i] += rendered_[i];
    // The rest of out keeps what other items have added. playing_ stays set, so IsPlaying remains
    // true after the end.
    if (got < static_cast<size_t>(n)) return;  // the song has ended
    out += samples;
    frames -= n;
  }
}

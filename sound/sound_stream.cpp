/*
 * Decodes a compressed file block by block and resamples it to the output rate as it is mixed.
 * Load opens the decoder and primes the converter with the first two source frames; Mix
 * interpolates between them and pulls further frames through NextSourceFrame, which refills the
 * block when it is used up. A seek must prime again, because buffered frames belong to the old
 * place. position_ counts output frames, whatever the file's rate.
 */
#include "sound/sound_stream.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/error_log.h"
#include "core/path_resolve.h"
#include "platform/audio_output.h"

namespace {

constexpr int kDecodeBlock = 4096;

bool HasMp3Extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  std::string extension(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mp3";
}

}  // namespace

CSoundStream::CSoundStream() = default;

CSoundStream::~CSoundStream() = default;

int CSoundStream::Load(const char* path) {
  decoder_.reset();
  // The format is told by the extension; anything else is tried as Ogg Vorbis.
  const std::string file = ResolvePath(path);
  decoder_ = HasMp3Extension(path) ? OpenMp3Decoder(file.c_str()) : OpenVorbisDecoder(file.c_str());
  if (!decoder_) {
    ShowError("LibSound\t:\tCannot initialize the stream, does the file %s exist ?", path);
    return 53;
  }
  decoded_.assign(static_cast<size_t>(kDecodeBlock) * static_cast<size_t>(decoder_->Channels()), 0.0f);
  // Source frames per output frame: 0.5 for a 22,050 Hz file, about 1.088 for 48,000 Hz.
  step_ = static_cast<double>(decoder_->Rate()) / kAudioSampleRate;
  position_ = 0;
  Prime();
  return 0;
}

void CSoundStream::Pause() {
  if (decoder_ && channel_ != -1 && playing_) playing_ = 0;
}

void CSoundStream::Play() {
  if (decoder_ && !playing_) {
    playing_ = 1;
    channel_ = 0;  // the stream's mixing channel
  }
}

void CSoundStream::SetVolume(int volume) {
  // channel_ stays -1 until the first Play, and until then a volume is ignored.
  if (!decoder_ || channel_ == -1) return;
  if (volume < 0) volume = 0;
  if (volume > 255) volume = 255;
  gain_ = static_cast<float>(volume) / 255.0f;
}

int CSoundStream::GetTime() {
  if (!decoder_) return 0;
  return static_cast<int>(position_ * 1000 / kAudioSampleRate);
}

void CSoundStream::SetTime(int ms) {
  if (!decoder_) return;
  if (ms < 0) ms = 0;
  // Widened before multiplying: 60,000 ms at 44,100 Hz is 2,646,000,000, too much for a 32-bit
  // int.
  int64_t frame = static_cast<int64_t>(ms) * decoder_->Rate() / 1000;
  if (frame > decoder_->Length()) frame = decoder_->Length();
  // A failed seek leaves the position and the buffered frames as they were.
  if (!decoder_->Seek(frame)) return;
  // Derived from the clamped source frame: frame 48,000 of a 48,000 Hz file becomes output frame
  // 44,100.
  position_ = frame * kAudioSampleRate / decoder_->Rate();
  Prime();
}

int CSoundStream::GetLength() {
  if (!decoder_) return 0;
  return static_cast<int>(decoder_->Length() * 1000 / decoder_->Rate());
}

bool CSoundStream::NextSourceFrame(float* frame) {
  if (decodedPosition_ >= decodedFrames_) {
    decodedFrames_ = decoder_->Read(decoded_.data(), kDecodeBlock);
    decodedPosition_ = 0;
    if (decodedFrames_ <= 0) {
      // Zero, even if Read returned a negative value, keeps the block empty, so the next call asks
      // the decoder again.
      decodedFrames_ = 0;
      return false;
    }
  }
  const int channels = decoder_->Channels();
  const float* source = decoded_.data() + static_cast<size_t>(decodedPosition_) * static_cast<size_t>(channels);
  frame[0] = source[0];
  // Mono is doubled to both sides; channels beyond the second are dropped.
  frame[1] = channels > 1 ? source[1] : source[0];
  ++decodedPosition_;
  return true;
}

void CSoundStream::Prime() {
  decodedFrames_ = 0;
  decodedPosition_ = 0;
  phase_ = 0.0;
  hasCurrent_ = NextSourceFrame(current_);
  // A file of one frame has a current frame but no next one.
  hasNext_ = hasCurrent_ && NextSourceFrame(next_);
}

void CSoundStream::Mix(float* out, int frames) {
  if (!decoder_) return;
  int produced = 0;
  while (produced < frames && hasCurrent_) {
    float left = current_[0], right = current_[1];
    // The last source frame has no successor and is held without interpolation.
    if (phase_ != 0.0 && hasNext_) {
      const float f = static_cast<float>(phase_);
      left += (next_[0] - left) * f;
      right += (next_[1] - right) * f;
    }
    out[produced * 2] += left * gain_;
    out[produced * 2 + 1] += right * gain_;
    ++produced;
    phase_ += step_;
    // One step can pass several source frames: at 96,000 Hz it is about 2.177, so from phase 0 two
    // frames are passed and 0.177 remains. Running out of next frames clears hasCurrent_ and ends
    // both loops.
    while (phase_ >= 1.0 && hasCurrent_) {
      phase_ -= 1.0;
      current_[0] = next_[0];
      current_[1] = next_[1];
      hasCurrent_ = hasNext_;
      if (hasCurrent_) hasNext_ = NextSourceFrame(next_);
    }
  }
  // Only frames really produced count, so the time stops at the end of the file.
  position_ += produced;
}

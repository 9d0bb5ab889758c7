/*
 * Writes a PCM WAV file whose size is known only at the end: Open puts down a header with a data
 * size of 0, Write appends samples and counts frames, and Close goes back to the start to write
 * the header again with the final size. A failed write is remembered in failed_, so Close reports
 * it too.
 */
#include "sound/wav_writer.h"

#include <cmath>
#include <cstring>

#include "platform/audio_output.h"

namespace {

// Lowest byte first: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLE(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void FillHeader(uint8_t* h, uint32_t dataBytes) {
  const uint32_t blockAlign = kAudioChannels * 2;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes, so 36 of the 44 header bytes count.
  PutLE(h + 4, 36 + dataBytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLE(h + 16, 16, 4);
  PutLE(h + 20, 1, 2);  // PCM
  PutLE(h + 22, kAudioChannels, 2);
  PutLE(h + 24, kAudioSampleRate, 4);
  PutLE(h + 28, kAudioSampleRate * blockAlign, 4);
  PutLE(h + 32, blockAlign, 2);
  PutLE(h + 34, 16, 2);
  std::memcpy(h + 36, "data", 4);
  PutLE(h + 40, dataBytes, 4);
}

}  // namespace

CWavWriter::~CWavWriter() { Close(); }

int CWavWriter::Open(const char* path) {
  Close();
  file_ = std::fopen(path, "wb");
  if (!file_) return 1;
  frames_ = 0;
  failed_ = false;
  uint8_t header[44];
  FillHeader(header, 0);
  if (std::fwrite(header, 1, sizeof(header), file_) != sizeof(header)) failed_ = true;
  return failed_ ? 1 : 0;
}

int CWavWriter::Write(const int16_t* frames, int count) {
  if (!file_ || count < 0) return 1;
  // WAV is little-endian, as is every machine this builds for.
  const size_t samples = static_cast<size_t>(count) * kAudioChannels;
  if (std::fwrite(frames, sizeof(int16_t), samples, file_) != samples) {
    failed_ = true;
    return 1;
  }
  frames_ += count;
  return 0;
}

int CWavWriter::Close() {
  if (!file_) return 0;
  uint8_t header[44];
  const uint64_t bytes = static_cast<uint64_t>(frames_) * kAudioChannels * 2;
  // The cap leaves room for the 36 added in FillHeader without wrapping 32 bits.
  FillHeader(header, bytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<uint32_t>(bytes));
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof(header), file_) != sizeof(header))
    failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return failed_ ? 1 : 0;
}

// Rounding the position, not a per-frame length, keeps errors from adding up: at 24 fps frames 0
// and 1 get 1837 and 1838.
int64_t AudioFrameAt(int64_t videoFrame, double fps) {
  return static_cast<int64_t>(std::floor(static_cast<double>(videoFrame) * kAudioSampleRate / fps));
}

#pragma once

#include <cstdint>
#include <memory>

// A compressed audio file decoded in order: interleaved float frames at the
// file's own rate and channel count.
class CStreamDecoder {
 public:
  virtual ~CStreamDecoder();
  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  // Frames in the whole file.
  int64_t Length() const { return length_; }
  // Up to `frames` frames into out (Channels() floats each); 0 at the end.
  virtual int Read(float* out, int frames) = 0;
  // Positions at a frame; false when the file cannot seek there.
  virtual bool Seek(int64_t frame) = 0;

 protected:
  // The layout of the file, set when it opens.
  int rate_ = 0;
  int channels_ = 0;
  int64_t length_ = 0;
};

// Null when the file cannot be opened or is not of that format.
std::unique_ptr<CStreamDecoder> OpenVorbisDecoder(const char* path);
std::unique_ptr<CStreamDecoder> OpenMp3Decoder(const char* path);

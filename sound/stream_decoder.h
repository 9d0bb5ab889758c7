#pragma once

#include <cstdint>
#include <memory>

// A compressed audio file decoded in order: interleaved float frames at the
// file's own rate and channel count.
class CStreamDecoder {
 public:
  virtual ~CStreamDecoder();
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  // Frames in the whole file.
  virtual int64_t Length() const = 0;
  // Up to `frames` frames into out (Channels() floats each); 0 at the end.
  virtual int Read(float* out, int frames) = 0;
  // Positions at a frame; false when the file cannot seek there.
  virtual bool Seek(int64_t frame) = 0;
};

// Null when the file cannot be opened or is not of that format.
std::unique_ptr<CStreamDecoder> OpenVorbisDecoder(const char* path);
std::unique_ptr<CStreamDecoder> OpenMp3Decoder(const char* path);

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Test material made at run time: audio files from the reference encoders,
// small tracker modules written byte by byte, and readers for what the
// reference decoders write.
namespace audio_fixtures {

// The scratch directory of this test program, removed with its files at exit.
const std::string& WorkDir();

// True when every named program is on PATH.
bool HaveTools(std::initializer_list<const char*> tools);
// Runs a shell command; true on exit status 0.
bool RunCommand(const std::string& command);

// A stereo sweep of `seconds`, 44,100 Hz, encoded by oggenc or lame.
std::string MakeOgg(const std::string& name, double seconds, int rate = 44100, int channels = 2);
std::string MakeMp3(const std::string& name, double seconds);

// Tiny valid modules: one looped 8-bit sample, a few notes on two channels, 16 rows.
std::vector<uint8_t> ModFile();
std::vector<uint8_t> S3mFile();
std::vector<uint8_t> XmFile();
std::vector<uint8_t> ItFile();
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};
// 16-bit PCM WAV (plain or extensible header); empty on failure.
Wav ReadWav(const std::string& path);

// Pearson correlation of a[offsetA ...] and b[offsetB ...] over `count` samples.
double Correlation(const int16_t* a, const int16_t* b, size_t count);

}  // namespace audio_fixtures

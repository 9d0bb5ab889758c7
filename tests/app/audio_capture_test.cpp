// The soundtrack of headless runs: frame-by-frame capture, and whole runs of
// a script with a music part checked against the reference Vorbis decoder.

#include "app/audio_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/stream.h"
#include "tests/support/files.h"
#include "tests/app/demoplayer_run.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadText;

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

struct Wav {
  bool ok = false;
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  uint32_t riffSize = 0, fileSize = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Walks the RIFF chunks, as any reader does (oggdec's header may differ from ours).
Wav ReadWav(const fs::path& path) {
  Wav w;
  const std::string b = ReadText(path);
  w.fileSize = static_cast<uint32_t>(b.size());
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  w.riffSize = Le(b, 4, 4);
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = Le(b, at + 4, 4);
    const size_t body = at + 8;
    if (body + size > b.size()) return w;
    if (id == "fmt " && size >= 16) {
      w.format = Le(b, body, 2);
      w.channels = Le(b, body + 2, 2);
      w.rate = Le(b, body + 4, 4);
      w.bits = Le(b, body + 14, 2);
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      w.samples.resize(size / 2);
      for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = static_cast<int16_t>(Le(b, body + 2 * i, 2));
      w.ok = true;
      return w;
    }
    at = body + size + (size & 1);
  }
  return w;
}

// Normalised correlation of channel c of a from frame aStart and of b from
// frame bStart, over n frames (both stereo).
double Correlation(const std::vector<int16_t>& a, size_t aStart, const std::vector<int16_t>& b, size_t bStart, size_t n,
                   int c) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = a[(aStart + i) * 2 + c];
    const double y = b[(bStart + i) * 2 + c];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Remembers everything it is given; fails on request.
class RecordingSink : public CAudioSink {
 public:
  bool Append(const int16_t* frames, int count) override {
    counts.push_back(count);
    samples.insert(samples.end(), frames, frames + static_cast<size_t>(count) * 2);
    return !failing;
  }
  std::vector<int> counts;
  std::vector<int16_t> samples;
  bool failing = false;
};

TEST(AudioCaptureTest, EachFrameGetsTheSoundOfItsOwnTimeSpan) {
  // Rates that divide 44,100 and rates that leave a fraction per frame.
  for (const uint32_t fps : {1u, 7u, 48u, 50u, 60u, 1000u}) {
    RecordingSink sink;
    CAudioCapture capture(fps, &sink);
    const uint64_t frames = 2 * fps + 3;
    for (uint64_t k = 0; k < frames; ++k) ASSERT_TRUE(capture.CaptureFrame(k, nullptr)) << fps;
    ASSERT_EQ(sink.counts.size(), frames);
    uint64_t total = 0;
    for (uint64_t k = 0; k < frames; ++k) {
      // Frame k spans [k, k + 1) / fps seconds.
      const uint64_t expected = (k + 1) * 44100 / fps - k * 44100 / fps;
      ASSERT_EQ(static_cast<uint64_t>(sink.counts[k]), expected) << fps << " fps, frame " << k;
      total += expected;
    }
    EXPECT_EQ(total, frames * 44100 / fps) << fps;
    EXPECT_EQ(sink.samples.size(), total * 2) << fps;
    for (int16_t s : sink.samples) ASSERT_EQ(s, 0) << fps << " fps: no manager is silence";
  }

  // A failing sink fails the frame.
  RecordingSink broken;
  broken.failing = true;
  CAudioCapture capture(50, &broken);
  EXPECT_FALSE(capture.CaptureFrame(0, nullptr));
}

TEST(AudioCaptureTest, AudioOutNeedsAHeadlessRun) {
  struct Case {
    std::vector<const char*> argv;
    bool run;
  };
  const Case cases[] = {
      {{"demoplayer", "--headless", "--audio-out", "a.wav"}, true},
      {{"demoplayer", "--audio-out", "a.wav"}, false},
  };
  for (const Case& c : cases) {
    AppOptions options;
    const ParseOutcome outcome = ParseCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), &options);
    EXPECT_EQ(outcome.run, c.run) << c.argv.size();
    if (c.run) {
      EXPECT_EQ(options.audioOut, "a.wav");
    } else {
      EXPECT_EQ(outcome.status, 2);
    }
  }
}

// A folder with a two-second Ogg Vorbis file (white noise on the left, a
// sweep on the right) and its decoding by oggdec.
class AudioRunTest : public ::testing::Test {
 protected:
  static constexpr double kMusicSeconds = 2.0;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(TK_BINARY_DIR) / "tests" / "audio_runs" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string make = "cd '" + dir_.string() +
                             "' && sox -q -n -r 44100 -c 2 -b 16 source.wav synth 2 whitenoise sine 300-2000 gain -8"
                             " && oggenc -Q -q 6 -o music.ogg source.wav && oggdec -Q -o reference.wav music.ogg";
    ASSERT_EQ(std::system(make.c_str()), 0) << "sox, oggenc and oggdec are needed";
    reference_ = ReadWav(dir_ / "reference.wav");
    ASSERT_TRUE(reference_.ok);
    ASSERT_EQ(reference_.channels, 2u);
    ASSERT_EQ(reference_.rate, 44100u);
  }

  // A script of one music part naming music.ogg over [start, end) seconds.
  void WriteScript(float start, float end) {
    FILE* file = std::fopen((dir_ / "music.pld").string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    FileSaver saver(file);
    saver.FSBeginChunk(3);
    saver.FSBeginChunk(0);
    saver.WriteString("music.ogg");
    saver.FSEndChunk();
    saver.FSBeginChunk(1);
    saver.WriteValue(start);
    saver.WriteValue(end);
    saver.FSEndChunk();
    saver.FSEndChunk();
    std::fclose(file);
  }

  int Run(const std::string& args) { return app_test::RunDemoplayer(dir_, args); }

  std::string Err() { return ReadText(dir_ / "err.txt"); }

  fs::path dir_;
  Wav reference_;
};

TEST_F(AudioRunTest, SoundtrackKeepsPaceWithTheFramesAndStartsWithTheMusicPart) {
  // 48 fps leaves 918.75 sound frames per video frame; the part starts on frame 24.
  constexpr uint32_t kFps = 48;
  constexpr uint64_t kFrames = 150;
  constexpr size_t kStart = 22050;  // 0.5 s
  WriteScript(0.5f, 100.0f);        // cut to the file's two seconds when loaded
  ASSERT_EQ(Run("--headless --fps 48 --frames 150 --audio-out out.wav music.pld"), 0) << Err();

  const Wav out = ReadWav(dir_ / "out.wav");
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.format, 1u);
  EXPECT_EQ(out.channels, 2u);
  EXPECT_EQ(out.rate, 44100u);
  EXPECT_EQ(out.bits, 16u);
  EXPECT_EQ(out.riffSize + 8, out.fileSize);
  const size_t frames = kFrames * 44100 / kFps;
  ASSERT_EQ(out.Frames(), frames);

  const size_t music = reference_.Frames();
  ASSERT_GT(frames, kStart + music) << "the run outlasts the music";
  // Silence before the part and after the end of the file.
  for (size_t i = 0; i < kStart * 2; ++i) ASSERT_EQ(out.samples[i], 0) << "before the part, sample " << i;
  for (size_t i = (kStart + music) * 2; i < frames * 2; ++i) ASSERT_EQ(out.samples[i], 0) << "after it, sample " << i;

  // The noise correlates only where it is aligned: the best lag within
  // +-50 ms over a quarter of a second must be 0.
  constexpr int kLags = 2205;
  constexpr size_t kWindow = 11025;
  int bestLag = 0;
  double best = -2.0;
  for (int lag = -kLags; lag <= kLags; ++lag) {
    const double r = Correlation(out.samples, kStart + kLags + lag, reference_.samples, kLags, kWindow, 0);
    if (r > best) {
      best = r;
      bestLag = lag;
    }
  }
  EXPECT_EQ(bestLag, 0) << "correlation " << best;
  // Over the whole file, both channels, the same place.
  EXPECT_GT(Correlation(out.samples, kStart, reference_.samples, 0, music, 0), 0.999);
  EXPECT_GT(Correlation(out.samples, kStart, reference_.samples, 0, music, 1), 0.999);
}

TEST_F(AudioRunTest, UnwritableSoundFileEndsTheRunBeforeLoading) {
  WriteScript(0.0f, 1.0f);
  EXPECT_EQ(Run("--headless --frames 5 --audio-out missing/out.wav music.pld"), 1);
  const std::string err = Err();
  EXPECT_NE(err.find("cannot write the sound to missing/out.wav"), std::string::npos) << err;
  EXPECT_EQ(err.find("Loading"), std::string::npos) << err;
  EXPECT_EQ(ReadText(dir_ / "out.txt").find("frames in"), std::string::npos);
}

}  // namespace

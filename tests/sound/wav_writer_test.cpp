/*
 * Checks that frames written in several pieces come back unchanged from a WAV file, and that video
 * frame numbers map to audio frame positions at 44,100 Hz.
 */
#include "sound/wav_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_fixtures.h"

using namespace audio_fixtures;

TEST(WavWriter, WritesWhatSoxReads) {
  const std::string path = WorkDir() + "/written.wav";
  std::vector<int16_t> frames;
  for (int i = 0; i < 1000; ++i) {
    // The left channel climbs from -15000 to 14970 and the right falls from 0 to -999, so swapped
    // or lost samples would show.
    frames.push_back(static_cast<int16_t>(i * 30 - 15000));
    frames.push_back(static_cast<int16_t>(-i));
  }
  CWavWriter writer;
  ASSERT_EQ(writer.Open(path.c_str()), 0);
  EXPECT_EQ(writer.Write(frames.data(), 600), 0);
  // The first 600 frames took 1200 samples, hence the offset.
  EXPECT_EQ(writer.Write(frames.data() + 1200, 400), 0);
  EXPECT_EQ(writer.FramesWritten(), 1000);
  EXPECT_EQ(writer.Close(), 0);

  const Wav wav = ReadWav(path);
  EXPECT_EQ(wav.rate, 44100);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.samples, frames);
  if (HaveTools({"soxi"})) {
    EXPECT_TRUE(RunCommand("test \"$(soxi -s '" + path + "')\" = 1000"));
    EXPECT_TRUE(RunCommand("test \"$(soxi -r '" + path + "')\" = 44100"));
    EXPECT_TRUE(RunCommand("test \"$(soxi -c '" + path + "')\" = 2"));
  }
  EXPECT_EQ(writer.Open("/nonexistent/dir/x.wav"), 1);
}

// Fractions are dropped: 44100 / 29.97 is about 1471.47, giving 1471.
TEST(WavWriter, AudioFramesOfVideoFrames) {
  struct Case {
    int64_t frame;
    double fps;
    int64_t expected;
  } cases[] = {{0, 60, 0}, {1, 60, 735}, {60, 60, 44100}, {1, 30, 1470}, {1, 29.97, 1471}, {3, 70, 1890}};
  for (const Case& c : cases) EXPECT_EQ(AudioFrameAt(c.frame, c.fps), c.expected) << c.frame << " " << c.fps;
  // Consecutive frames tile the output without gaps: 7 frames at 70 fps hold 4410 frames.
  int64_t total = 0;
  for (int k = 0; k < 7; ++k) total += AudioFrameAt(k + 1, 70) - AudioFrameAt(k, 70);
  EXPECT_EQ(total, 4410);
}

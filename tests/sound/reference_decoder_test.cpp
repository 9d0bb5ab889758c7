// What the manager renders offline against the formats' own decoders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "sound/sound_manager.h"

using namespace audio_fixtures;

namespace {

// One row of the comparison. The file and its reference are made by functions, not stored as
// paths, so that nothing is run until the tools of that row have been found.
struct Format {
  const char* name;
  std::vector<const char*> tools;
  std::function<std::string()> make;                      // the file
  std::function<std::string(const std::string&)> decode;  // its reference WAV
  int tailMs;                                             // how long the sound rings on after the reported length
};

// The command itself must write to the file name plus ".reference.wav"; this function only hands
// that name back, or an empty string when the command fails.
std::string Decoded(const std::string& file, const std::string& command) {
  const std::string wav = file + ".reference.wav";
  return RunCommand(command + " >/dev/null 2>&1") ? wav : std::string();
}

std::string OpenMpt(const std::string& file) {
  // Renders next to the file, as file.wav; 16-bit without dither, 44,100 Hz.
  if (!RunCommand("openmpt123 --quiet --render --force --samplerate 44100 --channels 2 --no-float --dither 0 '" + file +
                  "' >/dev/null 2>&1"))
    return {};
  // The renderer picks its own output name, so the result is moved to the name the other formats
  // use.
  const std::string wav = file + ".reference.wav";
  return RunCommand("mv '" + file + ".wav' '" + wav + "'") ? wav : std::string();
}

std::vector<Format> Formats() {
  return {
      {"ogg",
       {"sox", "oggenc", "oggdec"},
       [] { return MakeOgg("reference.ogg", 3.0); },
       [](const std::string& f) { return Decoded(f, "oggdec -Q -o '" + f + ".reference.wav' '" + f + "'"); },
       0},
      {"mp3",
       {"sox", "lame", "mpg123"},
       [] { return MakeMp3("reference.mp3", 3.0); },
       [](const std::string& f) { return Decoded(f, "mpg123 -q -w '" + f + ".reference.wav' '" + f + "'"); },
       0},
      {"mod", {"openmpt123"}, [] { return WriteFile("reference.mod", ModFile()); }, OpenMpt, 100},
      {"s3m", {"openmpt123"}, [] { return WriteFile("reference.s3m", S3mFile()); }, OpenMpt, 100},
      {"xm", {"openmpt123"}, [] { return WriteFile("reference.xm", XmFile()); }, OpenMpt, 100},
      {"it", {"openmpt123"}, [] { return WriteFile("reference.it", ItFile()); }, OpenMpt, 100},
  };
}

// Frames are stereo pairs, hence two samples for each. The null output is driven only by these
// calls, so the amount rendered decides how far the sound has advanced.
std::vector<int16_t> Render(CSoundManager& manager, int64_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  manager.RenderFrames(out.data(), static_cast<int>(frames));
  return out;
}

// Widening to int before abs keeps -32768 from overflowing: it counts as 32768.
int MaxAbs(const int16_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

}  // namespace

TEST(ReferenceDecoders, SameLengthAndSamples) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    bool haveTools = true;
    for (const char* tool : format.tools) haveTools = haveTools && HaveTools({tool});
    if (!haveTools) {
      // A missing tool counts as a failure here, not a skip, but the remaining formats are still
      // compared.
      ADD_FAILURE() << "reference tools missing for " << format.name;
      continue;
    }
    const std::string file = format.make();
    ASSERT_FALSE(file.empty());
    const std::string referencePath = format.decode(file);
    ASSERT_FALSE(referencePath.empty());
    const Wav reference = ReadWav(referencePath);
    ASSERT_EQ(reference.rate, 44100);
    ASSERT_EQ(reference.channels, 2);
    const int64_t frames = reference.Frames();
    // More than a second is needed because the second half of the test starts playing one second
    // in.
    ASSERT_GT(frames, 44100);

    CSoundManager manager(CreateAudioOutput(AudioOutputKind::Null));
    ASSERT_EQ(manager.Init(), 0);
    ASSERT_EQ(manager.Load(file.c_str()), 0);
    manager.Select(0);
    // libopenmpt lets a module ring on for 100 ms after the song's end.
    EXPECT_NEAR(manager.GetLength() + format.tailMs, frames * 1000 / 44100, 1);
    manager.Play();
    // One second more than the reference: it must be silence.
    const std::vector<int16_t> ours = Render(manager, frames + 44100);
    const size_t count = static_cast<size_t>(frames) * 2;
    // A minimum loudness first, so that the comparison below is not made on silence.
    EXPECT_GT(MaxAbs(ours.data(), count), 1000);
    EXPECT_GT(Correlation(ours.data(), reference.samples.data(), count), 0.9999);
    // One step of deviation from zero is allowed after the end.
    EXPECT_LE(MaxAbs(ours.data() + count, ours.size() - count), 1);

    // Positioned one second in, it plays what the reference plays from there.
    manager.Stop();
    manager.SetTime(1000);
    // The position is read back, not assumed, because a module moves to the start of a row. If it
    // landed on 960 ms, the reference would be compared from frame 960 * 44100 / 1000 = 42336.
    const int position = manager.Item(0)->GetTime();
    EXPECT_NEAR(position, 1000, 130);  // modules land on a row
    manager.Play();
    const int64_t offset = static_cast<int64_t>(position) * 44100 / 1000;
    const int64_t rest = frames - offset;
    const std::vector<int16_t> positioned = Render(manager, rest);
    // The limit is looser than for the full run: the position is known only in whole milliseconds,
    // and one of those spans 44.1 frames, so the two signals may be slightly shifted.
    EXPECT_GT(Correlation(positioned.data(), reference.samples.data() + offset * 2, static_cast<size_t>(rest) * 2),
              0.999);
  }
}

TEST(ReferenceDecoders, OtherRatesAreConverted) {
  if (!HaveTools({"sox", "oggenc"})) GTEST_SKIP() << "sox and oggenc are needed to make the test stream";
  // Mono at 22,050 Hz: every frame is spread over both channels at twice the rate.
  const std::string file = MakeOgg("mono22050.ogg", 2.0, 22050, 1);
  ASSERT_FALSE(file.empty());
  // Decoding and conversion are separate steps: oggdec leaves the stream as 22,050 Hz mono, and
  // sox then brings it to 44,100 Hz stereo.
  ASSERT_TRUE(RunCommand("oggdec -Q -o '" + file + ".decoded.wav' '" + file + "' && sox '" + file +
                         ".decoded.wav' -r 44100 -c 2 '" + file + ".reference.wav' 2>/dev/null"));
  const Wav reference = ReadWav(file + ".reference.wav");
  ASSERT_EQ(reference.rate, 44100);
  ASSERT_EQ(reference.channels, 2);

  CSoundManager manager(CreateAudioOutput(AudioOutputKind::Null));
  ASSERT_EQ(manager.Init(), 0);
  ASSERT_EQ(manager.Load(file.c_str()), 0);
  manager.Select(0);
  EXPECT_EQ(manager.GetLength(), 2000);
  manager.Play();
  // Three seconds are asked of a two-second file, so that the point where the sound ends can be
  // found.
  const std::vector<int16_t> ours = Render(manager, 3 * 44100);
  // Ends up as the frame of the last sample that is not zero. Samples are interleaved, so index i
  // belongs to frame i / 2, and the expected end is near frame 88,200.
  size_t last = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != 0) last = i / 2;
  EXPECT_NEAR(static_cast<double>(last), 2 * 44100, 4);
  for (size_t i = 0; i < ours.size(); i += 2) ASSERT_EQ(ours[i], ours[i + 1]) << i;
  // Our buffer includes the silent third second, so only the part both have is compared. The limit
  // of 0.99 leaves room for two different resamplers.
  const size_t count = std::min(ours.size(), reference.samples.size());
  EXPECT_GT(Correlation(ours.data(), reference.samples.data(), count), 0.99);
  // The clock stops at the end of the sound, although a third second was rendered.
  EXPECT_EQ(manager.Item(0)->GetTime(), 2000);
}

// pldtool beats: the tempo and first beat of music decoded by the player's decoders.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "script/pld_text.h"
#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::Pldtool;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;

// A click of noise every 60/bpm seconds after `delay` seconds of silence,
// written by sox and encoded by the format's reference encoder.
void WriteClickTrack(const std::string& dir, double bpm, double delay, int clicks, const std::string& file) {
  // The click itself lasts 0.03 s, so the silence after it is that much shorter than a beat: at
  // 120 bpm, 0.5 - 0.03 = 0.47 s.
  const double gap = 60.0 / bpm - 0.03;
  const std::string cd = "cd '" + dir + "' && ";
  // sox makes one click, pads it to a full beat, repeats it and puts the delay in front. repeat
  // counts the extra copies, hence clicks - 1: 40 clicks at 120 bpm make 20 s.
  ASSERT_EQ(Shell(cd +
                  "sox -n -r 44100 -c 1 -b 16 click.wav synth 0.03 noise fade 0 0.03 0.025 gain -6 && "
                  "sox click.wav -b 16 one.wav pad 0 " +
                  std::to_string(gap) +
                  " && sox one.wav -b 16 train.wav "
                  "repeat " +
                  std::to_string(clicks - 1) + " && sox train.wav -b 16 track.wav pad " + std::to_string(delay)),
            0);
  // The file's ending picks the encoder; whatever is not .mp3 goes to oggenc.
  const bool mp3 = file.size() > 4 && file.substr(file.size() - 4) == ".mp3";
  ASSERT_EQ(Shell(cd + (mp3 ? "lame --quiet track.wav " : "oggenc -Q track.wav -o ") + file), 0);
}

// bpm and first stay 0 when the tool reports no tempo, so a test should look at status before
// trusting them.
struct Beats {
  int status = -1;
  double bpm = 0, first = 0;
  std::string out, err;
};

Beats RunBeats(const std::string& dir, const std::string& args) {
  Beats b;
  b.status = Shell("cd '" + dir + "' && " + Pldtool() + " beats " + args + " >out.txt 2>err.txt");
  b.out = ReadText(dir + "/out.txt");
  b.err = ReadText(dir + "/err.txt");
  std::smatch m;
  // The tempo is read from the error stream; the output stream carries only the synchro text,
  // which a test can compile as it is.
  if (std::regex_search(b.err, m, std::regex(R"(: ([0-9.]+) bpm, first beat at ([0-9.]+) s)"))) {
    b.bpm = std::stod(m[1]);
    b.first = std::stod(m[2]);
  }
  return b;
}

TEST(Beats, ClickTracksGiveTheirTempoAndFirstBeat) {
  // The tracks are made by these three programs, so the test is skipped where one is absent.
  for (const char* tool : {"sox", "oggenc", "lame"})
    if (Shell(std::string("command -v ") + tool + " >/dev/null") != 0) GTEST_SKIP() << tool << " is not installed";
  struct Case {
    double bpm, delay;
    int clicks;
    const char* file;
    const char* range;
  };
  // In the last case 45 bpm, half of 90, lies within 40-100, while the double, 180, does not.
  const Case cases[] = {
      {120, 0.3, 40, "a.ogg", ""},
      {150, 0.1, 50, "b.mp3", ""},
      // Half the tempo is in the range too: the clicks still tell 90.
      {90, 0.5, 30, "c.ogg", "--bpm-range 40-100"},
  };
  for (const Case& c : cases) {
    Scratch dir;
    WriteClickTrack(dir.str(), c.bpm, c.delay, c.clicks, c.file);
    const Beats b = RunBeats(dir.str(), std::string(c.file) + " " + c.range);
    ASSERT_EQ(b.status, 0) << c.file << ": " << b.err;
    EXPECT_NEAR(b.bpm, c.bpm, 0.1) << c.file << ": " << b.err;
    // The tolerance is half the length of a click.
    EXPECT_NEAR(b.first, c.delay, 0.015) << c.file << ": " << b.err;
    // What it prints is a synchro to paste: it compiles, on the estimated beats.
    std::vector<uint8_t> script;
    std::vector<std::string> problems, warnings;
    // The printed text is one list element, so it needs the surrounding object and list to become
    // a whole script.
    EXPECT_TRUE(pld::Compile("{\"synchros\": [" + b.out + "]}", "beats", &script, &problems, &warnings))
        << b.out << (problems.empty() ? "" : problems[0]);
  }
}

TEST(Beats, TheShowcaseMusicKeepsItsSynchrosBeat) {
  // Its kicks fall every 0.5 s from 0, where its "beat" synchro sits.
  const Beats b = RunBeats(ShowcaseDir(), "music.ogg");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NEAR(b.bpm, 120.0, 0.05) << b.err;
  EXPECT_LT(b.first, 0.02) << b.err;
}

TEST(Beats, WhatTellsNoTempoFails) {
  Scratch dir;
  // Given no output name, oggenc writes quiet.ogg beside the input. Five seconds of silence decode
  // well but hold no beat.
  ASSERT_EQ(Shell("cd '" + dir.str() + "' && sox -n -r 44100 -c 1 -b 16 quiet.wav trim 0 5 && oggenc -Q quiet.wav"), 0);
  const Beats quiet = RunBeats(dir.str(), "quiet.ogg");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_NE(quiet.err.find("no beat to tell in quiet.ogg"), std::string::npos) << quiet.err;
  EXPECT_TRUE(quiet.out.empty());
  // The WAV left over from the step above exists and holds sound, so only its format can be the
  // reason for refusal.
  const Beats picture = RunBeats(dir.str(), "quiet.wav");
  EXPECT_EQ(picture.status, 1);
  EXPECT_NE(picture.err.find("not a music file the player plays"), std::string::npos) << picture.err;
  const Beats missing = RunBeats(dir.str(), "gone.ogg");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("the music does not load: gone.ogg"), std::string::npos) << missing.err;
  // A wrong range ends with 2, a bad command line, although quiet.ogg itself would end with 1: the
  // range is refused before the music is judged.
  for (const char* range : {"180-80", "fast", "10-500", "80-"})
    EXPECT_EQ(RunBeats(dir.str(), std::string("quiet.ogg --bpm-range ") + range).status, 2) << range;
}

}  // namespace

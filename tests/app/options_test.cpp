/*
 * Feeds command lines, screen sizes and key scripts to their parsers and checks both what is
 * stored and how bad input is refused. Parsing a command line gives an outcome with two parts: run
 * says whether to play, and status is the exit code when it does not, 0 for help or version and 2
 * for an error. The values land in the AppOptions the caller passes in. Key scripts are parsed
 * into a vector of frame and key pairs.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/key_script.h"
#include "app/option_values.h"

namespace {

// The vector is taken by value so that the program name can be put in front as argv[0]; test cases
// then list only the arguments a user would type.
ParseOutcome Parse(std::vector<const char*> args, AppOptions* options) {
  args.insert(args.begin(), "demoplayer");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

TEST(OptionsTest, DefaultsAreTheBuiltInSettings) {
  AppOptions o;
  ASSERT_TRUE(Parse({}, &o).run);
  EXPECT_EQ(o.script, "vo.pld");
  EXPECT_EQ(o.screenWidth, 640u);
  EXPECT_EQ(o.screenHeight, 480u);
  EXPECT_TRUE(o.stretchToScreen);
  EXPECT_TRUE(o.bilinearStretch);
  EXPECT_FALSE(o.showFps);
  EXPECT_FALSE(o.windowed);
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.fps, 50u);
  EXPECT_EQ(o.frames, 0u);
  // Zero frames with this flag false is the state of an absent --frames; an explicit --frames 0
  // stores the same number but sets the flag.
  EXPECT_FALSE(o.framesGiven);
  EXPECT_TRUE(o.vsync);
  EXPECT_FALSE(o.fit);
  EXPECT_EQ(o.playback.atEnd, AtEnd::kPlayOn);
  EXPECT_TRUE(o.playback.videoFit);
}

TEST(OptionsTest, PresentationAndEndOfDemoOptions) {
  struct Case {
    std::vector<const char*> args;
    bool vsync, fit, videoFit;
    AtEnd atEnd;
  };
  // Fields a row does not touch are listed with their defaults, so side effects show. In the
  // second row the later --vsync wins over the earlier --no-vsync.
  const Case cases[] = {
      {{"--no-vsync"}, false, false, true, AtEnd::kPlayOn},
      {{"--no-vsync", "--vsync"}, true, false, true, AtEnd::kPlayOn},
      {{"--fit", "--video-stretch"}, true, true, false, AtEnd::kPlayOn},
      {{"--at-end", "exit"}, true, false, true, AtEnd::kExit},
      {{"--at-end", "hold"}, true, false, true, AtEnd::kHold},
      {{"--at-end", "loop"}, true, false, true, AtEnd::kLoop},
      {{"--loop"}, true, false, true, AtEnd::kLoop},
  };
  for (const Case& c : cases) {
    // New options for each case, so a value set by one row cannot pass for the result of the next.
    AppOptions o;
    ASSERT_TRUE(Parse(c.args, &o).run) << c.args[0];
    EXPECT_EQ(o.vsync, c.vsync) << c.args[0];
    EXPECT_EQ(o.fit, c.fit) << c.args[0];
    EXPECT_EQ(o.playback.videoFit, c.videoFit) << c.args[0];
    EXPECT_EQ(o.playback.atEnd, c.atEnd) << c.args[0];
  }
  AppOptions o;
  EXPECT_EQ(Parse({"--at-end", "stop"}, &o).status, 2);
  // A screen size with no mode of its own is fine to fit into.
  EXPECT_EQ(Parse({"--screen", "1000x300"}, &o).status, 2);
  EXPECT_TRUE(Parse({"--screen", "1000x300", "--fit"}, &o).run);
}

TEST(OptionsTest, EveryOptionReachesItsField) {
  AppOptions o;
  // Values such as 512x384 and 30 differ from the defaults 640x480 and 50, so an option that was
  // accepted but not stored would be noticed.
  const ParseOutcome r =
      Parse({"--windowed", "--screen", "512x384", "--no-stretch", "--nearest", "--show-fps", "--vsync", "--headless",
             "--fps", "30", "--frames", "7", "--dump", "a", "--dump-raw", "b", "--dump-screen", "c", "--threads", "3",
             "demo/x.pld"},
            &o);
  ASSERT_TRUE(r.run);
  EXPECT_TRUE(o.windowed);
  EXPECT_EQ(o.screenWidth, 512u);
  EXPECT_EQ(o.screenHeight, 384u);
  EXPECT_FALSE(o.stretchToScreen);
  EXPECT_FALSE(o.bilinearStretch);
  EXPECT_TRUE(o.showFps);
  EXPECT_TRUE(o.vsync);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.fps, 30u);
  EXPECT_EQ(o.frames, 7u);
  EXPECT_TRUE(o.framesGiven);
  EXPECT_EQ(o.dumpDirectory, "a");
  EXPECT_EQ(o.rawDirectory, "b");
  EXPECT_EQ(o.screenDirectory, "c");
  EXPECT_EQ(o.script, "demo/x.pld");
}

TEST(OptionsTest, BadCommandLinesExitWithStatusTwo) {
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},    {"--screen", "640"}, {"--screen", "0x480"}, {"--screen", "640x"}, {"--screen", "axb"},
      {"--fps", "0"}, {"--fps", "fast"},   {"--frames", "-1"},    {"--frames"},         {"a.pld", "b.pld"},
      {"--threads", "0"}, {"--threads", "many"}, {"--threads", "100000"},
  };
  for (const auto& args : bad) {
    AppOptions o;
    const ParseOutcome r = Parse(args, &o);
    EXPECT_FALSE(r.run) << args[0];
    EXPECT_EQ(r.status, 2) << args[0];
  }
}

// Numbers that do not fit the option are refused with a message naming the
// option and its range, not played from 0 or for ever.
TEST(OptionsTest, OutOfRangeNumbersAreRefusedWithTheirRange) {
  // 3.40282e+38 is the largest float in six digits. 1e39 still fits a double but not a float, and
  // 1e400 does not even fit a double, so both kinds of overflow are tried.
  const std::string seconds = "expected a number of seconds from 0 to 3.40282e+38, not '";
  const std::string frames = "expected a whole number of frames from 0 to 18446744073709551615, not '";
  const struct Case {
    const char* option;
    const char* value;
    std::string message;
  } cases[] = {
      {"--start", "NaN", "--start: " + seconds + "NaN'"},
      {"--start", "inf", "--start: " + seconds + "inf'"},
      {"--start", "-0.5", "--start: " + seconds + "-0.5'"},
      {"--start", "1e39", "--start: " + seconds + "1e39'"},
      {"--start", "1e400", "--start: " + seconds + "1e400'"},
      {"--start", "2s", "--start: " + seconds + "2s'"},
      {"--frames", "-1", "--frames: " + frames + "-1'"},
      {"--frames", "18446744073709551616", "--frames: " + frames + "18446744073709551616'"},
      {"--frames", "99999999999999999999999", "--frames: " + frames + "99999999999999999999999'"},
      {"--frames", "2.5", "--frames: " + frames + "2.5'"},
  };
  for (const Case& c : cases) {
    AppOptions o;
    testing::internal::CaptureStderr();
    const ParseOutcome r = Parse({c.option, c.value}, &o);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.run) << c.value;
    EXPECT_EQ(r.status, 2) << c.value;
    // The whole text is compared, so the error must be this one line, with the value quoted as it
    // was typed.
    EXPECT_EQ(error, "demoplayer: " + c.message + " (see --help)\n");
  }
  // The ends of the ranges are accepted.
  AppOptions o;
  // 18446744073709551615 is 2^64 - 1, the same as UINT64_MAX; one more is refused above.
  ASSERT_TRUE(Parse({"--start", "0", "--frames", "18446744073709551615"}, &o).run);
  EXPECT_EQ(o.playback.start, 0.0f);
  EXPECT_EQ(o.frames, UINT64_MAX);
  // The same options object is reused, so --frames 0 has to overwrite the UINT64_MAX left by the
  // parse before it.
  ASSERT_TRUE(Parse({"--start", "3.4e38", "--frames", "0"}, &o).run);
  EXPECT_EQ(o.playback.start, 3.4e38f);
  EXPECT_EQ(o.frames, 0u);
  EXPECT_TRUE(o.framesGiven);
}

TEST(OptionsTest, HelpAndVersionExitWithStatusZero) {
  for (const char* flag : {"--help", "--version"}) {
    AppOptions o;
    const ParseOutcome r = Parse({flag}, &o);
    EXPECT_FALSE(r.run) << flag;
    EXPECT_EQ(r.status, 0) << flag;
  }
}

TEST(OptionsTest, ScreenSizes) {
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(ParseScreenSize("1024x768", &w, &h));
  EXPECT_EQ(w, 1024u);
  EXPECT_EQ(h, 768u);
  // The separator is a small x only, neither side may be missing, and nothing may follow the
  // height. 16385x10 is well formed, so it is refused for its size.
  for (const char* bad : {"", "x", "640x", "x480", "640X480", "16385x10", "-640x480", "640x480x32", "99999999x1"})
    EXPECT_FALSE(ParseScreenSize(bad, &w, &h)) << bad;
}

TEST(KeyScriptTest, ParsesFramesAndKeys) {
  std::vector<ScriptedKey> keys;
  ASSERT_TRUE(ParseKeyScript("3:F11,6:F2,7:F3,12:Escape", &keys));
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].frame, 3u);
  EXPECT_EQ(keys[0].key, AppKey::kF11);
  EXPECT_EQ(keys[2].key, AppKey::kF3);
  EXPECT_EQ(keys[3].frame, 12u);
  EXPECT_EQ(keys[3].key, AppKey::kEscape);
  // keys still holds the four entries parsed above when the first bad script runs, so a refusal
  // has to empty the vector. In "3:F2,," a good entry comes first and must not be left behind.
  for (const char* bad : {"3", "3:F12", ":F2", "x:F2", "3:F2,,"}) {
    EXPECT_FALSE(ParseKeyScript(bad, &keys)) << bad;
    EXPECT_TRUE(keys.empty());
  }
}

TEST(KeyScriptTest, AnyLetterCaseAndErrorsNameTheBadKey) {
  std::vector<ScriptedKey> keys;
  // PAGE_UP has an underscore that the accepted spelling PageUp lacks, and this one bad name
  // refuses the whole script although three good entries precede it.
  EXPECT_FALSE(ParseKeyScript("1:SPACE,2:eScApE,3:f11,4:PAGE_UP", &keys));
  ASSERT_TRUE(ParseKeyScript("1:SPACE,2:eScApE,3:f11,4:hOmE,5:PageUp,6:PAGEDOWN,7:Period,8:comma,9:I", &keys));
  const AppKey expected[] = {AppKey::kSpace,    AppKey::kEscape, AppKey::kF11,   AppKey::kHome, AppKey::kPageUp,
                             AppKey::kPageDown, AppKey::kPeriod, AppKey::kComma, AppKey::kI};
  // The size is checked first because the loop below indexes expected with the positions of keys.
  ASSERT_EQ(keys.size(), std::size(expected));
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].key, expected[i]) << i;
  struct Case {
    const char* text;
    const char* named;  // what the error must quote
  };
  // The error quotes the smallest bad piece: the key name in 5:spcae, the frame in x7:r, and the
  // whole entry in a bare r that has no colon.
  for (const Case& c : {Case{"5:spcae", "'spcae'"}, Case{"5:space,x7:r", "'x7'"}, Case{"5:space,r", "'r'"},
                        Case{"5:space,", "last ','"}}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.text, &keys, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace

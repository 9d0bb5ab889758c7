/*
 * Checks the text that reports loading, as six screen lines and as a one-line bar, and the names
 * of numbered frame files. The results come from a LoadProgress and the three part counts passed
 * beside it, so nothing is loaded or drawn.
 */
#include "app/progress_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressScreenTest, LinesBeforeAnythingIsDone) {
  LoadProgress progress;
  progress.visual1Index = 1;
  progress.transitionIndex = 0;
  progress.visual2Index = 2;
  // The three totals differ, so counts swapped between lines would show.
  const auto lines = ProgressLines(progress, 3, 4, 5);
  const ProgressLine expected[] = {
      {0, 10, "Loading : "},       {5, 30, "SoundDevice ..."}, {5, 45, "Visual1 : 1/3"},
      {5, 60, "Transition : 0/4"}, {5, 75, "Visual2 : 2/5"},   {5, 90, "Audio : 0/1"},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(lines[i].dx, expected[i].dx) << i;
    EXPECT_EQ(lines[i].dy, expected[i].dy) << i;
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
  }
}

TEST(ProgressScreenTest, LinesOnceEverythingIsDone) {
  LoadProgress progress;
  progress.soundReady = progress.visual1Done = progress.transitionsDone = progress.visual2Done = progress.audioDone = 1;
  const auto lines = ProgressLines(progress, 3, 4, 5);
  const char* expected[] = {"Loading : ", "SoundDevice OK", "Visual1 OK", "Transition OK", "Visual2 OK", "Audio OK"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].text, expected[i]) << i;
}

TEST(ProgressScreenTest, FractionAndBar) {
  LoadProgress progress;
  EXPECT_EQ(ProgressFraction(progress, 2, 1, 1), 0.0f);
  progress.soundReady = 1;
  progress.visual1Index = 2;
  progress.visual1Done = 1;
  // The steps are the 2 + 1 + 1 parts plus the sound device and the audio. The device and two
  // visual1 parts are done; visual1Done adds no step.
  EXPECT_EQ(ProgressFraction(progress, 2, 1, 1), 0.5f);  // 3 of 6 steps
  progress.done = 1;
  // The overall done flag wins over the count, which is still at 3 of 6.
  EXPECT_EQ(ProgressFraction(progress, 2, 1, 1), 1.0f);
  EXPECT_EQ(ProgressFraction(LoadProgress{}, 0, 0, 0), 0.0f);  // an empty script still has two steps

  EXPECT_EQ(ProgressBar(0.5f, 10), "Loading [#####-----]  50%");
  // Fractions above 1 are cut to a full bar and 100%.
  EXPECT_EQ(ProgressBar(1.5f, 4), "Loading [####] 100%");
  EXPECT_EQ(ProgressBar(0.25f, 4, "Playing"), "Playing [#---]  25%");
  EXPECT_EQ(FrameFileName(42, ".png"), "frame_000042.png");
  // Six digits are a minimum width, so longer numbers are kept whole.
  EXPECT_EQ(FrameFileName(1234567, ".bgra"), "frame_1234567.bgra");
}

}  // namespace

#include "demo/render_profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kMs = 1000000;  // nanoseconds

// One drawing of an element in a frame, lasting ns on the fake clock.
struct Drawing {
  int element;
  uint64_t ns;
};

struct Expected {
  int element;
  uint64_t frames, meanNs, worstNs;
};

TEST(RenderProfile, SumsEachFrameAndKeepsMeanAndWorstOverTheFramesDrawn) {
  uint64_t now = 12345;  // an arbitrary origin: only differences count
  CRenderProfile profile([&now] { return now; });
  const int elements[4] = {};
  const std::vector<std::vector<Drawing>> frames = {
      {{0, 3 * kMs}, {1, 1 * kMs}, {0, 2 * kMs}},  // element 0 drawn twice: 5 ms
      {{0, 4 * kMs}, {2, 7 * kMs}},
      {{1, 2 * kMs}},  // element 0 skips a frame
      {},              // nothing drawn
      {{0, 6 * kMs}, {1, 3 * kMs}, {1, 3 * kMs}},
  };
  for (const auto& frame : frames) {
    profile.BeginFrame();
    for (const Drawing& d : frame) {
      CProfileScope timing(&profile, &elements[d.element]);
      now += d.ns;
    }
  }
  const Expected expected[] = {
      {0, 3, 5 * kMs, 6 * kMs},  // 5, 4, 6
      {1, 3, 3 * kMs, 6 * kMs},  // 1, 2, 6
      {2, 1, 7 * kMs, 7 * kMs},
      {3, 0, 0, 0},  // never drew
  };
  for (const Expected& e : expected) {
    const ProfileStats stats = profile.Stats(&elements[e.element]);
    EXPECT_EQ(stats.frames, e.frames) << e.element;
    EXPECT_EQ(stats.MeanNs(), e.meanNs) << e.element;
    EXPECT_EQ(stats.worstNs, e.worstNs) << e.element;
  }
  // Reading does not close the frame: a later drawing in it still adds up.
  {
    CProfileScope timing(&profile, &elements[0]);
    now += 4 * kMs;  // frame 5 of element 0: 6 + 4 ms
  }
  const ProfileStats after = profile.Stats(&elements[0]);
  EXPECT_EQ(after.frames, 3u);
  EXPECT_EQ(after.totalNs, 19 * kMs);
  EXPECT_EQ(after.worstNs, 10 * kMs);

  profile.Reset();
  EXPECT_EQ(profile.Stats(&elements[0]).frames, 0u);
}

TEST(RenderProfile, NestedScopesEachCountTheirOwnSpan) {
  uint64_t now = 0;
  CRenderProfile profile([&now] { return now; });
  const int outer = 0, inner = 0;
  profile.BeginFrame();
  {
    CProfileScope frame(&profile, &outer);
    now += 1 * kMs;
    {
      CProfileScope part(&profile, &inner);
      now += 2 * kMs;
    }
    now += 1 * kMs;
  }
  EXPECT_EQ(profile.Stats(&outer).totalNs, 4 * kMs);
  EXPECT_EQ(profile.Stats(&inner).totalNs, 2 * kMs);
}

}  // namespace

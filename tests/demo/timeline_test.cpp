/*
 * Renders scripted demos at chosen times and compares the current part, the pixels on the device
 * and the stored times. Load goes from records to an initialised demo; after that RenderAt sets
 * the time directly, or a virtual tick clock drives it through the demo's timer. Parts fill the
 * frame with one flat colour, so a single centre pixel shows which part or mix came out.
 * Composition reuses the fixture for a table of overlapping parts and transitions.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/part.h"
#include "demo/timer.h"
#include "engine/engine.h"
#include "platform/tick_clock.h"
#include "render/render_device.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

constexpr uint32_t kRed = 0x00FF0000u;   // what visual1 parts draw
constexpr uint32_t kBlue = 0x000000FFu;  // what visual2 parts draw
constexpr uint32_t kGreen = 0x0000FF00u;

void FillPart(FileSaver& s, int32_t id, float start, float end, uint32_t colour) {
  script::Part(s, id, "part", start, end, [&](FileSaver& p) {
    script::Layer(p, 0, 0, [&](FileSaver& l) {
      script::Effect(l, "TestFill", [&](FileSaver& e) { script::ColourParam(e, colour); });
    });
  });
}

class TimelineTest : public DemoTest {
 protected:
  TimelineTest() : device_(512, 256) { device_.init(); }

  // Registers, reads and initialises the script; the number of loading steps.
  int Load(const script::Body& records) {
    EXPECT_EQ(engine_.RegisterClasses(), 0);
    RegisterTestClasses();
    const std::string path = script::WriteFile(script::Saved(records));
    EXPECT_EQ(engine_.OpenFile(path.c_str()), 0);
    int calls = 0;
    // A failing step may leave done unset for good, so the limit of 100 calls keeps a broken
    // script from hanging the test.
    while (!progress_.done && calls < 100) {
      EXPECT_EQ(engine_.LoadStep(&device_, &progress_), 0);
      ++calls;
    }
    return calls;
  }

  uint32_t Centre() const { return Pixel(device_.frame(), 256, 128); }

  CRenderDevice device_;
  CEngine engine_;
  CDemoSoft& demo_ = engine_.Demo();
  LoadProgress progress_;
};

TEST_F(TimelineTest, NoCurrentPartFillsGreyAndClearsTheBorder) {
  Load([](FileSaver& s) { FillPart(s, 0, 1.0f, 2.0f, kRed); });
  engine_.RenderAt(0.5f);
  EXPECT_EQ(demo_.CurrentVisual1(), -1);
  const TKSurface& frame = device_.frame();
  // Rows 0 and 255 are black over their full width, corners included, and are checked below;
  // between them only column 0 is black.
  for (int y = 1; y < 255; ++y) {
    ASSERT_EQ(Pixel(frame, 0, y), 0u);
    ASSERT_EQ(Pixel(frame, 1, y), 0x282828u);
    ASSERT_EQ(Pixel(frame, 511, y), 0x282828u);  // the last column is kept
  }
  for (int x = 0; x < 512; ++x) {
    ASSERT_EQ(Pixel(frame, x, 0), 0u);
    ASSERT_EQ(Pixel(frame, x, 255), 0u);
  }
  EXPECT_EQ(demo_.CurrentTime(), 0.5f);
}

TEST_F(TimelineTest, FirstContainingPartOfEachListIsCurrent) {
  Load([](FileSaver& s) {
    FillPart(s, 0, 0.0f, 1.0f, kRed);
    FillPart(s, 0, 1.0f, 2.0f, kGreen);
    // At 1.75 both this part and the second contain the time, and the lower index wins. At 2.0 the
    // second has ended, so this one takes over.
    FillPart(s, 0, 1.5f, 3.0f, kBlue);  // overlaps the second
  });
  struct {
    float t;
    int current;
    uint32_t pixel;
  } cases[] = {
      {0.0f, 0, kRed},    {0.999f, 0, kRed}, {1.0f, 1, kGreen},  // the end belongs to the next part
      {1.75f, 1, kGreen}, {2.0f, 2, kBlue},  {3.0f, -1, 0x282828u},
  };
  for (const auto& c : cases) {
    engine_.RenderAt(c.t);
    EXPECT_EQ(demo_.CurrentVisual1(), c.current) << c.t;
    EXPECT_EQ(Centre(), c.pixel) << c.t;
  }
  EXPECT_EQ(demo_.Visual1Parts()[1]->time.previous, 2.0f);  // every part is updated, current or not
  EXPECT_EQ(demo_.Visual1Parts()[1]->time.current, 3.0f);
}

// An end not greater than its start, as in 0, 0, leaves that part out of the script.
// transitionSpan matters only when transition is true.
struct CompositionCase {
  const char* label;
  float v1Start, v1End, v2Start, v2End;
  bool transition, transitionSpan;
  float t;
  uint32_t pixel;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const CompositionCase& c, std::ostream* os) { *os << c.label; }

class Composition : public TimelineTest, public testing::WithParamInterface<CompositionCase> {};

TEST_P(Composition, Frame) {
  const CompositionCase& c = GetParam();
  Load([&](FileSaver& s) {
    if (c.v1End > c.v1Start) FillPart(s, 0, c.v1Start, c.v1End, kRed);
    if (c.v2End > c.v2Start) FillPart(s, 1, c.v2Start, c.v2End, kBlue);
    // With times 10 to 12, t = 11 is half-way and t = 12 is already outside. At t = 10 the factor
    // is 0 and the base has weight 255: (255 * 255) >> 8 = 254, which is why the table expects
    // 0x00FE0000 there and not full red.
    if (c.transition) script::Transition(s, "TRLinear", 10.0f, 12.0f, c.transitionSpan);
  });
  engine_.RenderAt(c.t);
  EXPECT_EQ(Centre(), c.pixel) << std::hex << Centre();
  // The left border column is black in each composition too, not just on the grey frame.
  EXPECT_EQ(Pixel(device_.frame(), 0, 128), 0u);
}

// Mixing at factor 127, (src * 127 + dst * 128) >> 8 per channel: the red
// base under blue gives 0x007F007E, the blue base under red 0x007E007F.
INSTANTIATE_TEST_SUITE_P(
    Table, Composition,
    testing::Values(CompositionCase{"visual1_alone", 0, 20, 0, 0, false, true, 11, kRed},
                    CompositionCase{"visual2_alone_draws_into_visual1", 0, 0, 0, 20, false, true, 11, kBlue},
                    CompositionCase{"visual2_without_transition_is_invisible", 0, 20, 0, 20, false, true, 11, kRed},
                    CompositionCase{"linear_10_to_12_at_11_mixes_127", 0, 20, 10, 20, true, true, 11, 0x007F007Eu},
                    CompositionCase{"linear_starts_at_factor_0", 0, 20, 10, 20, true, true, 10, 0x00FE0000u},
                    CompositionCase{"after_the_transition_visual1_alone", 0, 20, 10, 20, true, true, 12, kRed},
                    CompositionCase{"equal_starts_visual2_is_the_base", 10, 20, 10, 20, true, true, 11, 0x007E007Fu},
                    CompositionCase{"later_visual1_fades_in_over_visual2", 10, 20, 0, 20, true, true, 11, 0x007E007Fu},
                    CompositionCase{"transition_over_one_part_has_no_effect", 0, 20, 0, 0, true, true, 11, kRed},
                    CompositionCase{"transition_without_span_is_never_current", 0, 20, 10, 20, true, false, 11, kRed}),
    [](const testing::TestParamInfo<CompositionCase>& info) { return std::string(info.param.label); });

TEST_F(TimelineTest, TransitionWithoutSpanKeepsZeroTimes) {
  Load([](FileSaver& s) { script::Transition(s, "TRLinear", 0, 0, false); });
  ASSERT_EQ(demo_.Transitions().size(), 1u);
  const CPartTime& time = demo_.Transitions()[0]->time;
  EXPECT_EQ(time.start, 0.0f);
  EXPECT_EQ(time.end, 0.0f);
  engine_.RenderAt(0.0f);
  // Time 0 equals both start and end, but the end is exclusive, so a span of zero length contains
  // nothing and the transition cannot become current.
  EXPECT_EQ(demo_.CurrentTransition(), -1);
  EXPECT_EQ(time.progress, 0.0f);
}

TEST_F(TimelineTest, SynchrosAreUpdatedEveryFrame) {
  Load([](FileSaver& s) { script::Synchro(s, "beat", 0.5f, {{0.0f, 0.0f}, {0.5f, 1.0f}}, {1.0f, 2.0f}); });
  auto& synchros = CClassRegistry::Instance()->Synchros();
  ASSERT_EQ(synchros.size(), 1u);
  // 1.75 lies 0.75 after the position at 1.0, beyond the 0.5 period, and 3.0 lies as far past the
  // one at 2.0. The expected values equal the number of positions passed.
  engine_.RenderAt(1.75f);
  EXPECT_EQ(synchros[0]->Value(), 1.0f);
  engine_.RenderAt(3.0f);
  EXPECT_EQ(synchros[0]->Value(), 2.0f);
}

TEST_F(TimelineTest, ClockDrivesTheFrameTime) {
  CVirtualTickClock ticks(4);  // 250 ms per frame
  CTickClock* previous = SetTickClock(&ticks);
  ticks.SetFrame(8);
  Load([](FileSaver& s) {
    FillPart(s, 0, 0.0f, 1.0f, kRed);
    FillPart(s, 0, 1.0f, 2.0f, kBlue);
  });
  ASSERT_NE(demo_.Clock(), nullptr);
  EXPECT_EQ(demo_.Clock()->state, CTimer::kStopped);
  demo_.UpdateAndRender();
  EXPECT_EQ(demo_.CurrentTime(), 0.0f);  // a stopped clock reads 0

  demo_.Stop();
  demo_.Start();
  EXPECT_EQ(demo_.PlayState(), 2);
  // Time counts from Start, not from tick zero: 14 - 8 = 6 frames of 250 ms give 1500 ms, which
  // falls in the second part.
  ticks.SetFrame(14);
  demo_.UpdateAndRender();
  EXPECT_EQ(demo_.CurrentTime(), 1500.0f * 0.001f);  // ms times 0.001 in single precision
  EXPECT_EQ(demo_.CurrentVisual1(), 1);
  EXPECT_EQ(Centre(), kBlue);

  demo_.Stop();
  EXPECT_EQ(demo_.PlayState(), 0);
  demo_.UpdateAndRender();
  EXPECT_EQ(demo_.CurrentTime(), 0.0f);
  // ticks is a local of this test, so the global clock must stop pointing to it before it goes out
  // of scope.
  SetTickClock(previous);
}

TEST(PartTime, ProgressAndSpan) {
  CPartTime time;
  time.start = 2.0f;
  time.end = 6.0f;
  time.Update(3.0f);
  time.Update(5.0f);
  EXPECT_EQ(time.previous, 3.0f);
  EXPECT_EQ(time.current, 5.0f);
  // Progress is the elapsed share of the span: (5 - 2) / (6 - 2) = 0.75, and for 8 below it is 6 /
  // 4 = 1.5.
  EXPECT_EQ(time.progress, 0.75f);
  time.Update(8.0f);
  EXPECT_EQ(time.progress, 1.5f);  // not clamped
  EXPECT_TRUE(time.Contains(2.0f));
  EXPECT_FALSE(time.Contains(6.0f));
  EXPECT_FALSE(time.Contains(1.999f));

  CPartTime empty;
  // Dividing by this span would divide by zero; progress must stay 0 before, at and after it, and
  // not even its own start is contained.
  empty.start = empty.end = 4.0f;
  for (float t : {0.0f, 4.0f, 9.0f}) {
    empty.Update(t);
    EXPECT_EQ(empty.progress, 0.0f) << t;
    EXPECT_FALSE(empty.Contains(t));
  }
}

}  // namespace

/*
 * Builds synchro records in memory, reads them back through CSynchro and checks the value it gives
 * over time. That value is the sum of the last curve key for each finished event plus the curve of
 * the one still running. Sorting of the positions and saving back to identical bytes are covered
 * as well.
 */
#include <gtest/gtest.h>

#include "demo/synchro.h"
#include "maths/float_controller.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

using SynchroTest = DemoTest;

// Reads the synchro record the builder writes.
std::unique_ptr<CSynchro> ReadSynchro(const script::Bytes& bytes) {
  CStream stream;
  script::Load(stream, bytes);
  EXPECT_EQ(stream.OpenChunk(), 0);
  auto synchro = std::make_unique<CSynchro>();
  EXPECT_EQ(synchro->Read(stream), 0);
  return synchro;
}

TEST_F(SynchroTest, EventsAddUpOverTime) {
  // Positions given out of order; the curve rises from 0 to 1 over 0.5 s,
  // which replaces the period written in the record.
  auto synchro = ReadSynchro(script::Saved([](FileSaver& s) {
    script::Synchro(s, "beat", 9.0f, {{0.0f, 0.0f}, {0.5f, 1.0f}}, {2.0f, 1.0f});
  }));
  EXPECT_EQ(synchro->name, "beat");
  EXPECT_EQ(synchro->period, 0.5f);
  EXPECT_EQ(synchro->positions, (std::vector<float>{1.0f, 2.0f}));
  // The curve is a spline, so its value at 0.25 is taken from the curve itself and only bounded,
  // not assumed to be a quarter.
  const float quarter = synchro->curve->Evaluate(0.25f);
  EXPECT_GT(quarter, 0.0f);
  EXPECT_LT(quarter, 1.0f);
  // At 2.25 the event at 1 has finished and adds 1, while the event at 2 has run for 0.25, giving
  // 1 + quarter. By 5 both have finished, giving 2.
  struct {
    float t;
    float value;
  } cases[] = {
      {0.0f, 0.0f}, {0.999f, 0.0f}, {1.25f, quarter}, {1.75f, 1.0f}, {2.25f, 1.0f + quarter}, {5.0f, 2.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(synchro->Update(c.t), c.value) << c.t;
    EXPECT_EQ(synchro->Value(), c.value) << c.t;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SynchroTest, RunningEventHidesLaterOnes) {
  auto synchro = ReadSynchro(script::Saved([](FileSaver& s) {
    script::Synchro(s, "o", 0.0f, {{0.0f, 0.0f}, {1.0f, 4.0f}}, {1.0f, 1.2f, 3.0f});
  }));
  // At 1.5 the first event still runs: only its curve counts.
  EXPECT_EQ(synchro->Update(1.5f), synchro->curve->Evaluate(0.5f));
  // At 2.1 the first has completed (+ the last key's value), the second runs.
  EXPECT_EQ(synchro->Update(2.1f), 4.0f + synchro->curve->Evaluate(2.1f - 1.2f));
}

TEST_F(SynchroTest, WithoutCurveTheValueIsZero) {
  auto synchro = ReadSynchro(script::Saved([](FileSaver& s) { script::Synchro(s, "flat", 1.0f, {}, {0.0f, 1.0f}); }));
  EXPECT_EQ(synchro->curve, nullptr);
  EXPECT_EQ(synchro->period, 1.0f);
  for (float t : {0.5f, 1.5f, 9.0f}) EXPECT_EQ(synchro->Update(t), 0.0f);
}

// The argument is an index before sorting: 3.0 moves from 0 to 2. A bad index gives 0 and a
// message box, an empty list -1.
TEST_F(SynchroTest, SortPositionsReturnsTheNewIndexAndWarnsOnABadOne) {
  CSynchro synchro;
  synchro.positions = {3.0f, 1.0f, 2.0f};
  EXPECT_EQ(synchro.SortPositions(0), 2);
  EXPECT_EQ(synchro.positions, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(synchro.SortPositions(7), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "LibSOUND : SortPositions : bad index");
  CSynchro empty;
  EXPECT_EQ(empty.SortPositions(0), -1);
}

// The positions are already sorted and the period equals the last key's time. Read changes both
// otherwise, and the bytes would then differ.
TEST_F(SynchroTest, SavesTheRecordItReads) {
  const script::Bytes original = script::Saved([](FileSaver& s) {
    script::Synchro(s, "beat", 0.5f, {{0.0f, 0.0f}, {0.5f, 1.0f}}, {1.0f, 2.0f});
  });
  auto synchro = ReadSynchro(original);
  const script::Bytes saved = script::Saved([&](FileSaver& s) {
    // Save writes only the contents, so the chunk around them is opened and closed here.
    s.FSBeginChunk(4);
    synchro->Save(s);
    s.FSEndChunk();
  });
  EXPECT_EQ(saved, original);
}

}  // namespace

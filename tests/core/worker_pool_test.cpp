// The worker pool: every part of a job runs once, jobs from inside a part or
// from a second thread run on their caller, ranges cover their span, and the
// thread count follows TK_THREADS and SetThreadCount.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/worker_pool.h"

namespace {

class WorkerPool : public ::testing::Test {
 protected:
  void TearDown() override { workers::SetThreadCount(initial_); }
  const int initial_ = workers::ThreadCount();
};

TEST_F(WorkerPool, EveryPartRunsOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8}) {
    workers::SetThreadCount(threads);
    EXPECT_EQ(workers::ThreadCount(), workers::kWorkerThreadsBuilt ? threads : 1);
    for (int parts : {1, 2, 7, 64, 300}) {
      // Many jobs in a row: a worker late for one must never run a part of the next twice.
      for (int job = 0; job < 50; ++job) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
        workers::RunParts(parts, [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); });
        for (int i = 0; i < parts; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " " << parts;
      }
    }
  }
}

TEST_F(WorkerPool, NestedAndConcurrentJobsRunOnTheirCaller) {
  workers::SetThreadCount(4);
  std::atomic<int> inner{0};
  workers::RunParts(4, [&](int) { workers::RunParts(3, [&](int) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 12);

  // Two threads sending jobs at once: each job still runs every part once.
  std::atomic<int> sums[2] = {0, 0};
  auto send = [&](int who) {
    for (int job = 0; job < 200; ++job) workers::RunParts(5, [&](int i) { sums[who].fetch_add(i + 1); });
  };
  std::thread other(send, 1);
  send(0);
  other.join();
  EXPECT_EQ(sums[0].load(), 200 * 15);
  EXPECT_EQ(sums[1].load(), 200 * 15);
}

TEST_F(WorkerPool, RangesCoverTheirSpanInWholeGrains) {
  workers::SetThreadCount(3);
  struct Case {
    int64_t total, minimum, grain;
  };
  for (const Case& c : {Case{0, 10, 1}, Case{5, 10, 1}, Case{1000, 10, 16}, Case{131072, 4096, 64}, Case{7, 1, 1}}) {
    std::vector<std::atomic<int>> seen(static_cast<size_t>(c.total));
    std::atomic<int> ranges{0};
    workers::ForRanges(c.total, c.minimum, c.grain, [&](int64_t begin, int64_t end) {
      ranges.fetch_add(1);
      if (end != c.total) {
        EXPECT_EQ((end - begin) % c.grain, 0);
      }
      for (int64_t i = begin; i < end; ++i) seen[static_cast<size_t>(i)].fetch_add(1);
    });
    for (int64_t i = 0; i < c.total; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)].load(), 1) << c.total;
    EXPECT_LE(ranges.load(), 3);
    if (c.total < 2 * c.minimum) {
      EXPECT_LE(ranges.load(), 1) << "small work stays on the caller";
    }
  }
}

TEST_F(WorkerPool, EnvironmentAsksForPositiveCountsOnly) {
  struct Case {
    const char* value;
    int want;
  };
  const char* saved = std::getenv("TK_THREADS");
  const std::string keep = saved ? saved : "";
  for (const Case& c : {Case{"4", 4}, Case{"1", 1}, Case{"0", 0}, Case{"-3", 0}, Case{"two", 0}, Case{"3x", 0},
                        Case{"", 0}, Case{"100000", workers::kMaxThreads}}) {
    setenv("TK_THREADS", c.value, 1);
    EXPECT_EQ(workers::ThreadCountFromEnvironment(), c.want) << c.value;
  }
  if (saved)
    setenv("TK_THREADS", keep.c_str(), 1);
  else
    unsetenv("TK_THREADS");
  EXPECT_GE(workers::ProcessorsAvailable(), 1);
  workers::SetThreadCount(0);
  EXPECT_EQ(workers::ThreadCount(), 1);
}

}  // namespace

#pragma once

// Every core on one frame: worker threads made once, at start-up, that run
// the parts of one job together with the calling thread. A job's parts must
// write disjoint memory; the result is then the same whatever thread runs
// which part, so a frame drawn on N threads has the bytes of one thread.
//
// The number of threads (the calling one included) is TK_THREADS when it
// holds a positive number, else the processors this process may run on;
// SetThreadCount overrides both. With one thread every job runs its parts in
// order on the calling thread: the path of a build without workers.

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace workers {

// More threads than this are not made, whatever is asked.
constexpr int kMaxThreads = 256;

// Whether the build makes worker threads at all (off, every job runs on its
// caller and the thread count stays 1).
#ifdef TK_NO_WORKER_THREADS
constexpr bool kWorkerThreadsBuilt = false;
#else
constexpr bool kWorkerThreadsBuilt = true;
#endif

// Processors this process may run on, at least 1.
int ProcessorsAvailable();

// Threads a job runs on, the calling one included (>= 1). Makes the workers
// on first use.
int ThreadCount();

// Makes or ends workers so that ThreadCount() == n (n < 1 counts as 1; a
// build without workers stays at 1). Not from inside a job.
void SetThreadCount(int n);

// The thread count TK_THREADS asks for, or 0 when it is unset or not a
// positive number.
int ThreadCountFromEnvironment();

namespace detail {
using PartFn = void (*)(void* context, int part);
void Run(int parts, PartFn fn, void* context);
// One round of waiting: a pause while round is small, then a yield, so a
// waiter on a crowded machine lets the thread it waits for run.
void Relax(int round);
}  // namespace detail

// Runs part(i) for every i in [0, parts) and returns once all are done. On
// the calling thread alone, in order, when there is one thread or one part,
// when called from inside a part, or while another thread's job runs.
// Parts are taken in increasing order and each runs as soon as it is
// taken, so a part may wait (AwaitPart) for what a lower part of the same
// job makes (the lowest part not yet done never waits), or for what a part
// that has begun makes before it waits for anything.
template <class Part>
void RunParts(int parts, Part&& part) {
  if (parts <= 0) return;
  if (parts == 1) {
    part(0);
    return;
  }
  using Callable = std::remove_reference_t<Part>;
  detail::Run(
      parts, [](void* context, int i) { (*static_cast<Callable*>(context))(i); },
      const_cast<void*>(static_cast<const void*>(&part)));
}

// Waits until done() holds, for a part that needs the work of other parts
// of its job (see RunParts for which). done() must read with acquire order.
template <class Done>
void AwaitPart(Done&& done) {
  for (int round = 0; !done(); ++round) detail::Relax(round);
}

// Cuts [0, total) into at most ThreadCount() ranges of at least minimum
// items each (a multiple of grain, the last range excepted) and calls
// range(begin, end) for each. Work below two minimums stays on the calling
// thread.
template <class Range>
void ForRanges(int64_t total, int64_t minimum, int64_t grain, Range&& range) {
  if (total <= 0) return;
  grain = std::max<int64_t>(grain, 1);
  const int64_t most = std::max<int64_t>(1, total / std::max<int64_t>(minimum, 1));
  const int parts = static_cast<int>(std::min<int64_t>(most, ThreadCount()));
  if (parts <= 1) {
    range(int64_t{0}, total);
    return;
  }
  int64_t size = (total + parts - 1) / parts;
  size = (size + grain - 1) / grain * grain;
  RunParts(parts, [&](int i) {
    const int64_t begin = std::min(total, size * i), end = std::min(total, begin + size);
    if (begin < end) range(begin, end);
  });
}

}  // namespace workers

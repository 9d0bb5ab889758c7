#include "core/worker_pool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#if !defined(TK_NO_WORKER_THREADS) && defined(__linux__)
#include <sched.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace workers {
namespace {

#ifndef TK_NO_WORKER_THREADS

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Rounds of Pause a thread spins before it sleeps: a few tens of
// microseconds, about the gap between two jobs of one frame.
constexpr int kSpins = 4000;

// One job at a time. A job is a ticket: its generation, its number of parts
// and the next part to take, in one word, so a worker that wakes late can
// only take a part of the job the ticket names, and only while one is left.
// The job's function stays in place until every part is done, and a part is
// done only after its taker has read the function, so no worker ever reads
// the fields of another job. Nobody waits for a worker that is not there.
class Pool {
 public:
  ~Pool() { Resize(1); }

  int threads() const { return workerCount_ + 1; }

  void Resize(int n) {
    std::lock_guard<std::mutex> job(jobMutex_);
    if (workerCount_ == n - 1) return;
    if (!workers_.empty()) {
      stop_.store(true, std::memory_order_relaxed);
      Wake();
      for (std::thread& t : workers_) t.join();
      workers_.clear();
      stop_.store(false, std::memory_order_relaxed);
    }
    workerCount_ = n - 1;
    workers_.reserve(static_cast<size_t>(workerCount_));
    for (int i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { Work(); });
  }

  void Run(int parts, detail::PartFn fn, void* context) {
    std::unique_lock<std::mutex> job(jobMutex_, std::try_to_lock);
    if (insidePart_ || !job.owns_lock() || workerCount_ == 0 || parts > kMaxParts) {
      for (int i = 0; i < parts; ++i) fn(context, i);
      return;
    }
    fn_ = fn;
    context_ = context;
    pending_.store(parts, std::memory_order_relaxed);
    const uint64_t generation = (ticket_.load(std::memory_order_relaxed) >> 32) + 1;
    ticket_.store(generation << 32 | static_cast<uint64_t>(parts) << 16, std::memory_order_release);
    Wake();
    TakeParts();
    for (int i = 0; i < kSpins && pending_.load(std::memory_order_acquire) != 0; ++i) Pause();
    for (int left = pending_.load(std::memory_order_acquire); left != 0;
         left = pending_.load(std::memory_order_acquire))
      pending_.wait(left, std::memory_order_acquire);
  }

 private:
  static constexpr int kMaxParts = 0xFFFF;

  void Wake() {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
  }

  // Takes parts of the job the ticket names until none is left.
  void TakeParts() {
    insidePart_ = true;
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
      const uint64_t next = ticket & 0xFFFF, parts = (ticket >> 16) & 0xFFFF;
      if (next >= parts) break;
      if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire, std::memory_order_acquire))
        continue;
      fn_(context_, static_cast<int>(next));
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_all();
      ticket = ticket_.load(std::memory_order_acquire);
    }
    insidePart_ = false;
  }

  bool HasPart() const {
    const uint64_t ticket = ticket_.load(std::memory_order_relaxed);
    return (ticket & 0xFFFF) < ((ticket >> 16) & 0xFFFF);
  }

  void Work() {
    for (;;) {
      // The wake count is read before the ticket, so a job published in
      // between ends the sleep at once.
      const uint32_t seen = wake_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_relaxed)) return;
      if (HasPart()) {
        TakeParts();
        continue;
      }
      bool found = false;
      for (int i = 0; i < kSpins && !found; ++i) {
        Pause();
        found = HasPart() || wake_.load(std::memory_order_relaxed) != seen;
      }
      if (!found) wake_.wait(seen, std::memory_order_acquire);
    }
  }

  std::mutex jobMutex_;
  std::vector<std::thread> workers_;
  int workerCount_ = 0;
  std::atomic<uint64_t> ticket_{0};  // generation << 32 | parts << 16 | next part
  std::atomic<uint32_t> wake_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> pending_{0};  // parts not yet done
  detail::PartFn fn_ = nullptr;
  void* context_ = nullptr;
  static thread_local bool insidePart_;
};

thread_local bool Pool::insidePart_ = false;

Pool& ThePool() {
  static Pool pool;
  static const bool sized = [] {
    const int wanted = ThreadCountFromEnvironment();
    pool.Resize(wanted > 0 ? wanted : ProcessorsAvailable());
    return true;
  }();
  (void)sized;
  return pool;
}

#endif  // TK_NO_WORKER_THREADS

}  // namespace

int ThreadCountFromEnvironment() {
  const char* text = std::getenv("TK_THREADS");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 1) return 0;
  return static_cast<int>(std::min<long>(n, kMaxThreads));
}

#ifndef TK_NO_WORKER_THREADS

int ProcessorsAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return std::min(n, kMaxThreads);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? std::min(static_cast<int>(n), kMaxThreads) : 1;
}

int ThreadCount() { return ThePool().threads(); }

void SetThreadCount(int n) { ThePool().Resize(std::clamp(n, 1, kMaxThreads)); }

namespace detail {
void Run(int parts, PartFn fn, void* context) { ThePool().Run(parts, fn, context); }
void Relax(int round) {
  if (round < kSpins)
    Pause();
  else
    std::this_thread::yield();
}
}  // namespace detail

#else

int ProcessorsAvailable() { return 1; }
int ThreadCount() { return 1; }
void SetThreadCount(int) {}
namespace detail {
void Run(int parts, PartFn fn, void* context) {
  for (int i = 0; i < parts; ++i) fn(context, i);
}
// Parts run in order here, so no part ever waits for another.
void Relax(int) {}
}  // namespace detail

#endif

}  // namespace workers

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

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Rounds of Pause a thread spins before it sleeps: a few tens of
// microseconds, about the gap between two jobs of one frame.
constexpr int kSpins = 4000;

#ifndef TK_NO_WORKER_THREADS

// One job at a time. The calling thread publishes the job and a new
// generation; every worker takes parts until none is left, then says it has
// left the job, so the job's fields are never rewritten under a worker.
class Pool {
 public:
  ~Pool() { Resize(1); }

  int threads() const { return workerCount_ + 1; }

  void Resize(int n) {
    std::lock_guard<std::mutex> job(jobMutex_);
    if (static_cast<int>(workers_.size()) == n - 1) return;
    if (!workers_.empty()) {
      stop_.store(true, std::memory_order_relaxed);
      Publish();
      for (std::thread& t : workers_) t.join();
      workers_.clear();
      stop_.store(false, std::memory_order_relaxed);
    }
    const int count = n - 1;
    workerCount_ = count;
    // As if every worker had left a job before the first.
    left_.store(count, std::memory_order_relaxed);
    workers_.reserve(static_cast<size_t>(count));
    const uint32_t seen = generation_.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) workers_.emplace_back([this, seen] { Work(seen); });
  }

  void Run(int parts, detail::PartFn fn, void* context) {
    std::unique_lock<std::mutex> job(jobMutex_, std::try_to_lock);
    if (insidePart_ || !job.owns_lock() || workerCount_ == 0) {
      for (int i = 0; i < parts; ++i) fn(context, i);
      return;
    }
    // The workers of the last job have all left it before its fields change.
    WaitUntil(left_, workerCount_);
    left_.store(0, std::memory_order_relaxed);
    fn_ = fn;
    context_ = context;
    parts_ = parts;
    next_.store(0, std::memory_order_relaxed);
    pending_.store(parts, std::memory_order_relaxed);
    Publish();
    TakeParts();
    WaitUntil(pending_, 0);
  }

 private:
  void Publish() {
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
  }

  // Spins a while, then sleeps, until value == wanted.
  static void WaitUntil(std::atomic<int>& value, int wanted) {
    for (int i = 0; i < kSpins; ++i) {
      if (value.load(std::memory_order_acquire) == wanted) return;
      Pause();
    }
    for (int v = value.load(std::memory_order_acquire); v != wanted; v = value.load(std::memory_order_acquire))
      value.wait(v, std::memory_order_acquire);
  }

  void TakeParts() {
    insidePart_ = true;
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < parts_;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      fn_(context_, i);
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_all();
    }
    insidePart_ = false;
  }

  void Work(uint32_t seen) {
    for (;;) {
      uint32_t now = generation_.load(std::memory_order_acquire);
      for (int i = 0; i < kSpins && now == seen; ++i) {
        Pause();
        now = generation_.load(std::memory_order_acquire);
      }
      while (now == seen) {
        generation_.wait(seen, std::memory_order_acquire);
        now = generation_.load(std::memory_order_acquire);
      }
      seen = now;
      if (stop_.load(std::memory_order_relaxed)) return;
      TakeParts();
      if (left_.fetch_add(1, std::memory_order_acq_rel) + 1 == workerCount_) left_.notify_all();
    }
  }

  std::mutex jobMutex_;
  std::vector<std::thread> workers_;
  std::atomic<uint32_t> generation_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> next_{0};
  std::atomic<int> pending_{0};
  std::atomic<int> left_{0};
  detail::PartFn fn_ = nullptr;
  void* context_ = nullptr;
  int parts_ = 0;
  int workerCount_ = 0;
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
}  // namespace detail

#else

int ProcessorsAvailable() { return 1; }
int ThreadCount() { return 1; }
void SetThreadCount(int) {}
namespace detail {
void Run(int parts, PartFn fn, void* context) {
  for (int i = 0; i < parts; ++i) fn(context, i);
}
}  // namespace detail

#endif

}  // namespace workers

// Pieces of work on a few threads. See parallel_pieces.h.
//
// The workers take the next piece number from one counter; a piece done is marked in
// its own flag and the calling thread woken. The calling thread counts the done pieces
// from the first under the lock, then calls look_in without it, so a slow look_in (the
// Esc question) never holds a worker up.
#include "platform/parallel_pieces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace kovu {

int parallel_workers() {
  cpu_set_t set;
  int n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 8);
}

int64_t parallel_pieces(const ParallelPieces& work, int64_t count, int workers, int poll_ms) {
  if (count <= 0) return 0;
  if (workers <= 0 || count == 1) {
    for (int64_t i = 0; i < count; ++i) {
      work.run(work.context, i, 0);
      if (!work.look_in(work.context, i + 1)) return i + 1;
    }
    return count;
  }
  workers = static_cast<int>(std::min<int64_t>(workers, count));
  std::atomic<int64_t> next{0};
  std::atomic<bool> stop{false};
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<size_t>(count)]);
  for (int64_t i = 0; i < count; ++i) done[i].store(false, std::memory_order_relaxed);
  std::mutex lock;
  std::condition_variable woken;

  int64_t released = 0;  // pieces look_in is done with (under the lock)
  std::condition_variable room;
  auto worker = [&](int id) {
    for (;;) {
      if (stop.load(std::memory_order_acquire)) return;
      int64_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      if (work.ahead > 0) {
        std::unique_lock<std::mutex> guard(lock);
        room.wait(guard, [&] {
          return i < released + work.ahead || stop.load(std::memory_order_acquire);
        });
        if (stop.load(std::memory_order_acquire)) return;
      }
      work.run(work.context, i, id);
      {
        std::lock_guard<std::mutex> guard(lock);
        done[i].store(true, std::memory_order_release);
      }
      woken.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int id = 0; id < workers; ++id) {
    try {
      threads.emplace_back(worker, id);
    } catch (...) {
      break;  // fewer threads than asked: those there do the work
    }
  }
  int64_t leading = 0;
  if (threads.empty()) {
    // Not even one thread: the pieces are done here.
    for (; leading < count; ++leading) {
      work.run(work.context, leading, 0);
      if (!work.look_in(work.context, leading + 1)) return leading + 1;
    }
    return count;
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock);
      woken.wait_for(guard, std::chrono::milliseconds(poll_ms),
                     [&] { return leading < count && done[leading].load(std::memory_order_acquire); });
      while (leading < count && done[leading].load(std::memory_order_acquire)) ++leading;
    }
    if (!work.look_in(work.context, leading) || leading == count) break;
    if (work.ahead > 0) {
      {
        std::lock_guard<std::mutex> guard(lock);
        released = leading;
      }
      room.notify_all();
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    stop.store(true, std::memory_order_release);
  }
  room.notify_all();
  for (std::thread& t : threads) t.join();
  return leading;
}

}  // namespace kovu

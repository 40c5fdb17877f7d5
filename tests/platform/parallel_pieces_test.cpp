// Pieces of work on a few threads: every piece done once, the calling thread told of
// the pieces done from the first in order, a stop that begins no further piece, the
// bound on pieces under way beyond what the calling thread took, and the calling
// thread alone when no worker is asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/parallel_pieces.h"

namespace kovu {
namespace {

struct Tally {
  std::vector<std::atomic<int>> runs;
  std::vector<int64_t> seen;  // what look_in was told, in turn
  int64_t stop_at = -1;       // look_in says stop once told this many are done
  std::atomic<int64_t> begun{0};
  std::atomic<int64_t> released{0};  // what look_in last returned from
  std::atomic<int64_t> most_ahead{0};
  std::thread::id caller;
  std::atomic<bool> ran_on_caller{false};
  explicit Tally(int64_t count) : runs(static_cast<size_t>(count)) {}
};

ParallelPieces pieces_of(Tally* t, int64_t ahead) {
  ParallelPieces p;
  p.context = t;
  p.ahead = ahead;
  p.run = [](void* c, int64_t index, int) {
    auto* t = static_cast<Tally*>(c);
    int64_t under_way = t->begun.fetch_add(1) + 1 - t->released.load();
    int64_t most = t->most_ahead.load();
    while (under_way > most && !t->most_ahead.compare_exchange_weak(most, under_way)) {
    }
    if (std::this_thread::get_id() == t->caller) t->ran_on_caller = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200 + (index * 37) % 300));
    t->runs[static_cast<size_t>(index)].fetch_add(1);
  };
  p.look_in = [](void* c, int64_t done) {
    auto* t = static_cast<Tally*>(c);
    t->seen.push_back(done);
    if (t->stop_at >= 0 && done >= t->stop_at) return false;
    t->released = done;
    return true;
  };
  return p;
}

TEST(ParallelPiecesTest, EveryPieceOnceAndTheDoneOnesInOrder) {
  for (int workers : {0, 1, 3, 8}) {
    SCOPED_TRACE(workers);
    Tally t(200);
    t.caller = std::this_thread::get_id();
    EXPECT_EQ(parallel_pieces(pieces_of(&t, 0), 200, workers, 5), 200);
    for (auto& r : t.runs) EXPECT_EQ(r.load(), 1);
    ASSERT_FALSE(t.seen.empty());
    EXPECT_EQ(t.seen.back(), 200);
    for (size_t i = 1; i < t.seen.size(); ++i) EXPECT_LE(t.seen[i - 1], t.seen[i]);
    EXPECT_EQ(t.ran_on_caller.load(), workers == 0) << "workers do the pieces, or the caller alone";
  }
}

TEST(ParallelPiecesTest, AStopBeginsNoFurtherPiece) {
  Tally t(1000);
  t.stop_at = 10;
  int64_t done = parallel_pieces(pieces_of(&t, 0), 1000, 4, 5);
  EXPECT_GE(done, 10);
  int64_t ran = 0;
  for (auto& r : t.runs) ran += r.load();
  EXPECT_LT(ran, 1000);
  EXPECT_EQ(ran, t.begun.load()) << "every piece begun was finished before the return";
}

TEST(ParallelPiecesTest, NoMorePiecesUnderWayThanAhead) {
  Tally t(300);
  EXPECT_EQ(parallel_pieces(pieces_of(&t, 3), 300, 6, 5), 300);
  EXPECT_LE(t.most_ahead.load(), 3);
  for (auto& r : t.runs) EXPECT_EQ(r.load(), 1);
}

}  // namespace
}  // namespace kovu

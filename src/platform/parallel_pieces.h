// Work cut into numbered pieces and done on a few threads, for the scans that read a
// table in blocks (search, sum): the pieces are handed out in order, each is done by
// one thread, and the calling thread meanwhile only waits and looks in: every few
// milliseconds, and whenever a piece is done, it is told how many pieces from the
// first are done, so that it takes their results in order, shows its progress and
// answers Esc; when it says stop, no further piece is begun and the call returns once
// the pieces under way are done.
//
// A piece's work runs on a worker thread: it must touch nothing but its own piece's
// result and its worker's buffers (file_read_at_quietly, not file_read_at, which notes
// failures for the whole program).
#pragma once

#include <cstdint>

namespace kovu {

struct ParallelPieces {
  void* context = nullptr;
  // Does piece `index` (0 .. count - 1) with the buffers of worker `worker`.
  void (*run)(void* context, int64_t index, int worker) = nullptr;
  // On the calling thread: `done` pieces from the first are done. False stops the work.
  bool (*look_in)(void* context, int64_t done) = nullptr;
  // When above 0, piece i is begun only once look_in has returned after seeing piece
  // i - ahead done, so that `ahead` buffers, used round, hold every piece under way.
  int64_t ahead = 0;
};

// The number of worker threads a scan may use: the processors the program may run on,
// at most 8; 1 where threads cannot be had.
int parallel_workers();

// Runs the pieces on `workers` threads (0: on the calling thread, look_in after each
// piece) and returns how many from the first were done when it ended: `count`, or
// fewer when look_in said stop. look_in is called at least every `poll_ms`.
int64_t parallel_pieces(const ParallelPieces& work, int64_t count, int workers, int poll_ms);

}  // namespace kovu

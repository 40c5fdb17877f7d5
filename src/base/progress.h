// What a long record loop (pack, range removal) shows its caller and asks it, without
// knowing of windows or keys: the interface kit supplies the bar and the question.
//
// `show` is called with done = 0 before the first step when there is anything to do,
// then after each step; `total` is never 0, `done` never decreases and never passes
// `total`. The kit
// draws its bar cells as done × width / total. `stop_requested` is called between
// steps; it reads a waiting key, and on Esc asks whether to stop: true means the user
// chose to stop, anything else (Resume, another key, no key) means go on.
#pragma once

#include <cstdint>

namespace kovu {

struct Progress {
  void* context = nullptr;
  void (*show)(void* context, int64_t done, int64_t total) = nullptr;
  bool (*stop_requested)(void* context) = nullptr;
};

// Both take a null progress, or one with either callback missing: nothing is shown and
// the user is never asked.
void progress_show(const Progress* progress, int64_t done, int64_t total);
bool progress_stop_requested(const Progress* progress);

// One part of a longer job shown on one bar: what the part shows as `done` of its own
// total lands in [from, from + size) of the whole's `total`; Esc is asked of the whole.
// The part points at itself, so it stays where it was made.
struct ProgressPart {
  ProgressPart(const Progress* whole, int64_t from, int64_t size, int64_t total);
  ProgressPart(const ProgressPart&) = delete;
  ProgressPart& operator=(const ProgressPart&) = delete;
  const Progress* whole;
  int64_t from, size, total;
  Progress progress;  // what the part is handed; null callbacks when the whole is null
};

}  // namespace kovu

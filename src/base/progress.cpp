// The calls through a caller's progress callbacks. See progress.h.
#include "base/progress.h"

namespace kovu {

void progress_show(const Progress* progress, int64_t done, int64_t total) {
  if (progress && progress->show) progress->show(progress->context, done, total);
}

bool progress_stop_requested(const Progress* progress) {
  return progress && progress->stop_requested && progress->stop_requested(progress->context);
}

ProgressPart::ProgressPart(const Progress* whole, int64_t from, int64_t size, int64_t total)
    : whole(whole), from(from), size(size), total(total > 0 ? total : 1) {
  if (!whole) return;
  progress.context = this;
  progress.show = [](void* context, int64_t done, int64_t part_total) {
    auto* part = static_cast<ProgressPart*>(context);
    if (part_total <= 0) part_total = 1;
    if (done > part_total) done = part_total;
    progress_show(part->whole,
                  part->from + static_cast<int64_t>(static_cast<__int128>(done) * part->size / part_total),
                  part->total);
  };
  progress.stop_requested = [](void* context) {
    return progress_stop_requested(static_cast<ProgressPart*>(context)->whole);
  };
}

}  // namespace kovu

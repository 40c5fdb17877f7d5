// The calls through a caller's progress callbacks. See progress.h.
#include "base/progress.h"

namespace kovu {

void progress_show(const Progress* progress, int64_t done, int64_t total) {
  if (progress && progress->show) progress->show(progress->context, done, total);
}

bool progress_stop_requested(const Progress* progress) {
  return progress && progress->stop_requested && progress->stop_requested(progress->context);
}

}  // namespace kovu

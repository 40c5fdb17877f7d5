// Injected file faults. See file_faults.h.
#include "platform/file_faults.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

namespace kovu {

namespace {

FileFault fault;
std::atomic<int64_t> calls{0};
bool struck = false;

// Whether the change makes the file at fd longer than it is.
bool grows(int fd, int64_t length_after) {
  if (fd < 0 || length_after < 0) return false;
  struct stat st;
  return ::fstat(fd, &st) == 0 && length_after > static_cast<int64_t>(st.st_size);
}

}  // namespace

void file_fault_set(const FileFault& f) {
  fault = f;
  calls = 0;
  struck = false;
}

int64_t file_fault_calls() { return calls; }

bool file_fault_struck() { return struck; }

FileFaultStrike file_fault_count_change(int fd, int64_t length_after) {
  int64_t n = ++calls;
  FileFaultStrike strike;
  if (fault.first <= 0 || n < fault.first) return strike;
  if (fault.count > 0 && n >= fault.first + fault.count) return strike;
  if (fault.growth_only && !grows(fd, length_after)) return strike;
  struck = true;
  strike.fail = true;
  strike.torn = fault.torn;
  strike.kill = fault.kill;
  strike.error_number = fault.error_number != 0 ? fault.error_number
                        : fault.growth_only    ? ENOSPC
                                               : EIO;
  return strike;
}

FileFaultStrike file_fault_count_delete() {
  if (!fault.deletes) return FileFaultStrike{};
  return file_fault_count_change(-1, -1);
}

}  // namespace kovu

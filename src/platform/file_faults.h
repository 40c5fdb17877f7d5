// Faults injected into the file layer, so that tests can make any change to a file
// fail, or the process die, at a chosen moment: the failure paths of every operation
// are then run for real, on real files, in any environment the tests run in. Built
// into every build; nothing is armed unless a test arms it, the program itself never
// does.
//
// A change is one call of file_write_at, file_truncate, file_sync or file_rename, and
// of file_delete too when `deletes` is set (work that removes files: the NTX rebuild's
// work files, the update markers). Changes are counted from the moment a fault is set,
// the first being 1. From change `first` on, `count` changes (0: every one) fail with
// `error_number` (EIO when 0, ENOSPC for a full disk) and do nothing:
// - torn: a failing write first moves the first half of its bytes;
// - kill: the process kills itself with SIGKILL there instead (after the torn half);
// - growth_only: a full disk: only the changes that would make their file longer (a
//   write past the end, a truncation upward) fail; writes inside a file's length,
//   truncations downward, syncs, renames and deletions still succeed.
// Fail once at n: {.first = n}; from n on: {.first = n, .count = 0}; a disk that is
// full from change n on: {.first = n, .count = 0, .error_number = ENOSPC,
// .growth_only = true}; die at n: {.first = n, .kill = true}. FileFault{} disarms.
#pragma once

#include <cstdint>

namespace kovu {

struct FileFault {
  int64_t first = 0;
  int64_t count = 1;
  int error_number = 0;
  bool torn = false;
  bool kill = false;
  bool growth_only = false;
  bool deletes = false;
};

// Arms the fault and starts counting changes again.
void file_fault_set(const FileFault& fault);
// Changes made since the fault was last set.
int64_t file_fault_calls();
// True once the fault set last has struck.
bool file_fault_struck();

// The file layer's side. Counts one change to the file open on `fd` (-1 for a change
// not made through a descriptor) after which the file is at least `length_after` bytes
// long (-1 for a change that makes no file longer), and says what the fault does to it.
// A deletion is counted through file_fault_count_delete.
struct FileFaultStrike {
  bool fail = false;
  bool torn = false;
  bool kill = false;
  int error_number = 0;
};
FileFaultStrike file_fault_count_change(int fd, int64_t length_after);
FileFaultStrike file_fault_count_delete();

}  // namespace kovu

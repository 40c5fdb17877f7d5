// Corrects one value of a table's header, for tests that kill it part-way:
//
//   header_fix_helper <table> <kind>     kind 1 the record count, 2 the record length
//
// Writes one byte "R" to standard output just before the correction, then exits 0 when
// it was made, 1 when it failed or the table did not open, 2 on bad arguments. With
// KOVU_KILL_AT_WRITE=n in the environment the process kills itself at the n-th
// write-like file call of the correction (half of that write made first when the value
// ends in "t").
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "engine/table.h"
#include "engine/table_header.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int area = kovu::table_open(argv[1]);
  if (area < 0) return 1;
  ssize_t ignored = write(1, "R", 1);
  (void)ignored;
  if (const char* at = std::getenv("KOVU_KILL_AT_WRITE")) {
    kovu::FileFault fault;
    fault.first = std::atoll(at);
    fault.kill = true;
    fault.torn = at[0] && at[std::strlen(at) - 1] == 't';
    kovu::file_fault_set(fault);
  }
  int rc = kovu::table_fix_header(area, std::atoi(argv[2]));
  kovu::table_close(area);
  return rc == 0 ? 0 : 1;
}

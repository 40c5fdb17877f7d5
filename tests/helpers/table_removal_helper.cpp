// Packs a table, removes a range of its records, or only opens it (which finishes any
// removal a dead process left), for tests that kill it part-way.
//
//   table_removal_helper pack  <table> <block bytes>
//   table_removal_helper range <table> <block bytes> <first> <last>
//   table_removal_helper open  <table> <block bytes>
//   table_removal_helper insert <table> <block bytes> <n>   (inserts insert_record_for)
//   table_removal_helper truncate <table> <block bytes> <count>
//
// Writes one byte "R" to standard output just before the work that may be killed
// begins, then exits 0 when the work succeeded, 1 when it failed, 2 on bad arguments.
// With KOVU_KILL_AT_WRITE=n in the environment the process kills itself at the n-th
// write-like file call of that work (half of that write made first when the value
// ends in "t").
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_pack.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"

namespace {
void ready() {
  ssize_t ignored = write(1, "R", 1);
  (void)ignored;
  if (const char* at = std::getenv("KOVU_KILL_AT_WRITE")) {
    kovu::FileFault fault;
    fault.first = std::atoll(at);
    fault.kill = true;
    fault.torn = at[0] && at[std::strlen(at) - 1] == 't';
    kovu::file_fault_set(fault);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string mode = argv[1];
  kovu::engine_set_removal_block_bytes(std::atoll(argv[3]));
  if (mode == "open") ready();
  int area = kovu::table_open(argv[2]);
  if (area < 0) return 1;
  int rc = 0;
  if (mode == "pack") {
    ready();
    rc = kovu::table_pack(area, nullptr);
  } else if (mode == "range") {
    if (argc < 6) return 2;
    ready();
    rc = kovu::table_remove_range(area, std::atoi(argv[4]), std::atoi(argv[5]), nullptr);
  } else if (mode == "insert") {
    if (argc < 5) return 2;
    // A live record of blanks and 'I's, recognisable wherever it lands.
    kovu::WorkArea* wa = kovu::table_area(area);
    std::string record(wa->record_length, 'I');
    record[0] = ' ';
    ready();
    rc = kovu::table_insert_record(area, std::atoi(argv[4]),
                                   reinterpret_cast<const unsigned char*>(record.data()), nullptr);
  } else if (mode == "truncate") {
    if (argc < 5) return 2;
    ready();
    rc = kovu::table_truncate(area, std::atoi(argv[4]));
  } else if (mode != "open") {
    return 2;
  }
  if (kovu::table_close(area) != 0) rc = -1;
  return rc == 0 ? 0 : 1;
}

// A program that opens a table with its structural CDX as the main program does and
// rewrites one record so that its key moves in every tag, for the tests that kill it
// (or fail its writes) at each change it makes to a file (platform/file_faults.h).
//
//   structural_cdx_writer <fault> <n> <table> <recno> <salt>
//   structural_cdx_writer <fault> <n> <table> pack
//     fault: kill | eio | full | none; n: the change it strikes at (from 1)
//
// The record gets CUSTOMER "moved customer <salt>", AMOUNT -<salt>.25, ODATE
// 2024-02-29, PAID false and CODE "Z<salt>". Prints "result <code> changes <n>" and
// exits 0 when the write ran to its end (whatever its result), 2 on bad arguments, 3
// when the table or its index cannot be opened.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "engine/table_pack.h"
#include "platform/file_faults.h"

using namespace kovu;

namespace {

void set(int area, const char* name, const std::string& value) {
  WorkArea* wa = table_area(area);
  for (int i = 0; i < wa->field_count; ++i) {
    const FieldDesc& f = wa->fields[i];
    if (std::strcmp(f.name, name) != 0) continue;
    std::memset(wa->record + f.offset, ' ', f.length);
    size_t n = std::min<size_t>(value.size(), f.length);
    std::memcpy(wa->record + f.offset + (f.type == 'N' ? f.length - n : 0), value.data(), n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string fault = argv[1];
  long long at = std::atoll(argv[2]);
  const bool pack = std::strcmp(argv[4], "pack") == 0;
  if (!pack && argc < 6) return 2;
  int32_t recno = pack ? 0 : std::atoi(argv[4]);
  std::string salt = pack ? "" : argv[5];
  int area = table_open(argv[3]);
  if (area < 0) return 3;
  std::string message;
  if (structural_cdx_open(area, &message) != kStructuralOpened) return 3;
  if (!pack && table_go(area, recno) != kMoved) return 3;
  set(area, "CUSTOMER", "moved customer " + salt);
  set(area, "AMOUNT", "-" + salt + ".25");
  set(area, "ODATE", "20240229");
  set(area, "PAID", "F");
  set(area, "CODE", "Z" + salt);
  if (fault == "kill") file_fault_set({.first = at, .kill = true, .deletes = true});
  else if (fault == "eio") file_fault_set({.first = at, .error_number = EIO, .deletes = true});
  else if (fault == "full")
    file_fault_set({.first = at, .count = 0, .error_number = ENOSPC, .growth_only = true,
                    .deletes = true});
  else if (fault == "none") file_fault_set(FileFault{});
  else return 2;
  int result = pack ? table_pack(area, nullptr) : table_write_record(area, recno);
  table_unlock(area, -1);
  long long changes = file_fault_calls();
  file_fault_set(FileFault{});
  std::printf("result %d changes %lld\n", result, changes);
  std::fflush(stdout);
  engine_shutdown();
  return 0;
}

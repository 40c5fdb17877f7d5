// A program that changes an indexed table once and may be made to die, or to meet a
// write error, at a chosen change to a file (platform/file_faults.h), for the tests that
// prove what a fault at any moment leaves behind.
//
//   ntx_fault_helper <fault> <n> <table> <index> <operation> [arguments]
//     fault: kill | full | eio | none; n: the change it strikes at (from 1)
//     operations:
//       append <name> [count]      appends count records (1) named <name>, <name>1, ...
//       edit <recno> <name>        renames record recno
//       edits <count>              walks the whole index first (every page cached), then
//                                  renames `count` records spread over the table to
//                                  names spread over the tree (edited_name)
//       flag <recno>               turns record recno's delete flag over
//       reindex                    rebuilds the index (with a small sort budget, so
//                                  the sorted runs spill to their work file)
//       create <expression>        creates the index anew from the expression
//
// The table's first field is the name. Prints "result <code> changes <n> done <d>" (d:
// the appends that were stored before the last result) and exits 0
// when the operation ran to its end (whatever its result), 2 on bad arguments, 3 when
// the table or index cannot be opened.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/file_faults.h"

using namespace kovu;

namespace {

// The record the i-th of the edits renames, and its new name (between the names the
// tests give their records, so that the key moves to another leaf).
int32_t edited_recno(int i, int32_t records) { return 1 + (i * 397) % records; }
std::string edited_name(int i) { return "N" + std::to_string(100000 + (i * 30011) % 99991) + "E"; }

int set_name(int area, const std::string& name) {
  WorkArea* wa = table_area(area);
  const FieldDesc& f = wa->fields[0];
  std::memset(wa->record + f.offset, ' ', f.length);
  std::memcpy(wa->record + f.offset, name.data(), std::min<size_t>(name.size(), f.length));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  std::string fault = argv[1];
  long long at = std::atoll(argv[2]);
  std::string table = argv[3], index = argv[4], operation = argv[5];
  int area = table_open(table);
  if (area < 0) return 3;
  int handle = -1;
  if (operation != "create") {
    handle = ntx_open(index);
    if (handle < 0) return 3;
  }
  if (fault == "kill") file_fault_set({.first = at, .kill = true, .deletes = true});
  else if (fault == "full")
    file_fault_set({.first = at, .count = 0, .error_number = ENOSPC, .growth_only = true,
                    .deletes = true});
  else if (fault == "eio") file_fault_set({.first = at, .error_number = EIO, .deletes = true});
  else if (fault != "none") return 2;

  int result = 0, done = 0;
  if (operation == "append" && argc >= 7) {
    int count = argc >= 8 ? std::atoi(argv[7]) : 1;
    for (int i = 0; i < count && result >= 0; ++i) {
      WorkArea* wa = table_area(area);
      std::memset(wa->record, ' ', wa->record_length);
      set_name(area, count == 1 ? std::string(argv[6]) : argv[6] + std::to_string(i));
      result = table_write_record(area, 0);
      if (result >= 0) ++done;
    }
  } else if (operation == "edit" && argc >= 8) {
    int32_t recno = std::atoi(argv[6]);
    if (table_go(area, recno) != 0) return 3;
    set_name(area, argv[7]);
    result = table_write_record(area, recno);
  } else if (operation == "edits" && argc >= 7) {
    int count = std::atoi(argv[6]);
    // The walk reads every page into the cache (reads are no changes): the edits then
    // change cached pages only, each record's pages written together at its end.
    if (ntx_top(handle) == kMoved)
      while (ntx_skip(handle, 1) == 1) {
      }
    ntx_flush(handle);
    int32_t records = table_record_count(area);
    for (int i = 0; i < count && result >= 0; ++i) {
      int32_t recno = edited_recno(i, records);
      if (table_go(area, recno) != 0) return 3;
      set_name(area, edited_name(i));
      result = table_write_record(area, recno);
      if (result >= 0) ++done;
    }
  } else if (operation == "flag" && argc >= 7) {
    int32_t recno = std::atoi(argv[6]);
    if (table_go(area, recno) != 0) return 3;
    WorkArea* wa = table_area(area);
    wa->record[0] = wa->record[0] == '*' ? ' ' : '*';
    result = table_write_record(area, recno);
  } else if (operation == "reindex") {
    ntx_set_sort_budget(4096);
    result = ntx_reindex(handle);
  } else if (operation == "create" && argc >= 7) {
    ntx_set_sort_budget(4096);
    result = ntx_create(index, argv[6], false, false) >= 0 ? 0 : -1;
  } else {
    return 2;
  }
  table_unlock(area, -1);
  long long changes = file_fault_calls();
  file_fault_set(FileFault{});
  std::printf("result %d changes %lld done %d\n", result, changes, done);
  std::fflush(stdout);
  engine_shutdown();
  return 0;
}

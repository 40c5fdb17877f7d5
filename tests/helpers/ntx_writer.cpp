// A second program on an indexed table, for the two-process index tests: opens the
// table and its index, appends `count` records named W<prefix><n> and renames record
// `edit` (when not 0) to EDITED, each write a separate locked update. Exit code 0 when
// every write succeeded.
//   ntx_writer <table> <index> <count> <edit> <prefix>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ntx.h"
#include "engine/table.h"

using namespace kovu;

namespace {

int put_name(int area, const std::string& name, int32_t recno) {
  WorkArea* wa = table_area(area);
  if (recno > 0 && table_go(area, recno) != 0) return -1;
  wa = table_area(area);
  std::memset(wa->record + wa->fields[0].offset, ' ', wa->fields[0].length);
  std::memcpy(wa->record + wa->fields[0].offset, name.data(),
              std::min<size_t>(name.size(), wa->fields[0].length));
  int rc = table_write_record(area, recno);
  table_unlock(area, -1);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  int area = table_open(argv[1]);
  if (area < 0) return 3;
  if (ntx_open(argv[2]) < 0) return 4;
  int count = std::atoi(argv[3]);
  int32_t edit = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i)
    if (put_name(area, "W" + std::string(argv[5]) + std::to_string(1000 + i), 0) != 0) return 5;
  if (edit > 0 && put_name(area, "EDITED", edit) != 0) return 6;
  engine_shutdown();
  return 0;
}

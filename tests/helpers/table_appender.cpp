// Test helper: opens a table of two character fields (KEY C10, COPY C10), prints
// "ready", waits until its standard input closes, then appends `count` records whose
// KEY is "P<id>R<n>" and whose COPY repeats it, and prints "appended <failures>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "engine/table.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s table id count\n", argv[0]);
    return 2;
  }
  int area = kovu::table_open(argv[1]);
  if (area < 0) return 1;
  kovu::WorkArea* wa = kovu::table_area(area);
  if (wa->record_length != 21) return 1;
  int id = std::atoi(argv[2]), count = std::atoi(argv[3]);
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  int failures = 0;
  for (int n = 1; n <= count; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "P%02dR%05d", id, n);
    wa = kovu::table_area(area);
    std::memset(wa->record, ' ', wa->record_length);
    std::memcpy(wa->record + 1, key, std::strlen(key));
    std::memcpy(wa->record + 11, key, std::strlen(key));
    if (kovu::table_write_record(area, 0) != 0) ++failures;
  }
  std::printf("appended %d\n", failures);
  std::fflush(stdout);
  return kovu::table_close(area) == 0 && failures == 0 ? 0 : 1;
}

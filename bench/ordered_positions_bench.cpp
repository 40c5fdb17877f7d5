// Positions in index order over 200,000 records: the rows of one screen read near the
// end of the table, with the walk going on from the last place reached, and for
// comparison counted from the first key for every row (the place forgotten each time);
// and the position of one record found from its key, as the main screen finds its
// current record after another program changed the index.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "session/ordered_positions.h"
#include "session/visible_positions.h"

namespace {

using namespace kovu;

constexpr int kRecords = 200000;
constexpr int kRows = 20;

// The table and its index, made once: keys in an order unlike the record order.
int open_indexed() {
  const std::string path = "/tmp/kovu-ordered-positions-bench.dbf";
  const std::string index = "/tmp/kovu-ordered-positions-bench.ntx";
  struct stat st {};
  bool made = stat(path.c_str(), &st) == 0 && stat(index.c_str(), &st) == 0;
  if (!made) {
    FieldSpec fields[1] = {};
    std::snprintf(fields[0].name, sizeof fields[0].name, "K");
    fields[0].type = 'C';
    fields[0].length = 10;
    int area = table_create(path, 1, fields, false);
    if (area < 0) std::abort();
    int header = table_area(area)->header_length;
    table_close(area);
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) std::abort();
    std::fseek(f, header, SEEK_SET);
    for (int r = 0; r < kRecords; ++r)
      std::fprintf(f, " %010d", static_cast<int>((static_cast<int64_t>(r) * 7919) % kRecords));
    std::fputc(0x1A, f);
    std::fclose(f);
  }
  int area = table_open(path);
  if (area < 0) std::abort();
  if (made) {
    if (ntx_open(index) < 0) std::abort();
  } else if (ntx_create(index, "K", false, false) < 0) {
    std::abort();
  }
  table_unlock(area, -1);
  filter_off();
  return area;
}

void BM_ScreenOfRowsNearTheEnd(benchmark::State& state) {
  const bool remembered = state.range(0) != 0;
  int area = open_indexed();
  int32_t top = kRecords - 2 * kRows;
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row) {
      if (!remembered) ordered_positions_forget();
      if (go_to_position(area, top + row) != 0) std::abort();
    }
    top = top == kRecords - 2 * kRows ? kRecords - kRows : kRecords - 2 * kRows;
  }
  state.SetLabel(remembered ? "walk on from the last place" : "from the first key each row");
  ntx_close_all(area);
  table_close(area);
}
BENCHMARK(BM_ScreenOfRowsNearTheEnd)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_PositionOfRecordNearTheEnd(benchmark::State& state) {
  int area = open_indexed();
  if (go_to_position(area, kRecords - 5) != 0) std::abort();
  const int32_t recno = table_recno(area);
  for (auto _ : state) {
    if (position_of_record(area, recno) != kRecords - 5) std::abort();
  }
  ntx_close_all(area);
  table_close(area);
}
BENCHMARK(BM_PositionOfRecordNearTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

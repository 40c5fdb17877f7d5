// Positions in index order.
//
// Over 200,000 records: the rows of one screen read near the end of the table, with the
// walk going on from the last place reached, and for comparison with that place
// forgotten for every row (each row then walked to from the last entry); and the
// position of one record found from its key, as the main screen finds its current
// record after another program changed the index.
//
// On the main screen over 1,000,000 records (5,000,000 as well with
// KOVU_BENCH_5M=1 in the environment): Ctrl-PgDn followed by Ctrl-PgUp, in record
// order, with an NTX index in charge and with a CDX tag in charge; the time of one pair
// is the loop's time with the keys less its time without them. The run ends with the
// ratio of each index to record order: the aim is 2 or less.
//
// And one Del key press on the main screen over 1,000,000 records with a CDX tag FOR
// .NOT. DELETED() in charge: the record leaves the tag and the screen shows the tag's
// entries, so the press costs the key update and whatever the entry count takes after
// this program's own change.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "engine/cdx.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/ordered_positions.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace {

using namespace kovu;

constexpr int kRecords = 200000;
constexpr int kRows = 20;

enum Kind { kNoIndex = 0, kNtx = 1, kCdx = 2, kCdxForNotDeleted = 3 };
const char* const kKindNames[] = {"record order", "NTX", "CDX tag", "CDX tag FOR .NOT. DELETED()"};

// A table of `records` records whose key field K runs in an order unlike the record
// order (r * 7919 modulo the count, 7919 being prime), made once.
std::string keyed_table(int records) {
  const std::string path = "/tmp/kovu-ordered-positions-bench-" + std::to_string(records) + ".dbf";
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return path;
  FieldSpec fields[2] = {};
  std::snprintf(fields[0].name, sizeof fields[0].name, "K");
  fields[0].type = 'C';
  fields[0].length = 10;
  std::snprintf(fields[1].name, sizeof fields[1].name, "NAME");
  fields[1].type = 'C';
  fields[1].length = 20;
  int area = table_create(path, 2, fields, false);
  if (area < 0) std::abort();
  int header = table_area(area)->header_length;
  table_close(area);
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) std::abort();
  std::fseek(f, header, SEEK_SET);
  for (int r = 0; r < records; ++r)
    std::fprintf(f, " %010d%-20s", static_cast<int>((static_cast<int64_t>(r) * 7919) % records),
                 "some name");
  std::fputc(0x1A, f);
  std::fclose(f);
  return path;
}

// Opens the table's NTX on K (built the first time) in the selected area.
void open_ntx(const std::string& table) {
  const std::string index = table.substr(0, table.size() - 4) + ".ntx";
  struct stat st {};
  if (stat(index.c_str(), &st) == 0) {
    int handle = ntx_open(index);
    if (handle < 0) std::abort();
    ntx_select(handle);
  } else if (ntx_create(index, "K", false, false) < 0) {
    std::abort();
  }
}

// Opens the table's CDX with its tag on K (built the first time) and puts the tag in
// charge.
void open_cdx(const std::string& table) {
  const std::string index = table.substr(0, table.size() - 4) + ".cdx";
  struct stat st {};
  int file = stat(index.c_str(), &st) == 0
                 ? cdx_open(index)
                 : cdx_create(index, {{"K", "K", "", false, false}}, true);
  if (file < 0) std::abort();
  order_select(order_of_cdx_tag(cdx_tag(file, 0)));
}

// Opens a CDX beside the table with one tag on K FOR .NOT. DELETED() (built the first
// time) and puts the tag in charge.
void open_cdx_for_not_deleted(const std::string& table) {
  const std::string index = table.substr(0, table.size() - 4) + "-live.cdx";
  struct stat st {};
  int file = stat(index.c_str(), &st) == 0
                 ? cdx_open(index)
                 : cdx_create(index, {{"LIVE", "K", ".NOT. DELETED()", false, false}}, true);
  if (file < 0) std::abort();
  order_select(order_of_cdx_tag(cdx_tag(file, 0)));
}

int open_indexed() {
  const std::string path = keyed_table(kRecords);
  int area = table_open(path);
  if (area < 0) std::abort();
  open_ntx(path);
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
  state.SetLabel(remembered ? "walk on from the last place" : "the place forgotten each row");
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

// Go to the middle position of 1,000,000 records with nothing remembered near it: the
// index holds no counts of entries under its pages, so the walk goes from the nearer
// end, page by page (the figure a position far from both ends and from the rows shown
// costs).
void BM_GoToTheMiddleOfAMillion(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::string path = keyed_table(1000000);
  int area = table_open(path);
  if (area < 0) std::abort();
  if (kind == kNtx) open_ntx(path);
  else open_cdx(path);
  table_unlock(area, -1);
  filter_off();
  for (auto _ : state) {
    ordered_positions_forget();
    if (go_to_position(area, 500000) != kMoved) std::abort();
  }
  state.SetLabel(kKindNames[kind]);
  ntx_close_all(area);
  cdx_close_all(area);
  table_close(area);
}

BENCHMARK(BM_GoToTheMiddleOfAMillion)->Arg(kNtx)->Arg(kCdx)->Unit(benchmark::kMillisecond);

// The main screen.


std::vector<uint16_t> script;
size_t script_at = 0;
void feed() {
  while (script_at < script.size()) headless_push_key(script[script_at++]);
}

// Seconds for the main loop over the table with the index of `kind` in charge, given
// `pairs` pairs of `first` and `second` and then F10.
double loop_seconds(const std::string& path, Kind kind, int pairs, uint16_t first = kKeyCtrlPgDn,
                    uint16_t second = kKeyCtrlPgUp) {
  script.clear();
  for (int i = 0; i < pairs; ++i) {
    script.push_back(first);
    script.push_back(second);
  }
  script.push_back(kKeyF10);
  script_at = 0;
  current_area = static_cast<int16_t>(table_open(path));
  if (current_area < 0) std::abort();
  table_path = path;
  if (kind == kNtx) open_ntx(path);
  if (kind == kCdx) open_cdx(path);
  if (kind == kCdxForNotDeleted) open_cdx_for_not_deleted(path);
  table_unlock(current_area, -1);
  ordered_positions_forget();
  filter_off();
  headless_set_idle_hook(feed);
  auto start = std::chrono::steady_clock::now();
  main_loop(0, 0, 24, 79, kDoubleFrame, table_path);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  headless_set_idle_hook(nullptr);
  ntx_close_all(current_area);
  cdx_close_all(current_area);
  table_close(current_area);
  current_area = -1;
  return seconds;
}

// Milliseconds per pair, by records and kind, for the ratios at the end.
std::map<int, std::map<int, double>> pair_ms;

void BM_CtrlPgDnAndBackOnTheMainScreen(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const Kind kind = static_cast<Kind>(state.range(1));
  const std::string path = keyed_table(records);
  display_open_headless(25, 80);
  kit_init(5, 4);
  screen_facts_update();
  record_view = 0;
  date_display_format = "MMM/DD/YY";
  constexpr int kPairs = 10;
  loop_seconds(path, kind, 1);  // the index built, the file in the page cache
  double best = 1e9;
  for (auto _ : state) {
    double with_keys = loop_seconds(path, kind, kPairs);
    double without = loop_seconds(path, kind, 0);
    double pair = (with_keys - without) / kPairs;
    if (pair < 0) pair = 0;
    state.SetIterationTime(pair);
    if (pair < best) best = pair;
  }
  pair_ms[records][kind] = best * 1000;
  state.SetLabel(kKindNames[kind]);
  state.counters["ms_per_pair"] = best * 1000;
}

void main_screen_arguments(benchmark::internal::Benchmark* b) {
  std::vector<int> sizes = {1000000};
  const char* big = std::getenv("KOVU_BENCH_5M");
  if (big && *big && *big != '0') sizes.push_back(5000000);
  for (int records : sizes)
    for (int kind : {kNoIndex, kNtx, kCdx}) b->Args({records, kind});
}
BENCHMARK(BM_CtrlPgDnAndBackOnTheMainScreen)
    ->Apply(main_screen_arguments)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One Del press on the first row: the marked record leaves the tag and the next one
// comes up under the cursor for the next press. The loop's time with 2 x kPairs
// presses less its time without them.
void BM_DelKeyPressWithForNotDeletedTag(benchmark::State& state) {
  // The presses mark records as they come (the view moves on when one leaves the tag):
  // they work on a fresh copy of the table, its tag built anew.
  const std::string path = "/tmp/kovu-del-press-bench.dbf";
  std::filesystem::copy_file(keyed_table(1000000), path,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove("/tmp/kovu-del-press-bench-live.cdx");
  display_open_headless(25, 80);
  kit_init(5, 4);
  screen_facts_update();
  record_view = 0;
  date_display_format = "MMM/DD/YY";
  constexpr int kPairs = 50;
  loop_seconds(path, kCdxForNotDeleted, 1, kKeyDel, kKeyDel);  // the tag built, all cached
  double best = 1e9;
  for (auto _ : state) {
    double with_keys = loop_seconds(path, kCdxForNotDeleted, kPairs, kKeyDel, kKeyDel);
    double without = loop_seconds(path, kCdxForNotDeleted, 0);
    double press = (with_keys - without) / (2 * kPairs);
    if (press < 0) press = 0;
    state.SetIterationTime(press);
    if (press < best) best = press;
  }
  state.SetLabel("1000000 records, CDX tag FOR .NOT. DELETED()");
  state.counters["ms_per_press"] = best * 1000;
}
BENCHMARK(BM_DelKeyPressWithForNotDeletedTag)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [records, kinds] : pair_ms) {
    auto plain = kinds.find(kNoIndex);
    if (plain == kinds.end()) continue;
    for (int kind : {kNtx, kCdx}) {
      auto it = kinds.find(kind);
      if (it == kinds.end()) continue;
      std::printf("%d records: Ctrl-PgDn and Ctrl-PgUp with the %s in charge %.3f ms, in record "
                  "order %.3f ms: %.2f x (aim: 2 x or less)\n",
                  records, kKindNames[kind], it->second, plain->second,
                  plain->second > 0 ? it->second / plain->second : 0.0);
    }
  }
  return 0;
}

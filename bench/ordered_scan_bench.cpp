// Search (the command's scan, as F7 runs it) for a text that is nowhere and for one
// that only the last record in NAME order holds, and a filter build, over the customer table with no index, with an NTX index on NAME in charge of
// the order and with a CDX tag on NAME in charge, all in the same run; prints how many
// times the same scan without an index each takes with one (the target is at most 2).
//
// Also prints each scan's speed in GB/s of table read (the target of a search and a
// filter without an index is 2 GB/s at 5,000,000 records: KOVU_SCAN_RECORDS=5000000).
// KOVU_SCAN_RECORDS sets the table's size (1,000,000 unless given).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/search_command.h"
#include "engine/cdx.h"
#include "engine/expr.h"
#include "engine/index_order.h"
#include "engine/ntx.h"
#include "engine/order_walk.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "engine/text_search.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/customer_table.h"

namespace {

const char kAbsent[] = "NOWHERE TO BE FOUND";
// Record 999,999: last in NAME order at any size up to 9,999,999 records (next to last
// in record order at a million). Its search is set beside the whole table's search
// without an index, which reads as much.
const char kLast[] = "NUMBER 999999 ";
const char kFilter[] = "CITY = 'KAZAN' .AND. AMOUNT > 0";

int records = 1000000;
std::string dir, table_path;
int area = -1, ntx = -1, cdx_order = -1;

enum Kind { kNoIndex = 0, kNtx = 1, kCdx = 2 };
const char* const kKindNames[] = {"no index", "NTX on NAME", "CDX tag on NAME"};
double search_seconds[3], last_seconds[3], filter_seconds[3], walk_seconds[3];
int search_runs[3], last_runs[3], filter_runs[3], walk_runs[3];

void choose(Kind kind) {
  kovu::table_select(area);
  kovu::order_select(kind == kNoIndex ? -1 : kind == kNtx ? ntx : cdx_order);
}

void BM_Search(benchmark::State& state) {
  Kind kind = static_cast<Kind>(state.range(0));
  choose(kind);
  kovu::search_text = kAbsent;
  kovu::search_field = kovu::kSearchAllFields;
  for (auto _ : state) {
    kovu::headless_push_key(kovu::kKeyEnter);  // the "not found" box
    auto start = std::chrono::steady_clock::now();
    int32_t found = kovu::search_scan(9, 15, 1);
    search_seconds[kind] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++search_runs[kind];
    if (found != 0) state.SkipWithError("found what is not there");
  }
  state.SetLabel(kKindNames[kind]);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_SearchFindingTheLast(benchmark::State& state) {
  Kind kind = static_cast<Kind>(state.range(0));
  choose(kind);
  kovu::search_text = kLast;
  kovu::search_field = kovu::kSearchAllFields;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int32_t found = kovu::search_scan(9, 15, 1);
    last_seconds[kind] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++last_runs[kind];
    if (found <= 0) state.SkipWithError("not found");
  }
  state.SetLabel(kKindNames[kind]);
}

void BM_Filter(benchmark::State& state) {
  Kind kind = static_cast<Kind>(state.range(0));
  choose(kind);
  unsigned char* form = nullptr;
  if (kovu::expr_compile(kFilter, &form) < 0) {
    state.SkipWithError("the filter does not compile");
    return;
  }
  std::vector<int32_t> list;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (kovu::filter_build(area, form, &list, nullptr) != kovu::kFilterBuilt)
      state.SkipWithError("the filter failed");
    filter_seconds[kind] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++filter_runs[kind];
  }
  kovu::expr_free(form);
  state.SetLabel(kKindNames[kind]);
  state.counters["passed"] = static_cast<double>(list.size());
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

// The walk of every entry in key order alone, the part of the two scans above that an
// index adds (no record is read).
void BM_WalkEveryEntry(benchmark::State& state) {
  Kind kind = static_cast<Kind>(state.range(0));
  choose(kind);
  int32_t visited = 0;
  kovu::OrderWalk walk;
  walk.context = &visited;
  walk.visit = [](void* context, int32_t, int32_t) {
    ++*static_cast<int32_t*>(context);
    return true;
  };
  for (auto _ : state) {
    visited = 0;
    auto start = std::chrono::steady_clock::now();
    int rc = kovu::order_walk(area, walk, nullptr);
    walk_seconds[kind] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++walk_runs[kind];
    if (rc != kovu::kWalkDone || visited != records) state.SkipWithError("the walk failed");
  }
  state.SetLabel(kKindNames[kind]);
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchFindingTheLast)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Filter)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WalkEveryEntry)->DenseRange(1, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double mean(double total, int runs) { return runs > 0 ? total / runs : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (const char* n = std::getenv("KOVU_SCAN_RECORDS")) records = std::atoi(n);
  char pattern[] = "/tmp/kovu-ordered-scan-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  dir = pattern;
  table_path = dir + "/customers.dbf";
  kovu::bench::make_customer_table(table_path, {records, 10, "TALLINN", "KAZAN"});
  kovu::display_open_headless(25, 80);
  kovu::kit_init(5, 4);
  area = kovu::table_open(table_path);
  kovu::current_area = static_cast<int16_t>(area);
  ntx = kovu::ntx_create(dir + "/name.ntx", "NAME", false, false);
  int file = kovu::cdx_create(dir + "/orders.cdx", {{"NAME", "NAME", "", false, false}}, false);
  if (area < 0 || ntx < 0 || file < 0) return 1;
  cdx_order = kovu::order_of_cdx_tag(kovu::cdx_tag_by_name(file, "NAME"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double bytes = static_cast<double>(records) * kovu::table_area(area)->record_length;
  std::printf("%d records, %.0f MB\n", records, bytes / 1e6);
  for (Kind kind : {kNoIndex, kNtx, kCdx}) {
    if (search_runs[kind] > 0)
      std::printf("search finding nothing, %s: %.2f GB/s\n", kKindNames[kind],
                  bytes / mean(search_seconds[kind], search_runs[kind]) / 1e9);
    if (filter_runs[kind] > 0)
      std::printf("filter, %s: %.2f GB/s\n", kKindNames[kind],
                  bytes / mean(filter_seconds[kind], filter_runs[kind]) / 1e9);
  }
  for (Kind kind : {kNtx, kCdx}) {
    double plain_search = mean(search_seconds[kNoIndex], search_runs[kNoIndex]);
    double plain_filter = mean(filter_seconds[kNoIndex], filter_runs[kNoIndex]);
    if (plain_search > 0 && search_runs[kind] > 0)
      std::printf("search with %s / without = %.2f (target at most 2)\n", kKindNames[kind],
                  mean(search_seconds[kind], search_runs[kind]) / plain_search);
    if (plain_search > 0 && last_runs[kind] > 0)
      std::printf("search finding the last in key order with %s / search of the whole table "
                  "without = %.2f\n",
                  kKindNames[kind], mean(last_seconds[kind], last_runs[kind]) / plain_search);
    if (plain_search > 0 && walk_runs[kind] > 0)
      std::printf("walk of every entry of %s / search of the whole table without = %.2f\n",
                  kKindNames[kind], mean(walk_seconds[kind], walk_runs[kind]) / plain_search);
    if (plain_filter > 0 && filter_runs[kind] > 0)
      std::printf("filter with %s / without = %.2f (target at most 2)\n", kKindNames[kind],
                  mean(filter_seconds[kind], filter_runs[kind]) / plain_filter);
  }
  kovu::table_close(area);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}

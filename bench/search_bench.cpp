// A search that finds nothing in a 1,000,000-record table, against `grep -c` of the
// same string over the same file in the same run, and a filter built over the same
// table; prints how many times a grep each takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/expr.h"
#include "engine/record_filter.h"
#include "engine/table.h"
#include "support/customer_table.h"
#include "engine/text_search.h"
#include "platform/file_io.h"

namespace {

constexpr int kRecords = 1000000;
const char kAbsent[] = "NOWHERE TO BE FOUND";

std::string table_path;
double search_seconds = 0, grep_seconds = 0, filter_seconds = 0;
int search_runs = 0, grep_runs = 0, filter_runs = 0;

void make_table() { kovu::bench::make_customer_table(table_path, {kRecords, 0, "TALLINN", "KAZAN"}); }

void BM_SearchFindingNothing(benchmark::State& state) {
  int area = kovu::table_open(table_path);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int32_t found = kovu::table_find_text(area, 1, kRecords, kAbsent, kovu::kSearchAllFields,
                                          nullptr);
    search_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++search_runs;
    if (found != 0) state.SkipWithError("found what is not there");
  }
  kovu::table_close(area);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FilterBuild(benchmark::State& state) {
  int area = kovu::table_open(table_path);
  unsigned char* form = nullptr;
  if (kovu::expr_compile("CITY = 'KAZAN' .AND. AMOUNT > 0", &form) < 0) {
    state.SkipWithError("the filter does not compile");
    return;
  }
  std::vector<int32_t> list;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    kovu::filter_build(area, form, &list, nullptr);
    filter_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++filter_runs;
  }
  kovu::expr_free(form);
  kovu::table_close(area);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["passed"] = static_cast<double>(list.size());
}

void BM_GrepCount(benchmark::State& state) {
  std::string command = "grep -c '" + std::string(kAbsent) + "' '" + table_path + "' >/dev/null";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) == -1) state.SkipWithError("grep did not run");
    grep_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++grep_runs;
  }
}

BENCHMARK(BM_SearchFindingNothing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/kovu-search-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  table_path = std::string(dir) + "/search.dbf";
  make_table();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (search_runs > 0 && grep_runs > 0) {
    double ratio = (search_seconds / search_runs) / (grep_seconds / grep_runs);
    std::printf("search / grep -c = %.2f (target at most 2)\n", ratio);
  }
  if (filter_runs > 0 && grep_runs > 0)
    std::printf("filter / grep -c = %.2f\n",
                (filter_seconds / filter_runs) / (grep_seconds / grep_runs));
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return 0;
}

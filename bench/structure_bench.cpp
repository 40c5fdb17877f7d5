// Change structure of the customer table (1,000,000 records; KOVU_BENCH_RECORDS=5000000
// in the environment for the large one): one C10 field added at the end, the whole
// rebuild timed (open, copy, sync, swap), against `cp` of the same file in the same run,
// and against `cp` followed by a sync of the copy, since the rebuild must have its new
// table on disk before it takes the old one's name. Prints the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/table.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/customer_table.h"
#include "support/timed_copy.h"

namespace {

int records = 1000000;
std::string work_dir, pristine, work, copy_target;
double change_seconds = 0;
int change_runs = 0;
kovu::bench::CopyTotals cp, cp_sync;

int shell(const std::string& command) { return std::system(command.c_str()); }

// The change as the program makes it, with an observer that counts its calls (the
// program reads the keyboard and moves its bar there).
int change_once(int* reports) {
  int area = kovu::table_open(work);
  int n = kovu::field_table_fill(area);
  kovu::field_table_set(n + 1, "EXTRA", 'C', 10, 0);
  kovu::field_origin[n + 1] = {kovu::kNewField, 0};
  kovu::RebuildObserver observer;
  observer.context = reports;
  observer.records_copied = [](void* context, int32_t, int32_t) {
    ++*static_cast<int*>(context);
    return 0;
  };
  int rc = kovu::rebuild_table(area, n + 1, observer);
  kovu::engine_shutdown();
  return rc;
}

int reports_per_change = 0;

void BM_ChangeStructureAddC10(benchmark::State& state) {
  // One change untimed first: on a fresh virtual machine memory touched for the first
  // time costs several times a copy, and the change needs room for a third file.
  shell("cp '" + pristine + "' '" + work + "'");
  change_once(&reports_per_change);
  for (auto _ : state) {
    state.PauseTiming();
    shell("cp '" + pristine + "' '" + work + "'");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    reports_per_change = 0;
    int rc = change_once(&reports_per_change);
    change_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++change_runs;
    if (rc != kovu::kRebuilt) state.SkipWithError("the rebuild failed");
  }
}

void BM_Cp(benchmark::State& state) {
  kovu::bench::run_timed_copy(state, pristine, copy_target, false, &cp);
}

void BM_CpThenSync(benchmark::State& state) {
  kovu::bench::run_timed_copy(state, pristine, copy_target, true, &cp_sync);
}

BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpThenSync)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChangeStructureAddC10)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const char* n = std::getenv("KOVU_BENCH_RECORDS"); n && std::atoi(n) > 0) records = std::atoi(n);
  work_dir = kovu::bench::make_bench_directory();
  if (work_dir.empty()) return 1;
  pristine = work_dir + "/pristine.dbf";
  work = work_dir + "/work.dbf";
  copy_target = work_dir + "/copy.dbf";
  kovu::bench::make_customer_table(pristine, {records, 10, "Tallinn", "Tartu"});

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (change_runs > 0 && cp.runs > 0) {
    double change = change_seconds / change_runs;
    std::printf("change structure (add C10) %.1f ms, cp %.1f ms: %.2f x cp (%d records, %d "
                "progress reports)\n",
                change * 1e3, cp.mean() * 1e3, change / cp.mean(), records, reports_per_change);
    if (cp_sync.runs > 0)
      std::printf("cp then sync %.1f ms: the change takes %.2f x cp then sync\n",
                  cp_sync.mean() * 1e3, change / cp_sync.mean());
  }
  shell("rm -rf '" + work_dir + "'");
  return 0;
}

// Pack of a 1,000,000-record table with every tenth record deleted, against `cp` of the
// same file in the same run; prints how many times a cp the pack takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/table.h"
#include "support/customer_table.h"
#include "support/timed_copy.h"
#include "engine/table_pack.h"
#include "platform/file_io.h"

namespace {

constexpr int kRecords = 1000000;

std::string work_dir;
std::string pristine, work, copy_target;
double pack_seconds = 0;
int pack_runs = 0;
kovu::bench::CopyTotals cp;

int shell(const std::string& command) { return std::system(command.c_str()); }

void make_table() { kovu::bench::make_customer_table(pristine, {kRecords, 10, "Tallinn", "Tartu"}); }

void BM_Pack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    shell("cp '" + pristine + "' '" + work + "'");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int area = kovu::table_open(work);
    int rc = kovu::table_pack(area, nullptr);
    kovu::table_close(area);
    pack_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++pack_runs;
    if (rc != 0) state.SkipWithError("pack failed");
  }
}

void BM_Cp(benchmark::State& state) {
  kovu::bench::run_timed_copy(state, pristine, copy_target, false, &cp);
}

BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  work_dir = kovu::bench::make_bench_directory();
  if (work_dir.empty()) return 1;
  pristine = work_dir + "/pristine.dbf";
  work = work_dir + "/work.dbf";
  copy_target = work_dir + "/copy.dbf";
  make_table();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (pack_runs > 0 && cp.runs > 0) {
    double pack = pack_seconds / pack_runs;
    std::printf("pack %.1f ms, cp %.1f ms: pack takes %.2f x cp (1,000,000 records, %s)\n",
                pack * 1e3, cp.mean() * 1e3, pack / cp.mean(), "every tenth deleted");
  }
  shell("rm -rf '" + work_dir + "'");
  return 0;
}

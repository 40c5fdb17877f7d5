// Index build and maintenance speed. The build of an index on a 20-character key over
// 1,000,000 records is timed beside `LC_ALL=C sort --parallel=1` over the same keys as
// text, in the same run, and the ratio printed (target: at most 0.4). Then 100,000
// appends into a table with two open indexes, printed beside the other engine's time
// for the same (target: at most half of it), and 100,000 rewrites that move both keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/file_io.h"

using namespace kovu;

namespace {

constexpr int kRecords = 1000000;
constexpr int kAppends = 100000;

FieldSpec spec(const char* name, char type, int length, int decimals = 0) {
  FieldSpec f{};
  std::memcpy(f.name, name, std::strlen(name));
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Fixture {
  std::string dir;
  int area = -1;
  double best_build = 1e9, best_sort = 1e9;

  Fixture() {
    char pattern[] = "/tmp/kovu-ntx-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    const FieldSpec fields[] = {spec("NAME", 'C', 20), spec("AMT", 'N', 10, 2)};
    area = table_create(dir + "/big.dbf", 2, fields, true);
    if (area < 0) std::abort();
    WorkArea* wa = table_area(area);
    // The records are written straight into the file (the count comes from its length).
    std::mt19937 rng(1);
    std::vector<unsigned char> block(static_cast<size_t>(kRecords) * wa->record_length + 1);
    std::string keys;
    keys.reserve(static_cast<size_t>(kRecords) * 21);
    for (int n = 0; n < kRecords; ++n) {
      unsigned char* r = block.data() + static_cast<size_t>(n) * wa->record_length;
      std::memset(r, ' ', wa->record_length);
      for (int i = 0; i < 20; ++i) r[1 + i] = static_cast<unsigned char>('A' + rng() % 26);
      char amt[16];
      std::snprintf(amt, sizeof amt, "%10.2f", (static_cast<int>(rng() % 2000001) - 1000000) / 100.0);
      std::memcpy(r + 21, amt, 10);
      keys.append(reinterpret_cast<char*>(r + 1), 20);
      keys += '\n';
    }
    block.back() = 0x1A;
    if (file_write_at(wa->handle, wa->header_length, block.data(), block.size()) !=
        static_cast<int64_t>(block.size()))
      std::abort();
    FILE* f = std::fopen((dir + "/keys.txt").c_str(), "wb");
    std::fwrite(keys.data(), 1, keys.size(), f);
    std::fclose(f);
  }
  ~Fixture() {
    engine_shutdown();
    std::string cmd = "rm -rf " + dir;
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
};

Fixture* made = nullptr;

Fixture& fixture() {
  static Fixture f;
  made = &f;
  return f;
}

// The build's fixture when a benchmark made it (filtering the build out makes none).
Fixture* fixture_if_made() { return made; }

void BM_NtxBuild20CharKey1M(benchmark::State& state) {
  Fixture& fx = fixture();
  for (auto _ : state) {
    table_select(fx.area);
    auto start = std::chrono::steady_clock::now();
    int h = ntx_create(fx.dir + "/big.ntx", "NAME", false, false);
    table_unlock(fx.area, -1);
    double t = seconds_since(start);
    if (h < 0) state.SkipWithError("build failed");
    fx.best_build = std::min(fx.best_build, t);
    state.SetIterationTime(t);
    ntx_close(h);
  }
  state.counters["sort_budget_MB"] = static_cast<double>(ntx_sort_budget()) / (1 << 20);
}
BENCHMARK(BM_NtxBuild20CharKey1M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortSameKeys1M(benchmark::State& state) {
  Fixture& fx = fixture();
  std::string cmd = "LC_ALL=C sort --parallel=1 " + fx.dir + "/keys.txt -o " + fx.dir + "/sorted.txt";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sort failed");
    double t = seconds_since(start);
    fx.best_sort = std::min(fx.best_sort, t);
    state.SetIterationTime(t);
  }
}
BENCHMARK(BM_SortSameKeys1M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Fills the record buffer with a random 20-letter name and a random amount.
void random_record(WorkArea* wa, std::mt19937& rng) {
  std::memset(wa->record, ' ', wa->record_length);
  for (int i = 0; i < 20; ++i) wa->record[1 + i] = static_cast<unsigned char>('A' + rng() % 26);
  char amt[16];
  std::snprintf(amt, sizeof amt, "%10.2f", (static_cast<int>(rng() % 2000001) - 1000000) / 100.0);
  std::memcpy(wa->record + 21, amt, 10);
}

double appends_seconds = 0, updates_seconds = 0;

// 100,000 appends with two NTX open, then 100,000 rewrites of random records that move
// both keys, each record written through table_write_record as the program writes it.
void BM_Appends100kTwoIndexes(benchmark::State& state) {
  char pattern[] = "/tmp/kovu-ntx-append-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  std::string dir = pattern;
  const FieldSpec fields[] = {spec("NAME", 'C', 20), spec("AMT", 'N', 10, 2)};
  for (auto _ : state) {
    int area = table_create(dir + "/app.dbf", 2, fields, false);
    ntx_create(dir + "/name.ntx", "NAME", false, false);
    ntx_create(dir + "/amt.ntx", "AMT", false, false);
    table_unlock(area, -1);
    std::mt19937 rng(3);
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kAppends; ++n) {
      random_record(table_area(area), rng);
      if (table_write_record(area, 0) != 0) state.SkipWithError("append failed");
    }
    double t = seconds_since(start);
    state.SetIterationTime(t);
    state.counters["appends_per_second"] = kAppends / t;
    appends_seconds = t;
    start = std::chrono::steady_clock::now();
    for (int n = 0; n < kAppends; ++n) {
      int32_t recno = static_cast<int32_t>(1 + rng() % kAppends);
      if (table_go(area, recno) != kMoved) state.SkipWithError("read failed");
      random_record(table_area(area), rng);
      if (table_write_record(area, recno) != 0) state.SkipWithError("rewrite failed");
    }
    updates_seconds = seconds_since(start);
    state.counters["key_updates_per_second"] = kAppends / updates_seconds;
    table_close(area);
  }
  std::string cmd = "rm -rf " + dir;
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}
BENCHMARK(BM_Appends100kTwoIndexes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (appends_seconds > 0) {
    // The other engine's figure for the same appends on this kind of machine.
    const double reference = 4.85;
    std::printf("100,000 appends with two NTX open: %.3f s, %.2f x the other engine's %.2f s "
                "(target at most 0.50)\n",
                appends_seconds, appends_seconds / reference, reference);
    std::printf("100,000 key updates with two NTX open: %.3f s\n", updates_seconds);
  }
  Fixture* built = fixture_if_made();
  if (built && built->best_build < 1e9 && built->best_sort < 1e9) {
    Fixture& fx = *built;
    std::printf("index build %.3f s, sort %.3f s: build / sort = %.2f (target at most 0.40)\n",
                fx.best_build, fx.best_sort, fx.best_build / fx.best_sort);
  }
  benchmark::Shutdown();
  return 0;
}

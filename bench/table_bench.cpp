// Table layer figures: records read per second with table_go over a million-record
// table, next to one bare pread per record of the same file in the same run (the
// machine's floor for reading one record at a time) and the target of 1,000,000 a
// second; appends per second, and the memory an open of a 1 GB table takes (it must
// not grow with the file: records are read one at a time, never mapped or cached).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "engine/table.h"

namespace {

using kovu::FieldSpec;

std::string bench_dir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/kovu-bench-XXXXXX";
    const char* d = mkdtemp(pattern);
    if (!d) std::abort();
    static std::string folder = d;
    std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
    return folder;
  }();
  return dir;
}

FieldSpec spec(const char* name, char type, int length, int decimals = 0) {
  FieldSpec f{};
  std::strncpy(f.name, name, 10);
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

const FieldSpec kFields[] = {spec("NAME", 'C', 24), spec("QTY", 'N', 7), spec("PRICE", 'N', 10, 2),
                             spec("BORN", 'D', 8), spec("OK", 'L', 1)};
constexpr int kFieldCount = 5;

// An empty table made by the engine, then its records written straight to the file.
std::string generated_table(int32_t records) {
  std::string path = bench_dir() + "/read" + std::to_string(records) + ".dbf";
  int area = kovu::table_create(path, kFieldCount, kFields, false);
  if (area < 0) std::abort();
  int header_length = kovu::table_area(area)->header_length;
  int record_length = kovu::table_area(area)->record_length;
  kovu::table_close(area);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(header_length);
  std::string record(record_length, ' ');
  char text[64];
  for (int32_t n = 1; n <= records; ++n) {
    std::snprintf(text, sizeof text, " name %-19d%7d%10.2f19991231T", n, n % 1000000, n * 0.25);
    record.assign(text, record_length);
    file.write(record.data(), record_length);
  }
  file.put('\x1A');
  unsigned char count[4] = {static_cast<unsigned char>(records), static_cast<unsigned char>(records >> 8),
                            static_cast<unsigned char>(records >> 16), static_cast<unsigned char>(records >> 24)};
  file.seekp(4);
  file.write(reinterpret_cast<char*>(count), 4);
  return path;
}

double go_seconds = 0, pread_seconds = 0;
int64_t go_records = 0, pread_records = 0;

void BM_ReadEveryRecord(benchmark::State& state) {
  const int32_t records = static_cast<int32_t>(state.range(0));
  std::string path = generated_table(records);
  int area = kovu::table_open(path);
  if (area < 0 || kovu::table_record_count(area) != records) {
    state.SkipWithError("table not made");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int32_t n = 1; n <= records; ++n)
      if (kovu::table_go(area, n) != 0) state.SkipWithError("read failed");
    go_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    go_records += records;
    benchmark::DoNotOptimize(kovu::table_area(area)->record[1]);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  kovu::table_close(area);
  unlink(path.c_str());
}
BENCHMARK(BM_ReadEveryRecord)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the same records, one bare pread each.
void BM_PreadEveryRecord(benchmark::State& state) {
  const int32_t records = static_cast<int32_t>(state.range(0));
  std::string path = generated_table(records);
  int area = kovu::table_open(path);
  if (area < 0) std::abort();
  const int header = kovu::table_area(area)->header_length;
  const int length = kovu::table_area(area)->record_length;
  kovu::table_close(area);
  int fd = open(path.c_str(), O_RDONLY);
  std::string record(static_cast<size_t>(length), ' ');
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int32_t n = 1; n <= records; ++n)
      if (pread(fd, record.data(), static_cast<size_t>(length),
                header + static_cast<off_t>(n - 1) * length) != length)
        state.SkipWithError("read failed");
    pread_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pread_records += records;
    benchmark::DoNotOptimize(record[1]);
  }
  close(fd);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  unlink(path.c_str());
}
BENCHMARK(BM_PreadEveryRecord)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Append(benchmark::State& state) {
  const int32_t records = static_cast<int32_t>(state.range(0));
  std::string path = bench_dir() + "/append.dbf";
  for (auto _ : state) {
    state.PauseTiming();
    int area = kovu::table_create(path, kFieldCount, kFields, false);
    if (area < 0) std::abort();
    state.ResumeTiming();
    for (int32_t n = 1; n <= records; ++n) {
      kovu::WorkArea* wa = kovu::table_area(area);
      std::snprintf(reinterpret_cast<char*>(wa->record), wa->record_length + 1,
                    " name %-19d%7d%10.2f19991231T", n, n, n * 0.25);
      if (kovu::table_write_record(area, 0) != 0) state.SkipWithError("append failed");
    }
    state.PauseTiming();
    kovu::table_close(area);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  unlink(path.c_str());
}
BENCHMARK(BM_Append)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A table whose records fill a sparse file of the given size.
void BM_OpenLargeTable(benchmark::State& state) {
  const int64_t bytes = state.range(0);
  std::string path = bench_dir() + "/large" + std::to_string(bytes) + ".dbf";
  int area = kovu::table_create(path, kFieldCount, kFields, false);
  if (area < 0) std::abort();
  kovu::table_close(area);
  if (truncate(path.c_str(), bytes) != 0) {
    state.SkipWithError("truncate failed");
    return;
  }
  long before = 0, after_open = 0, after_reads = 0;
  int32_t count = 0;
  for (auto _ : state) {
    before = resident_kb();
    area = kovu::table_open(path);
    if (area < 0) std::abort();
    after_open = resident_kb();
    count = kovu::table_record_count(area);
    for (int32_t n : {1, count / 2, count}) kovu::table_go(area, n);
    after_reads = resident_kb();
    kovu::table_close(area);
  }
  state.counters["records"] = count;
  state.counters["rss_before_kB"] = static_cast<double>(before);
  state.counters["rss_open_kB"] = static_cast<double>(after_open);
  state.counters["rss_reads_kB"] = static_cast<double>(after_reads);
  unlink(path.c_str());
}
BENCHMARK(BM_OpenLargeTable)->Arg(1 << 20)->Arg(1LL << 30)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (go_records > 0 && pread_records > 0) {
    double go_rate = static_cast<double>(go_records) / go_seconds;
    double pread_rate = static_cast<double>(pread_records) / pread_seconds;
    std::printf("table_go %.0f records/s = %.2f x one bare pread a record; %.2f x the target of "
                "1,000,000/s\n",
                go_rate, go_rate / pread_rate, go_rate / 1e6);
  }
  return 0;
}

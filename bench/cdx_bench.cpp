// CDX build and maintenance speed, and the room the trees take. In one run: a CDX tag
// on a 20-character key over 1,000,000 records is built beside the NTX index on the
// same key (target: the CDX build at least as fast), the file sizes printed; the other
// engine's CUST tag (24 characters, 20,000 records, in the shared fixtures) is built
// here and its size per record compared with theirs (target: at most 1.2 x); and
// 10,000 record edits with four tags kept in step are timed (target: under a
// millisecond an edit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/cdx.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "platform/file_io.h"

using namespace kovu;

namespace {

constexpr int kRecords = 1000000;
constexpr int kEdits = 10000;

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

long long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct Fixture {
  std::string dir;
  int area = -1;
  double best_cdx = 1e9, best_ntx = 1e9;
  long long cdx_size = 0, ntx_size = 0;

  Fixture() {
    char pattern[] = "/tmp/kovu-cdx-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    const FieldSpec fields[] = {spec("NAME", 'C', 20), spec("AMT", 'N', 10, 2), spec("CODE", 'C', 8),
                                spec("DAY", 'D', 8)};
    area = table_create(dir + "/big.dbf", 4, fields, true);
    if (area < 0) std::abort();
    WorkArea* wa = table_area(area);
    std::mt19937 rng(1);
    std::vector<unsigned char> block(static_cast<size_t>(kRecords) * wa->record_length + 1);
    for (int n = 0; n < kRecords; ++n) {
      unsigned char* r = block.data() + static_cast<size_t>(n) * wa->record_length;
      std::memset(r, ' ', wa->record_length);
      for (int i = 0; i < 20; ++i) r[1 + i] = static_cast<unsigned char>('A' + rng() % 26);
      char text[32];
      std::snprintf(text, sizeof text, "%10.2f", (static_cast<int>(rng() % 2000001) - 1000000) / 100.0);
      std::memcpy(r + 21, text, 10);
      std::snprintf(text, sizeof text, "C%07d", n);
      std::memcpy(r + 31, text, 8);
      std::snprintf(text, sizeof text, "%04d%02d%02d", 1950 + static_cast<int>(rng() % 70),
                    1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
      std::memcpy(r + 39, text, 8);
    }
    block.back() = 0x1A;
    if (file_write_at(wa->handle, wa->header_length, block.data(), block.size()) !=
        static_cast<int64_t>(block.size()))
      std::abort();
  }
  ~Fixture() {
    engine_shutdown();
    std::string cmd = "rm -rf " + dir;
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CdxBuild20CharKey1M(benchmark::State& state) {
  Fixture& fx = fixture();
  for (auto _ : state) {
    table_select(fx.area);
    auto start = std::chrono::steady_clock::now();
    int file = cdx_create(fx.dir + "/big.cdx", {{"NAME", "NAME", "", false, false}}, false);
    table_unlock(fx.area, -1);
    double t = seconds_since(start);
    if (file < 0) state.SkipWithError("build failed");
    fx.best_cdx = std::min(fx.best_cdx, t);
    state.SetIterationTime(t);
    cdx_close(file);
  }
  fx.cdx_size = file_size(fx.dir + "/big.cdx");
}
BENCHMARK(BM_CdxBuild20CharKey1M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NtxBuild20CharKey1M(benchmark::State& state) {
  Fixture& fx = fixture();
  for (auto _ : state) {
    table_select(fx.area);
    auto start = std::chrono::steady_clock::now();
    int h = ntx_create(fx.dir + "/big.ntx", "NAME", false, false);
    table_unlock(fx.area, -1);
    double t = seconds_since(start);
    if (h < 0) state.SkipWithError("build failed");
    fx.best_ntx = std::min(fx.best_ntx, t);
    state.SetIterationTime(t);
    ntx_close(h);
  }
  fx.ntx_size = file_size(fx.dir + "/big.ntx");
}
BENCHMARK(BM_NtxBuild20CharKey1M)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Edits of random records with four tags open (text, numeric, date with a FOR
// condition, unique), each edit written as the main screen writes it: the table's
// write checks the unique tag, marks the update, stores the record and moves its keys.
void BM_CdxEditsFourTags(benchmark::State& state) {
  Fixture& fx = fixture();
  for (auto _ : state) {
    table_select(fx.area);
    int file = cdx_create(fx.dir + "/four.cdx",
                          {{"NAME", "NAME", "", false, false},
                           {"AMT", "AMT", "", false, false},
                           {"DAY", "DAY", "AMT > 0", false, false},
                           {"CODE", "CODE", "", true, false}},
                          false);
    table_unlock(fx.area, -1);
    if (file < 0) {
      state.SkipWithError("build failed");
      break;
    }
    std::mt19937 rng(9);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i) {
      int32_t recno = 1 + static_cast<int32_t>(rng() % kRecords);
      if (table_go(fx.area, recno) != 0) state.SkipWithError("read failed");
      WorkArea* wa = table_area(fx.area);
      for (int k = 0; k < 20; ++k) wa->record[1 + k] = static_cast<unsigned char>('A' + rng() % 26);
      char amt[16];
      std::snprintf(amt, sizeof amt, "%10.2f", (static_cast<int>(rng() % 2000001) - 1000000) / 100.0);
      std::memcpy(wa->record + 21, amt, 10);
      RecordWriteResult rc = table_write_record(fx.area, recno);
      if (rc != kRecordWritten && rc != kRecordDuplicateKey) state.SkipWithError("edit failed");
    }
    table_unlock(fx.area, -1);
    double t = seconds_since(start);
    state.SetIterationTime(t);
    state.counters["ms_per_edit"] = t * 1000 / kEdits;
    std::printf("%d edits with four tags kept: %.3f ms an edit (target under 1 ms)\n", kEdits, t * 1000 / kEdits);
    cdx_close(file);
  }
}
BENCHMARK(BM_CdxEditsFourTags)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The other engine's tag on a 24-character key, built here: room per record.
void compare_with_fixture() {
  std::string fixtures = std::string(KOVU_SHARED_FIXTURES);
  std::string orders = fixtures + "/orders.dbf", theirs = fixtures + "/orders.cdx";
  if (file_size(orders) < 0 || file_size(theirs) < 0) {
    std::printf("fixtures not found: no comparison with the other engine's file\n");
    return;
  }
  Fixture& fx = fixture();
  int area = table_open(orders);
  if (area < 0) return;
  int file = cdx_create(fx.dir + "/cust.cdx", {{"CUST", "UPPER( CUSTOMER )", "", false, false}}, false);
  table_unlock(area, -1);
  cdx_close(file);
  table_close(area);
  // Their CUST tag: from its header (at 0x600) to the next tag's header (0x1B000).
  const double their_tag = 0x1B000 - 0x600;
  // Ours: the file less its header and the directory node, so its tag header and tree.
  const double mine = static_cast<double>(file_size(fx.dir + "/cust.cdx")) - 1536;
  std::printf("CUST tag (24-character key, 20000 records): theirs %.2f bytes a record, ours %.2f (%.2f x; target at most 1.20)\n",
              their_tag / 20000, mine / 20000, mine / their_tag);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Fixture& fx = fixture();
  if (fx.best_cdx < 1e9 && fx.best_ntx < 1e9) {
    std::printf("20-character key over %d records: CDX build %.3f s, NTX build %.3f s (CDX / NTX = %.2f; target at most 1.00)\n",
                kRecords, fx.best_cdx, fx.best_ntx, fx.best_cdx / fx.best_ntx);
    std::printf("file sizes: CDX %lld bytes (%.2f a record), NTX %lld bytes (%.2f a record)\n", fx.cdx_size,
                static_cast<double>(fx.cdx_size) / kRecords, fx.ntx_size, static_cast<double>(fx.ntx_size) / kRecords);
  }
  compare_with_fixture();
  benchmark::Shutdown();
  return 0;
}

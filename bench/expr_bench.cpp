// Evaluations per second of compiled filter expressions over 1,000,000 records held
// in memory: the area's record pointer is moved over a block of record images, so
// the figure is the evaluator's own, without file reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/expr.h"
#include "engine/field_access.h"
#include "engine/table.h"

using namespace kovu;

namespace {

constexpr int kRecords = 1000000;

FieldSpec spec(const char* name, char type, int length, int decimals = 0) {
  FieldSpec f{};
  std::memcpy(f.name, name, std::strlen(name));
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

struct Fixture {
  std::string dir;
  int area = -1;
  int record_length = 0;
  std::vector<unsigned char> records;
  unsigned char* own_record = nullptr;

  Fixture() {
    char pattern[] = "/tmp/kovu-expr-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    const FieldSpec fields[] = {spec("ID", 'N', 7), spec("NAME", 'C', 20), spec("CITY", 'C', 10),
                                spec("AMT", 'N', 12, 2), spec("PAID", 'L', 1)};
    area = table_create(dir + "/bench", 5, fields, true);
    if (area < 0) std::abort();
    WorkArea* wa = table_area(area);
    record_length = wa->record_length;
    own_record = wa->record;
    records.resize(static_cast<size_t>(kRecords) * record_length);
    const char* names[] = {"Ivanov", "iv", "Petrov", "Sidorova", "Ivashkin", "Kuznetsov"};
    const char* cities[] = {"KAZAN", "MOSCOW", "KAZANKA", "PERM"};
    for (int n = 0; n < kRecords; ++n) {
      wa->record = records.data() + static_cast<size_t>(n) * record_length;
      std::memset(wa->record, ' ', record_length);
      int16_t id = static_cast<int16_t>(n % 30000);
      double amt = (n % 2001 - 1000) * 1.25;
      field_store(field_by_name("ID"), &id);
      field_store(field_by_name("NAME"), names[n % 6]);
      field_store(field_by_name("CITY"), cities[n % 4]);
      field_store(field_by_name("AMT"), &amt);
    }
    wa->record = own_record;
  }
  ~Fixture() {
    table_area(area)->record = own_record;
    engine_shutdown();
    std::remove((dir + "/bench.dbf").c_str());
    rmdir(dir.c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void evaluate_over_records(benchmark::State& state, const char* text) {
  Fixture& f = fixture();
  unsigned char* form = nullptr;
  if (expr_compile(text, &form) < 0) {
    state.SkipWithError("does not compile");
    return;
  }
  WorkArea* wa = table_area(f.area);
  int n = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    wa->record = f.records.data() + static_cast<size_t>(n) * f.record_length;
    const unsigned char* value = expr_evaluate(form);
    hits += value && value[0];
    if (++n == kRecords) n = 0;
  }
  wa->record = f.own_record;
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.counters["true_share"] =
      state.iterations() ? static_cast<double>(hits) / static_cast<double>(state.iterations()) : 0;
  expr_free(form);
}

void BM_CityAndAmount(benchmark::State& state) {
  evaluate_over_records(state, "CITY = 'KAZAN' .AND. AMT > 0");
}
void BM_UpperName(benchmark::State& state) {
  evaluate_over_records(state, "UPPER(NAME) = 'IV'");
}

}  // namespace

BENCHMARK(BM_CityAndAmount)->Iterations(kRecords * 5);
BENCHMARK(BM_UpperName)->Iterations(kRecords * 5);
BENCHMARK_MAIN();

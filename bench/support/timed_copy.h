// The reference most benchmarks print their ratio to: `cp` of the table file (then a
// sync of the copy, when the work measured must have its file on disk too), timed once
// per iteration, the copy removed untimed; and the fresh directory under $TMPDIR (else
// /tmp) such a benchmark works in.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace kovu::bench {

struct CopyTotals {
  double seconds = 0;
  int runs = 0;
  double mean() const { return runs ? seconds / runs : 0; }
};

// A new directory "<TMPDIR>/kovu-bench-XXXXXX"; "" when it cannot be made.
std::string make_bench_directory();

void run_timed_copy(benchmark::State& state, const std::string& from, const std::string& to,
                    bool sync, CopyTotals* totals);

}  // namespace kovu::bench

// `cp` as a benchmark's reference. See timed_copy.h.
#include "support/timed_copy.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace kovu::bench {

std::string make_bench_directory() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kovu-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

void run_timed_copy(benchmark::State& state, const std::string& from, const std::string& to,
                    bool sync, CopyTotals* totals) {
  // With &&, sync starts only after cp has succeeded, and a failure of either gives the non-zero
  // status tested below.
  const std::string command =
      "cp '" + from + "' '" + to + "'" + (sync ? " && sync '" + to + "'" : std::string());
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    totals->seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++totals->runs;
    state.PauseTiming();
    // With the copy gone, the next cp creates its target anew instead of overwriting an existing
    // file.
    unlink(to.c_str());
    state.ResumeTiming();
  }
}

}  // namespace kovu::bench

// Index or Reindex (F6) end to end at 1,000,000 records, through the main screen on the
// headless screen, beside the engine's build of the same index alone, in the same run.
//
// End to end is the time from the Enter that starts the work to the result box waiting
// for its key, plus the time from the Enter that dismisses the box to the main screen
// waiting again in the new order: opening and checking the index, reading the records,
// computing and sorting the keys, writing the pages, and what the screen does around
// them. Both F6 paths are timed: a rebuild of an index that is there, and a create after
// the question and the key expression. The engine build is ntx_create alone.
//
// Prints each figure and how many times the engine build alone each end-to-end run
// takes (target: close to 1, so that F6 stays within half the other engine's time).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "support/customer_table.h"

namespace {

using namespace kovu;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1000000;
constexpr uint16_t kF6 = function_key(6, 0);

std::string dir, table_file, index_file;
double best_engine = 1e9, best_open = 1e9, best_rebuild = 1e9, best_create = 1e9;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void type(const std::string& text) {
  for (char c : text) headless_push_key(static_cast<uint8_t>(c));
}

// Input scripted step by step: each time the screen waits with nothing scripted, the
// next step runs and its time is taken.
std::vector<std::function<void()>> steps;
std::vector<Clock::time_point> waited;
size_t step_at = 0;
void run_step() {
  waited.push_back(Clock::now());
  if (std::getenv("KOVU_BENCH_SHOW")) {
    for (int r = 0; r < 25; ++r) {
      std::string line;
      for (int c = 0; c < 80; ++c) line += static_cast<char>(scr_char(r, c));
      std::printf("%s\n", line.c_str());
    }
  }
  if (step_at < steps.size()) steps[step_at++]();
  else headless_push_key(kKeyF10);
}

// Runs the main screen over the table with the steps; returns the times at which the
// screen waited (one before each step).
std::vector<Clock::time_point> run_screen(std::vector<std::function<void()>> script) {
  display_open_headless(25, 80);
  kit_init(5, 4);
  screen_facts_update();
  record_view = 0;
  steps = std::move(script);
  step_at = 0;
  waited.clear();
  current_area = static_cast<int16_t>(table_open(table_file));
  if (current_area < 0) std::abort();
  table_path = table_file;
  headless_set_idle_hook(run_step);
  main_loop(0, 0, 24, 79, kDoubleFrame, table_path);
  headless_set_idle_hook(nullptr);
  table_close(current_area);
  current_area = -1;
  return waited;
}

void prepare() {
  if (!dir.empty()) return;
  char pattern[] = "/tmp/kovu-index-command-bench-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  dir = pattern;
  table_file = dir + "/cust.dbf";
  index_file = dir + "/byname.ntx";
  kovu::bench::make_customer_table(table_file, {});
  // The count in the header, so that the main screen's header check finds nothing.
  FILE* f = std::fopen(table_file.c_str(), "r+b");
  if (!f) std::abort();
  const unsigned char count[4] = {kRecords & 0xFF, (kRecords >> 8) & 0xFF, (kRecords >> 16) & 0xFF,
                                  (kRecords >> 24) & 0xFF};
  std::fseek(f, 4, SEEK_SET);
  std::fwrite(count, 1, 4, f);
  std::fclose(f);
  if (chdir(dir.c_str()) != 0) std::abort();
}

void BM_EngineBuildAlone(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    unlink(index_file.c_str());
    int area = table_open(table_file);
    auto start = Clock::now();
    int h = ntx_create(index_file, "NAME", false, false);
    table_unlock(area, -1);
    double t = seconds(start, Clock::now());
    if (h < 0) state.SkipWithError("build failed");
    best_engine = std::min(best_engine, t);
    state.SetIterationTime(t);
    table_close(area);
  }
}
BENCHMARK(BM_EngineBuildAlone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opening the built index, with the check it passes before use: part of a rebuild's
// end-to-end time.
void BM_EngineOpenChecked(benchmark::State& state) {
  prepare();
  int area = table_open(table_file);
  if (access(index_file.c_str(), F_OK) != 0) {
    int h = ntx_create(index_file, "NAME", false, false);
    table_unlock(area, -1);
    ntx_close(h);
  }
  for (auto _ : state) {
    auto start = Clock::now();
    int h = ntx_open(index_file);
    double t = seconds(start, Clock::now());
    if (h < 0) state.SkipWithError("open failed");
    best_open = std::min(best_open, t);
    state.SetIterationTime(t);
    ntx_close(h);
  }
  table_close(area);
}
BENCHMARK(BM_EngineOpenChecked)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// F6 on the index that is there: the name, Enter (timed), the box's Enter (timed).
void BM_F6RebuildEndToEnd(benchmark::State& state) {
  prepare();
  if (access(index_file.c_str(), F_OK) != 0) {
    int area = table_open(table_file);
    int h = ntx_create(index_file, "NAME", false, false);
    table_unlock(area, -1);
    table_close(area);
    if (h < 0) std::abort();
  }
  for (auto _ : state) {
    std::vector<Clock::time_point> t = run_screen({
        [] {
          headless_push_key(kF6);
          type("byname");
        },
        [] { headless_push_key(kKeyEnter); },
        [] { headless_push_key(kKeyEnter); },
    });
    if (t.size() < 4) {
      state.SkipWithError("the screen did not get through F6");
      break;
    }
    double s = seconds(t[1], t[2]) + seconds(t[2], t[3]);
    best_rebuild = std::min(best_rebuild, s);
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_F6RebuildEndToEnd)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// F6 on a missing index: the question answered, the expression typed, its Enter and
// the box's Enter timed.
void BM_F6CreateEndToEnd(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    unlink(index_file.c_str());
    std::vector<Clock::time_point> t = run_screen({
        [] {
          headless_push_key(kF6);
          type("byname");
          headless_push_key(kKeyEnter);
        },
        [] { headless_push_key(kKeyLeft), headless_push_key(kKeyEnter); },
        [] { type("NAME"); },
        [] { headless_push_key(kKeyEnter); },
        [] { headless_push_key(kKeyEnter); },
    });
    if (t.size() < 6) {
      state.SkipWithError("the screen did not get through F6");
      break;
    }
    double s = seconds(t[3], t[4]) + seconds(t[4], t[5]);
    best_create = std::min(best_create, s);
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_F6CreateEndToEnd)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (best_engine < 1e9) {
    std::printf("engine build alone %.3f s\n", best_engine);
    if (best_open < 1e9) std::printf("opening the index with its check %.3f s\n", best_open);
    if (best_rebuild < 1e9)
      std::printf("F6 rebuild end to end %.3f s: %.2f x the engine build\n", best_rebuild,
                  best_rebuild / best_engine);
    if (best_create < 1e9)
      std::printf("F6 create end to end %.3f s: %.2f x the engine build\n", best_create,
                  best_create / best_engine);
  }
  if (!dir.empty() && std::system(("rm -rf '" + dir + "'").c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", dir.c_str());
  return 0;
}

// Bytes the terminal backend sends: a full repaint, one message box opened over a full
// screen, and one changed cell. The last two should be a small fraction of the first.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"

namespace {

int out_fd = -1;
int in_pipe[2] = {-1, -1};

long sent() {
  struct stat st {};
  fstat(out_fd, &st);
  return static_cast<long>(st.st_size);
}

void open_terminal() {
  if (out_fd >= 0) return;
  char name[] = "/tmp/kovu-screen-bench-XXXXXX";
  out_fd = mkstemp(name);
  unlink(name);
  if (pipe(in_pipe) != 0) std::abort();
  setenv("LANG", "C.UTF-8", 1);
  if (kovu::display_open_terminal_on(in_pipe[0], out_fd, "xterm-256color", 25, 80) != 0)
    std::abort();
  kovu::kit_init(5, 0);
  kovu::screen_facts_update();
}

void fill_screen() {
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      char ch = static_cast<char>('A' + (r + c) % 26);
      kovu::scr_put(r, c, &ch, 1, static_cast<uint32_t>(0x10 + (r * 3 + c) % 0x60), 0);
    }
  kovu::display_flush();
}

void BM_FullRepaint(benchmark::State& state) {
  open_terminal();
  fill_screen();
  long bytes = 0;
  for (auto _ : state) {
    long before = sent();
    kovu::display_invalidate();
    kovu::display_flush();
    bytes = sent() - before;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MessageBoxOverFullScreen(benchmark::State& state) {
  open_terminal();
  fill_screen();
  long bytes = 0;
  for (auto _ : state) {
    long before = sent();
    int w = kovu::win_open(10, 15, 15, 60, 0x4F, nullptr, 0, nullptr, 0, 1, 1);
    kovu::draw_frame(kovu::kDoubleFrame, 1, 3, 4, 42);
    kovu::win_centre(1, " Error ");
    kovu::win_centre(2, "Search string not found");
    kovu::win_attr(7);
    kovu::win_centre(3, " Ok ");
    kovu::display_flush();
    bytes = sent() - before;
    kovu::win_close(w);
    kovu::display_flush();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_OneCellChange(benchmark::State& state) {
  open_terminal();
  fill_screen();
  long bytes = 0;
  int i = 0;
  for (auto _ : state) {
    char ch = static_cast<char>('a' + (i++ % 26));
    long before = sent();
    kovu::scr_put(12, 40, &ch, 1, 0x1F, 0);
    kovu::display_flush();
    bytes = sent() - before;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullRepaint)->Iterations(20);
BENCHMARK(BM_MessageBoxOverFullScreen)->Iterations(20);
BENCHMARK(BM_OneCellChange)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

// The real program under tmux on a 1,000,000-record table: Search (F7) for a text that
// is nowhere, and a filter (Shift-F10) that no record passes, each timed from the Enter
// that starts it to the screen showing its end, against `grep -c` of the same text
// over the same file in the same run. Prints how many times a grep each takes; the
// search is meant to stay within 2.
//
// The screen is read with tmux capture-pane, so every figure carries a few
// milliseconds of polling.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/table.h"
#include "platform/file_io.h"

namespace {

constexpr int kRecords = 1000000;
const char kAbsent[] = "NOWHERE TO BE FOUND";

std::string dir, table_path, socket_name;
double search_seconds = 0, grep_seconds = 0, filter_seconds = 0;
int search_runs = 0, grep_runs = 0, filter_runs = 0;

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string tmux(const std::string& args) { return run("tmux -L " + socket_name + " " + args); }
std::string screen() { return tmux("capture-pane -p"); }

bool wait_for(const std::string& text, bool present = true) {
  for (int i = 0; i < 20000; ++i) {
    if ((screen().find(text) != std::string::npos) == present) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

void make_table() {
  kovu::FieldSpec fields[5] = {{"ID", 'N', 9, 0, 0},
                               {"NAME", 'C', 40, 0, 0},
                               {"CITY", 'C', 30, 0, 0},
                               {"AMOUNT", 'N', 12, 2, 0},
                               {"DUE", 'D', 8, 0, 0}};
  int area = kovu::table_create(table_path, 5, fields, false);
  int length = kovu::table_area(area)->record_length;
  int fd = kovu::table_area(area)->handle;
  int64_t at = kovu::table_area(area)->header_length;
  std::vector<char> block;
  char record[256];
  for (int id = 1; id <= kRecords; ++id) {
    std::snprintf(record, sizeof record, " %9d%-40s%-30s%12.2f%04d%02d%02d", id,
                  ("customer number " + std::to_string(id)).c_str(),
                  id % 3 ? "TALLINN" : "KAZAN", id * 0.37, 1990 + id % 30, 1 + id % 12,
                  1 + id % 28);
    block.insert(block.end(), record, record + length);
    if (block.size() > (1 << 22) || id == kRecords) {
      if (id == kRecords) block.push_back(0x1A);
      kovu::file_write_at(fd, at, block.data(), block.size());
      at += static_cast<int64_t>(block.size());
      block.clear();
    }
  }
  kovu::table_close(area);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SearchUnderTmux(benchmark::State& state) {
  for (auto _ : state) {
    tmux("send-keys F7");
    if (!wait_for("Enter data to search for:")) state.SkipWithError("no search prompt");
    tmux("send-keys Space");
    tmux(std::string("send-keys -l '") + kAbsent + "'");
    auto start = std::chrono::steady_clock::now();
    tmux("send-keys Enter");
    if (!wait_for("Search string not found")) state.SkipWithError("no end of search");
    double s = seconds_since(start);
    state.SetIterationTime(s);
    search_seconds += s;
    ++search_runs;
    tmux("send-keys Enter");
    wait_for("Search string not found", false);
  }
}

void BM_FilterUnderTmux(benchmark::State& state) {
  for (auto _ : state) {
    tmux("send-keys S-F10");
    if (!wait_for("Enter expression:")) state.SkipWithError("no filter prompt");
    tmux("send-keys Space");
    tmux("send-keys -l \"CITY = 'NOWHERE'\"");
    auto start = std::chrono::steady_clock::now();
    tmux("send-keys Enter");
    if (!wait_for("customer number 1 ", false)) state.SkipWithError("no end of filter");
    double s = seconds_since(start);
    state.SetIterationTime(s);
    filter_seconds += s;
    ++filter_runs;
    tmux("send-keys C-t");
    wait_for("customer number 1 ");
  }
}

void BM_GrepCount(benchmark::State& state) {
  std::string command = "grep -c '" + std::string(kAbsent) + "' '" + table_path + "' >/dev/null";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) == -1) state.SkipWithError("grep did not run");
    double s = seconds_since(start);
    state.SetIterationTime(s);
    grep_seconds += s;
    ++grep_runs;
  }
}

BENCHMARK(BM_SearchUnderTmux)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_FilterUnderTmux)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

std::string program() {
  const char* b = std::getenv("KOVU_BINARY");
  if (b) return b;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  return path.substr(0, path.rfind("/bench/")) + "/src/kovu";
}

}  // namespace

int main(int argc, char** argv) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
    std::printf("tmux is not installed\n");
    return 0;
  }
  char temp[] = "/tmp/kovu-commands-bench-XXXXXX";
  if (!mkdtemp(temp)) return 1;
  dir = temp;
  table_path = dir + "/search.dbf";
  socket_name = "kovu-bench-" + std::to_string(getpid());
  make_table();
  tmux("-f /dev/null new-session -d -x 80 -y 25 \"export TERM=xterm-256color LANG=C.UTF-8 "
       "LC_ALL=C.UTF-8; cd " + dir + " && XDG_CONFIG_HOME=" + dir + " " + program() +
       " search.dbf; sleep 60\"");
  if (!wait_for("customer number 1 ")) {
    std::printf("the program did not start:\n%s\n", screen().c_str());
    tmux("kill-server");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tmux("send-keys F10");
  tmux("kill-server");
  if (search_runs > 0 && grep_runs > 0)
    std::printf("search under tmux / grep -c = %.2f (target at most 2)\n",
                (search_seconds / search_runs) / (grep_seconds / grep_runs));
  if (filter_runs > 0 && grep_runs > 0)
    std::printf("filter under tmux / grep -c = %.2f\n",
                (filter_seconds / filter_runs) / (grep_seconds / grep_runs));
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}

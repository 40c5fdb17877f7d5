// The main screen over large tables: opening a table to its first screen and
// Ctrl-PgDn to the last record, for 1,000 and 1,000,000 records (the times should not
// grow with the table), and the bytes the terminal backend sends for one Down key in
// browse view.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "engine/table.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace {

using namespace kovu;

std::string table_of(int records) {
  std::string path = "/tmp/kovu-main-screen-bench-" + std::to_string(records) + ".dbf";
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return path;
  FieldSpec fields[2] = {};
  std::snprintf(fields[0].name, sizeof fields[0].name, "NUM");
  fields[0].type = 'N';
  fields[0].length = 8;
  std::snprintf(fields[1].name, sizeof fields[1].name, "NAME");
  fields[1].type = 'C';
  fields[1].length = 31;
  int area = table_create(path, 2, fields, false);
  if (area < 0) std::abort();
  int header = table_area(area)->header_length, length = table_area(area)->record_length;
  table_close(area);
  // The records are written in one stream; the count comes from the file length.
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) std::abort();
  std::fseek(f, header, SEEK_SET);
  std::vector<char> record(static_cast<size_t>(length));
  for (int r = 1; r <= records; ++r) {
    std::snprintf(record.data(), record.size(), " %8d%-31s", r, "some name");
    std::fwrite(record.data(), 1, record.size(), f);
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  return path;
}

std::vector<uint16_t> script;
size_t script_at = 0;
void feed() {
  while (script_at < script.size()) headless_push_key(script[script_at++]);
}

void run_loop(const std::string& path, std::vector<uint16_t> keys) {
  script = std::move(keys);
  script_at = 0;
  current_area = static_cast<int16_t>(table_open(path));
  table_path = path;
  headless_set_idle_hook(feed);
  main_loop(0, 0, 24, 79, kDoubleFrame, table_path);
  headless_set_idle_hook(nullptr);
  table_close(current_area);
  current_area = -1;
}

void headless() {
  display_open_headless(25, 80);
  kit_init(5, 4);
  screen_facts_update();
  record_view = 0;
  date_display_format = "MMM/DD/YY";
}

void BM_OpenToFirstScreen(benchmark::State& state) {
  std::string path = table_of(static_cast<int>(state.range(0)));
  headless();
  for (auto _ : state) run_loop(path, {kKeyF10});
}
BENCHMARK(BM_OpenToFirstScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The other engine's orders.dbf (20,000 records) with its structural CDX of four tags,
// opened as the main screen opens it; and a copy without the index's mark, for the
// difference the index makes.
std::string orders_copy(bool structural) {
  std::string path = std::string("/tmp/kovu-main-screen-bench-orders") + (structural ? "" : "-plain") + ".dbf";
  std::string fixtures = KOVU_SHARED_FIXTURES;
  auto copy = [](const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out) std::abort();
    std::vector<char> buffer(1 << 16);
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
      std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  };
  copy(fixtures + "/orders.dbf", path);
  if (structural) {
    copy(fixtures + "/orders.cdx", path.substr(0, path.size() - 4) + ".cdx");
  } else {
    FILE* f = std::fopen(path.c_str(), "r+b");
    std::fseek(f, 28, SEEK_SET);
    std::fputc(0, f);
    std::fclose(f);
  }
  return path;
}

void BM_OpenOrdersToFirstScreen(benchmark::State& state) {
  std::string path = orders_copy(state.range(0) != 0);
  headless();
  for (auto _ : state) run_loop(path, {kKeyF10});
  state.SetLabel(state.range(0) ? "structural CDX" : "no index");
}
BENCHMARK(BM_OpenOrdersToFirstScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 100 Down keys in browse view (the time of one is a hundredth of the difference from
// the open alone), in record order, over a plain table and over orders.dbf with its
// structural CDX open.
void BM_HundredDownKeysInBrowseView(benchmark::State& state) {
  std::string path = state.range(0) == 0 ? table_of(1000) : orders_copy(true);
  headless();
  std::vector<uint16_t> keys(100, kKeyDown);
  keys.push_back(kKeyF10);
  for (auto _ : state) run_loop(path, keys);
  state.SetLabel(state.range(0) ? "orders, structural CDX" : "plain");
}
BENCHMARK(BM_HundredDownKeysInBrowseView)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OpenAndGoToLastRecord(benchmark::State& state) {
  std::string path = table_of(static_cast<int>(state.range(0)));
  headless();
  for (auto _ : state) run_loop(path, {kKeyCtrlPgDn, kKeyF10});
}
BENCHMARK(BM_OpenAndGoToLastRecord)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

long sent(int fd) {
  struct stat st {};
  fstat(fd, &st);
  return static_cast<long>(st.st_size);
}

// Bytes of a whole run on the terminal backend with the given input.
long terminal_run(const std::string& path, const std::string& input) {
  char name[] = "/tmp/kovu-main-screen-bench-out-XXXXXX";
  int out = mkstemp(name);
  unlink(name);
  int in[2];
  if (out < 0 || pipe(in) != 0) std::abort();
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  if (display_open_terminal_on(in[0], out, "xterm-256color", 25, 80) != 0) std::abort();
  kit_init(5, 4);
  screen_facts_update();
  record_view = 0;
  current_area = static_cast<int16_t>(table_open(path));
  table_path = path;
  main_loop(0, 0, 24, 79, kDoubleFrame, table_path);
  display_flush();
  table_close(current_area);
  current_area = -1;
  long bytes = sent(out);
  display_close();
  close(in[0]);
  close(in[1]);
  close(out);
  return bytes;
}

void BM_BytesForOneDownInBrowseView(benchmark::State& state) {
  std::string path = table_of(1000);
  setenv("LANG", "C.UTF-8", 1);
  long down = 0;
  const std::string kF10 = "\033[21~", kDown = "\033OB";
  for (auto _ : state) {
    long quit = terminal_run(path, kF10);
    long with_down = terminal_run(path, kDown + kF10);
    down = with_down - quit;
  }
  state.counters["bytes"] = static_cast<double>(down);
}
BENCHMARK(BM_BytesForOneDownInBrowseView)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

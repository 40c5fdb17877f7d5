// The chart over 1,000,000 records: the whole command (range dialog, both passes over
// the table, the picture, the key that ends it) on the headless screen with two marked
// numeric fields, and how much the process's peak memory grew meanwhile (the records
// are never all in memory); then the parts that follow the drawing: the braille cells
// for an 80 x 25 screen, the sixel stream and the PNG file of the frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/table.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/display_picture.h"
#include "platform/key_codes.h"
#include "platform/sixel_image.h"
#include "session/session.h"
#include "session/view_state.h"
#include "support/customer_table.h"
#include "tools/chart.h"
#include "tools/chart_screen.h"
#include "tools/gfx.h"
#include "tools/gfx_picture.h"

namespace {

using namespace kovu;

constexpr int kRecords = 1000000;
const std::string kTable = "/tmp/kovu-chart-bench.dbf";

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long status_kilobytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long value = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atol(line + length + 1);
  std::fclose(f);
  return value;
}

// Starts the peak (VmHWM) again from what the process holds now.
void reset_peak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return;
  std::fputs("5", f);
  std::fclose(f);
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  if (access(kTable.c_str(), F_OK) != 0) bench::make_customer_table(kTable, {kRecords, 0, "TALLINN", "KAZAN"});
  display_open_headless(25, 80);
  kit_init(10, 10);
  screen_facts_update();
  chart_settings = ChartSettings{};
  chart_settings.linear_scale = 1;
}

void draw_once() {
  gfx_set_mode(kTextMode);
  chart_series = ChartSeries{};
}

void BM_ChartCommandMillionRecords(benchmark::State& state) {
  prepare();
  current_area = static_cast<int16_t>(table_open(kTable));
  if (current_area < 0) {
    state.SkipWithError("the table does not open");
    return;
  }
  field_marks[1] = 1;  // ID
  field_marks[4] = 1;  // AMOUNT
  reset_peak();
  const long before = status_kilobytes("VmRSS");
  for (auto _ : state) {
    // The dialog takes both numbers as they are; the chart ends at the next key, which
    // the headless screen answers with Esc.
    headless_push_key(kKeyEnter);
    headless_push_key(kKeyEnter);
    chart_command();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(kRecords) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
  state.counters["peak_growth_MB"] = static_cast<double>(status_kilobytes("VmHWM") - before) / 1024.0;
  state.counters["table_MB"] = static_cast<double>(table_record_count(current_area)) *
                               table_area(current_area)->record_length / (1024.0 * 1024.0);
  table_close(current_area);
  current_area = -1;
  field_marks[1] = field_marks[4] = 0;
}
BENCHMARK(BM_ChartCommandMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame with something in it: a dense chart of in-memory points.
double record_number(void*, int32_t i) { return i + 1; }
double zigzag(void*, int32_t i) { return (i * 7919) % 1000; }

void drawn_frame() {
  draw_once();
  chart_series.function[0] = record_number;
  chart_series.function[1] = zigzag;
  chart_series.last_point = 9999;
  chart_draw();
}

void BM_ChartDrawTenThousandPoints(benchmark::State& state) {
  for (auto _ : state) drawn_frame();
  gfx_set_mode(kTextMode);
}
BENCHMARK(BM_ChartDrawTenThousandPoints)->Unit(benchmark::kMillisecond);

void BM_BrailleCells(benchmark::State& state) {
  drawn_frame();
  for (auto _ : state) benchmark::DoNotOptimize(gfx_picture_cells(24, 80, kPictureUnicode));
  gfx_set_mode(kTextMode);
}
BENCHMARK(BM_BrailleCells)->Unit(benchmark::kMillisecond);

void BM_SixelStream(benchmark::State& state) {
  drawn_frame();
  std::string stream;
  for (auto _ : state)
    sixel_encode_image(gfx.frame.data(), gfx_width(), gfx_height(), kVgaPalette, kFrameColours, &stream);
  state.counters["bytes"] = static_cast<double>(stream.size());
  gfx_set_mode(kTextMode);
}
BENCHMARK(BM_SixelStream)->Unit(benchmark::kMillisecond);

void BM_PngFile(benchmark::State& state) {
  drawn_frame();
  for (auto _ : state) chart_save_png("/tmp/kovu-chart-bench.png");
  unlink("/tmp/kovu-chart-bench.png");
  gfx_set_mode(kTextMode);
}
BENCHMARK(BM_PngFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// See main_screen_driver.h.
#include "support/main_screen_driver.h"

#include <cstdio>
#include <cstring>

#include "app/jobs.h"
#include "engine/work_area.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "session/session.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"

namespace kovu::testing {

namespace {
std::vector<Step> pending_steps;
size_t next_step = 0;
void run_next_step() {
  if (next_step < pending_steps.size()) pending_steps[next_step++]();
}
}  // namespace

FieldSpec field(const char* name, char type, int length, int decimals) {
  FieldSpec f{};
  std::snprintf(f.name, sizeof f.name, "%s", name);
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  return f;
}

int make_table(const std::string& path, const TableSpec& spec) {
  int area = table_create(path, static_cast<int>(spec.fields.size()), spec.fields.data(), false);
  if (area < 0) return -1;
  WorkArea* wa = table_area(area);
  for (int r = 0; r < spec.records; ++r) {
    std::memset(wa->record, ' ', wa->record_length);
    if (spec.deleted && spec.deleted(r)) wa->record[0] = '*';
    for (int f = 0; f < wa->field_count; ++f) {
      std::string text = spec.value ? spec.value(r, f) : std::string();
      const FieldDesc& d = wa->fields[f];
      std::memcpy(wa->record + d.offset, text.data(),
                  text.size() < d.length ? text.size() : d.length);
    }
    if (table_write_record(area, 0) != 0) {
      table_close(area);
      return -1;
    }
    wa = table_area(area);
  }
  table_close(area);
  return 0;
}

namespace {
LoopRun run_on_screen(int rows, int columns, const std::string& path, int view,
                      const std::vector<Step>& steps, int top, int left, int bottom,
                      int right) {
  LoopRun run;
  fresh_headless_screen(rows, columns);
  headless_set_shift_state(0);
  date_display_format = "MMM/DD/YY";
  date_input_format = "MM/DD/YY";
  record_view = static_cast<int16_t>(view);
  table_path = path;
  current_area = static_cast<int16_t>(table_open(path));
  if (current_area < 0) {
    run.result = -2;
    return run;
  }
  pending_steps = steps;
  next_step = 0;
  int starved_before = headless_starved();
  headless_set_idle_hook(run_next_step);
  run.result = main_loop(top, left, bottom, right, kDoubleFrame, table_path);
  headless_set_idle_hook(nullptr);
  headless_set_shift_state(0);
  run.starved = headless_starved() - starved_before;
  run.steps_run = next_step;
  table_close(current_area);
  current_area = -1;
  return run;
}
}  // namespace

LoopRun run_main_screen(const std::string& path, int view, const std::vector<Step>& steps,
                        int top, int left, int bottom, int right) {
  return run_on_screen(25, 80, path, view, steps, top, left, bottom, right);
}

LoopRun run_main_screen_sized(int rows, int columns, const std::string& path, int view,
                              const std::vector<Step>& steps) {
  return run_on_screen(rows, columns, path, view, steps, 0, 0, rows - 1, columns - 1);
}

std::string row_text(int row, int column, int n) { return screen_text(row, column, n); }

char stored_flag(const std::string& path, int r) {
  std::vector<uint8_t> bytes = read_file(path);
  if (bytes.size() < 12) return '?';
  size_t header = bytes[8] | (bytes[9] << 8);
  size_t length = bytes[10] | (bytes[11] << 8);
  size_t at = header + static_cast<size_t>(r - 1) * length;
  return at < bytes.size() ? static_cast<char>(bytes[at]) : '?';
}

}  // namespace kovu::testing

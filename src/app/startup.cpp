// Start-up, the command line and the end of the program.
//
// Order: the Ctrl-C bell, the default geometry from the screen's size (the terminal's,
// at least 80 x 25), the configuration, the companion path, then the command line.
// "--codepage=<n>" may stand anywhere and is taken out first; of the rest, only
// argument 1 decides; a switch runs its job and ends; anything else is a table to
// open (in the code page the switch or the setting chose, else each table's own; a
// switch that names no code page known here ends the program with exit code 1). Every path ends with exit code 0 but one: a job that needs the screen where no
// terminal can show it (none at all, or one that cannot place the cursor) says why on
// standard error and ends with exit code 1. The switches that only print (help,
// version, start-mode toggle) never need one, so they work with any output.
#include "app/startup.h"

#include <csignal>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include "app/code_page_setting.h"
#include "app/command_line.h"
#include "app/jobs.h"
#include "app/start_mode.h"
#include "base/lock_wait_hook.h"
#include "engine/lock_wait.h"
#include "engine/table.h"
#include "engine/work_area.h"
#include "kit/input.h"
#include "kit/input_field.h"
#include "kit/lock_wait_box.h"
#include "kit/window.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"
#include "platform/locale_info.h"
#include "session/critical_error.h"
#include "session/session.h"
#include "structure/create_table.h"
#include "structure/header_check.h"
#include "structure/structure_text.h"
#include "tools/bitmap_editor.h"
#include "tools/calculator.h"

namespace kovu {

namespace {

const char kMainFrame[] = "\315\315\272\272\311\273\310\274";

// Closing the tables for a termination signal: a lock another program holds is waited
// for a little (the update date of a table, the index pages), never for ever, and
// without a box on a screen that is about to go.
bool wait_briefly(const char*, int64_t waited_ms) { return waited_ms < 2000; }

// The batch header check has no screen to offer Esc on: a lock another program keeps
// is waited for a while, then the table is reported as not checked.
bool wait_in_batch(const char*, int64_t waited_ms) { return waited_ms < 10000; }

void close_for_termination() {
  lock_wait_install(wait_briefly);
  engine_shutdown();
}

void bell_on_interrupt(int) {
  static const char bell = '\a';
  [[maybe_unused]] auto ignored = ::write(1, &bell, 1);
}

void install_interrupt_bell() {
  struct sigaction action {};
  action.sa_handler = bell_on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

// Opens the terminal the screen is shown on; false, with the reason on standard
// error, when there is none that can show it. A screen already open (a headless one
// that a test drives) is used as it is.
bool open_screen() {
  if (display_is_open() && !display_is_stand_in()) return true;
  std::string reason;
  if (display_open_terminal(&reason) == 0) return true;
  console_write_error("kovu: " + reason + ".\n");
  return false;
}

void open_sequence(const std::string& argument) {
  char separator = '/';
  build_date_formats(locale_date_code(&separator), separator);
  if (current_area >= 0) table_path = argument;
  if (WorkArea* wa = table_area(current_area)) wa->order = -1;
  record_view = read_start_mode(start_mode_path(), false) == 0;
  main_loop(main_top, main_left, main_top + main_rows + 4, main_left + main_width, kMainFrame,
            table_path);
  if (current_area >= 0) table_close(current_area);
}

// Opens a table named on the command line (or made by "/N" or "/S"): its area, or -1
// after the " Exit " box has said what could not be opened and why.
int open_named_table(const std::string& name) {
  // Only this open's reason may show, not one left by the configuration's search.
  failure_clear();
  int area = table_open(name);
  if (area < 0)
    show_exit_message(with_failure_reason("Error opening " + name + "!"),
                      with_failure_reason("Error opening " + cp866_from_utf8(name) + "!"));
  return area;
}

// Opens what "/N" or "/S" created, as if it had been named on the command line.
void continue_with_created(const std::string& name) {
  if (name.empty()) return;
  int area = open_named_table(name);
  if (area < 0) return;
  current_area = static_cast<int16_t>(area);
  open_sequence(name);
}

int end_program(int code) {
  engine_shutdown();
  kit_shutdown();
  return code;
}

}  // namespace

std::string companion_path_for(const std::string& program) {
  std::string dir = directory_of(program);
  std::string name = last_component(program);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return dir + name + ".ovl";
}

void build_date_formats(int code, char separator) {
  static const char* const display[] = {"MMM%cDD%cYY", "DD%cMMM%cYY", "YY%cMMM%cDD"};
  static const char* const input[] = {"MM%cDD%cYY", "DD%cMM%cYY", "YY%cMM%cDD"};
  date_display_format.clear();
  date_input_format.clear();
  if (code < 0 || code > 2) return;
  auto fill = [separator](const char* pattern) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
      if (p[0] == '%' && p[1] == 'c') {
        out += separator;
        ++p;
      } else {
        out += *p;
      }
    }
    return out;
  };
  date_display_format = fill(display[code]);
  date_input_format = fill(input[code]);
}

int kovu_main(int argc, char** argv) {
  // The code page switch may stand anywhere; the rest is read as if it were not there.
  int switch_page = -1;
  std::string switch_problem;
  std::vector<char*> arguments = take_code_page_switch(argc, argv, &switch_page, &switch_problem);
  argc = static_cast<int>(arguments.size()) - 1;
  argv = arguments.data();
  install_interrupt_bell();
  create_mode = false;
  calculator_only = false;
  program_path = program_own_path(argc > 0 ? argv[0] : nullptr);

  int rows = 25, columns = 80;
  display_start_size(&rows, &columns);
  main_top = 0;
  main_left = 0;
  main_rows = rows - 5;
  main_width = columns - 1;

  read_configuration();
  companion_path = companion_path_for(program_path);
  critical_error_seen = false;
  // A termination signal met while waiting for a key closes the tables first.
  kit_set_termination_hook(close_for_termination);
  // A wait for another program's lock shows what it waits for and lets Esc give up.
  lock_wait_install(lock_wait_box);
  // Ctrl-E in every input of every job, the calculator alone included.
  form_set_bitmap_editor(edit_form_character);
  current_area = argc < 2 ? -1 : 0;

  std::string argument = argc >= 2 ? argv[1] : "";
  std::string second = argc >= 3 ? argv[2] : "";
  switch (argc < 2 ? Switch::kNone : classify_argument(argument)) {
    case Switch::kHelp:
      console_write(switch_help_text());
      return 0;
    case Switch::kVersion:
      console_write(banner_line() + "\n");
      return 0;
    case Switch::kCheckTables:
      lock_wait_install(wait_in_batch);
      check_tables(second);
      engine_shutdown();
      return 0;
    case Switch::kToggleStartMode:
      read_start_mode(start_mode_path(), true);
      return 0;
    case Switch::kCalculator:
      calculator_only = true;
      if (!open_screen()) return 1;
      kit_init(5, 0);
      calc_run();
      kit_shutdown();
      return 0;
    case Switch::kCreate: {
      if (!settle_code_page(switch_page, switch_problem)) return 1;
      create_mode = true;
      if (!open_screen()) return 1;
      kit_init(5, 0);
      std::string created;
      if (!second.empty()) {
        table_path = second;
        created = create_table(1);
      } else {
        created = create_table(2);
      }
      continue_with_created(created);
      return end_program(0);
    }
    case Switch::kCreateFromDescription: {
      if (!settle_code_page(switch_page, switch_problem)) return 1;
      create_mode = true;
      if (second.empty()) {
        // Said on standard output, so the screen is not taken over first.
        console_write("Missing structure description file name.\n");
        return 0;
      }
      table_path = second;
      // The job talks on the console, so the screen is taken over only after it.
      std::string created_name = create_from_description(1);
      if (!created_name.empty()) {
        if (!open_screen()) return end_program(1);
        kit_init(5, 0);
        continue_with_created(created_name);
      }
      return end_program(0);
    }
    case Switch::kCodePage:
      console_write_error("kovu: --codepage takes the code page after it (--codepage=1251).\n");
      return 1;
    case Switch::kNone:
      break;
  }
  if (!settle_code_page(switch_page, switch_problem)) return 1;

  if (current_area == -1) {
    if (!open_screen()) return 1;
    kit_init(5, 0);
    open_sequence(argument);
    return end_program(0);
  }
  int area = open_named_table(argument);
  if (area < 0) return 0;
  current_area = static_cast<int16_t>(area);
  if (!open_screen()) return end_program(1);
  open_sequence(argument);
  return end_program(0);
}

}  // namespace kovu

// The header check and its corrections, interactive and in batch. See header_check.h.
//
// The batch check ("/R") takes a directory, a table name or a mask: an argument that
// names a directory, or ends in '/', checks every table in it; otherwise its directory
// part is the directory and its last part names the tables, with ".dbf" in place of
// any extension given (DATA.XYZ checks DATA.dbf). A last part that names no directory
// is never dropped for the tables beside it: a mistyped directory must not have
// corrections written into tables nobody named. Names match without regard to case,
// and the tables are checked in the order of their names, so that two runs over the
// same directory print the same lines.
#include "structure/header_check.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "engine/table.h"
#include "engine/table_header.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "session/critical_error.h"
#include "session/session.h"

namespace kovu {

namespace {

std::string format(const char* pattern, long first, long second) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, first, second);
  return text;
}

std::string table_file_name() {
  return text_trim_right(last_component(table_path));
}

// The main screen's table as a path, for naming the file system an error was met on.
std::string table_file_path() {
  WorkArea* wa = table_area(current_area);
  return wa && wa->name ? std::string(wa->name) : table_path;
}

// 1 Yes, 2 No, 3 Cancel, 0 Esc.
int ask_correct(const std::string& title, const std::string& message) {
  return ask_three_way(11, 10, colour(kColourError), title.c_str(), message.c_str(),
                       "Correct this problem?", 1, 1);
}

// Corrects one value after the user said Yes; a correction that failed is told.
void correct_or_say(int kind) {
  failure_clear();
  if (fix_header(kind) == 0) return;
  critical_error_report(table_file_path(), true);
  message_box(10, 15, 15, 60, colour(kColourError), " Error ",
              with_failure_reason("The header could not be corrected").c_str());
}

struct BatchMask {
  std::string directory;  // "" for the current directory, else with a trailing '/'
  std::string pattern;
};

BatchMask batch_mask(const std::string& argument) {
  BatchMask mask;
  mask.pattern = "*.dbf";
  if (argument.empty()) return mask;
  if (directory_exists(argument)) {
    mask.directory = argument.back() == '/' ? argument : argument + "/";
    return mask;
  }
  mask.directory = directory_of(argument);
  std::string last = last_component(argument);
  if (last.empty()) return mask;
  size_t dot = last.rfind('.');
  mask.pattern = (dot != std::string::npos && dot > 0 ? last.substr(0, dot) : last) + ".dbf";
  return mask;
}

// The lines of one table of the batch check, its count corrected when it was wrong.
void check_one(int area, const std::string& name) {
  HeaderFacts facts;
  if (table_header_facts(area, &facts) != 0) {
    console_write(name + " header cannot be checked: " + failure_reason() + ". \n");
    return;
  }
  int32_t count = facts.stored_count;
  if (facts.stored_count != facts.computed_count) {
    console_write("WARNING! " + name + " header is corrupted! \n");
    console_write(format("Header contains %ld records instead of %ld.", facts.stored_count,
                         facts.computed_count) +
                  "Correct this problem... \n");
    failure_clear();
    if (table_fix_header(area, kFixRecordCount) != 0) {
      // Saying it is OK now would hide that it is not.
      console_write(name + " header is not corrected: " + failure_reason() + ". \n");
      return;
    }
    count = facts.computed_count;
  }
  console_write(name + format(" header is OK! Contains %ld records. \n", count, 0));
}

}  // namespace

int fix_header(int kind) { return table_fix_header(current_area, kind); }

int check_header() {
  const int area = current_area;
  if (!table_area(area)) return 0;
  HeaderFacts facts;
  failure_clear();
  if (table_header_facts(area, &facts) != 0) {
    // Nothing to compare; the table is shown as its file and fields say.
    critical_error_report(table_file_path(), false);
    return 0;
  }
  const std::string title = " WARNING! " + cp866_from_utf8(table_file_name()) +
                            " header is corrupted! ";
  if (facts.stored_count != facts.computed_count) {
    int answer = ask_correct(title, format("Header contains %ld records instead of %ld.",
                                           facts.stored_count, facts.computed_count));
    if (answer == 3) return 1;
    if (answer == 1) correct_or_say(kFixRecordCount);
  }
  if (facts.stored_length != facts.computed_length) {
    int answer = ask_correct(title, format("Record size really %ld. In header %ld.",
                                           facts.computed_length, facts.stored_length));
    if (answer == 3) return 1;
    if (answer == 1) correct_or_say(kFixRecordLength);
  }
  return 0;
}

int run_header_check(bool first_pass) {
  if (!first_pass) {
    // A reopened table's count is put right without a question, as every append would;
    // only a device error is worth a word here, the question below covers the rest.
    failure_clear();
    if (fix_header(kFixRecordCount) != 0) critical_error_report(table_file_path(), true);
  }
  return check_header();
}

void check_tables(const std::string& name_or_path) {
  BatchMask mask = batch_mask(name_or_path);
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> names;
  if (directory_list(mask.directory, &entries) == 0) {
    for (const DirectoryEntry& e : entries)
      if (!e.is_directory && file_mask_matches(e.name, mask.pattern)) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  int checked = 0;
  for (const std::string& name : names) {
    failure_clear();
    // A file that is no table, or cannot be opened, is passed over.
    int area = table_open(mask.directory + name);
    if (area < 0) continue;
    ++checked;
    check_one(area, name);
    table_close(area);
  }
  if (checked == 0) console_write("No find .dbf file(s)!\n");
  else console_write(format("Check %ld files.\n", checked, 0));
}

}  // namespace kovu

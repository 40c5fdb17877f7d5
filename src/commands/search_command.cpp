// Search in table (F7), Search in field (Ctrl-F7) and Continue search (Shift-F7,
// Ctrl-L).
//
// In record-number order the scan is the engine's block search; positions are record
// numbers there. With a controlling index (or a filter list) the positions are taken
// in the order the screen shows them, so the record found is the one the screen
// moves to and Continue goes on from the next one shown: the first few one by one,
// then the whole table is read in blocks, the records that hold the text marked, and
// the positions looked up in the marks (the index's entries walked, or the filter
// list read), which finds the same record a visit of every position would.
#include "commands/search_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "commands/pick_field.h"
#include "engine/binary_fields.h"
#include "engine/table.h"
#include "engine/index_order.h"
#include "engine/order_walk.h"
#include "engine/table_order.h"
#include "engine/text_search.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/window.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

std::string search_text;
int search_field = kSearchAllFields;

namespace {

constexpr int kSearchLength = 41;
constexpr int kFieldTextLimit = 999;

std::string field_name(int index) {
  WorkArea* wa = table_area(current_area);
  if (!wa || index < 0 || index >= wa->field_count) return std::string();
  return wa->fields[index].name;
}

// The prompt of a new search; false when there is nothing to search for.
bool ask_search_text(int row, int col) {
  std::string title = search_field == kSearchAllFields
                          ? std::string(" Search in base ")
                          : " Search in field " + field_name(search_field) + " ";
  int window = dialog_open(row, col, row + 5, col + 50, title.c_str());
  win_write(1, 1, "Enter data to search for:");
  char text[kSearchLength + 1];
  std::memset(text, ' ', kSearchLength);
  std::memcpy(text, search_text.data(),
              search_text.size() < kSearchLength ? search_text.size() : kSearchLength);
  text[kSearchLength] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_text(2, 4, text);
  field_size(kSearchLength, kSearchLength);
  field_table_text();  // typed in the table's code page, as the records hold it
  int key = form_read();
  win_close(window);
  if (!form_accepted(key)) return false;
  std::string typed(text, kSearchLength);
  search_upper_case(reinterpret_cast<unsigned char*>(typed.data()), typed.size());
  search_text = text_trim(typed);
  return !search_text.empty();
}

// Does the area's current record hold the text in the searched field(s)?
// A binary field (Visual FoxPro) is searched in what a user reads in it; the null flags
// are not searched.
bool record_matches(const WorkArea* wa, const std::string& text, int field) {
  unsigned char bytes[kFieldTextLimit];
  for (int i = 0; i < wa->field_count; ++i) {
    if (field != kSearchAllFields && i != field) continue;
    const FieldDesc& f = wa->fields[i];
    size_t n = f.length < kFieldTextLimit ? f.length : kFieldTextLimit;
    if (binary_kind(f) != BinaryKind::kNone) {
      std::string reading = field_reading(f, wa->record + f.offset);
      n = reading.size() < kFieldTextLimit ? reading.size() : kFieldTextLimit;
      std::memcpy(bytes, reading.data(), n);
    } else {
      std::memcpy(bytes, wa->record + f.offset, n);
    }
    search_upper_case(bytes, n);
    if (n >= text.size() && memmem(bytes, n, text.data(), text.size())) return true;
  }
  return false;
}

// Position by position through the screen's order, from `start` while below `stop`:
// the position found, 0 none before `stop`, -1 failure, -2 stopped.
int32_t step_in_shown_order(int area, int32_t start, int32_t stop, int32_t count,
                            const Progress* progress) {
  bool ordered = filter_count < 0;  // through the index, skipping from record to record
  Move rc = ordered ? table_top(area) : go_to_position(area, start);
  if (ordered && rc == kMoved && start > 1) rc = table_skip(area, start - 1);
  for (int32_t p = start; p < stop; ++p) {
    if (p > start) rc = ordered ? table_skip(area, 1) : go_to_position(area, p);
    if (rc != kMoved) return rc == kPastEnd || rc == kNoRecord ? 0 : -1;
    if (record_matches(table_area(area), search_text, search_field)) return p;
    if ((p & 255) == 0) {
      progress_show(progress, p, count);
      if (progress_stop_requested(progress)) return -2;
    }
  }
  return 0;
}

// Whether the record of a position holds the text: its mark when the block scan read
// it, else (appended since) the record itself, read as the screen reads it. 1 yes, 0
// no, -1 it cannot be read.
int record_holds_text(int area, int32_t recno, const RecordMarks& marks) {
  if (marks.covers(recno)) return marks.has(recno) ? 1 : 0;
  if (table_go(area, recno) != kMoved) return -1;
  return record_matches(table_area(area), search_text, search_field) ? 1 : 0;
}

struct OrderedFind {
  int area;
  int32_t start, count;
  const RecordMarks* marks;
  ProgressPart* part;
  int32_t found = 0;  // the position, 0 none, -1 failure
  int32_t found_recno = 0;
};

// The records are read in blocks and the hits marked; then the positions from `start`
// are looked up in the marks, through the filter list or by walking the index's
// entries, which reads no record. The bar shows the scan, then the walk.
int32_t find_in_shown_order(int area, int32_t start, int32_t count, const Progress* progress) {
  int32_t records = table_record_count(area);
  if (records < 0) return -1;
  const int64_t whole = 2 * static_cast<int64_t>(records > 0 ? records : 1);
  RecordMarks marks;
  ProgressPart scan(progress, 0, whole / 2, whole);
  int rc = table_mark_text(area, search_text, search_field, &scan.progress, &marks);
  if (rc < 0) return rc;
  ProgressPart rest(progress, whole / 2, whole / 2, whole);
  // No record holds the text and none came since: no position can be found, once the
  // index is known to be readable (a damaged one fails the search as a walk would).
  if (!marks.any() && table_record_count(area) <= marks.records) {
    if (filter_count >= 0) return 0;
    int order = table_area(area)->order;
    Move top = order_valid(order) ? order_top(order) : kMoveFailed;
    if (order_valid(order)) order_flush(order);
    return top == kMoveFailed ? -1 : 0;
  }
  if (filter_count >= 0) {
    for (int32_t p = start; p <= count; ++p) {
      int holds = record_holds_text(area, position_record(area, p), marks);
      if (holds < 0) return -1;
      if (holds > 0) return go_to_position(area, p) == kMoved ? p : -1;
      if ((p & 4095) == 0) progress_show(&rest.progress, p, count);
    }
    return 0;
  }
  OrderedFind find{area, start, count, &marks, &rest};
  OrderWalk walk;
  walk.context = &find;
  walk.visit = [](void* context, int32_t position, int32_t recno) {
    auto* f = static_cast<OrderedFind*>(context);
    if (position > f->count) return false;
    if (position < f->start) return true;
    int holds = record_holds_text(f->area, recno, *f->marks);
    if (holds == 0) return true;
    f->found = holds > 0 ? position : -1;
    f->found_recno = recno;
    return false;
  };
  walk.checkpoint = [](void* context, int32_t visited) {
    auto* f = static_cast<OrderedFind*>(context);
    progress_show(&f->part->progress, visited < f->count ? visited : f->count, f->count);
  };
  int walked = order_walk(area, walk, &rest.progress);
  if (walked == kWalkStopped) return -2;
  if (walked != kWalkDone) return -1;
  if (find.found > 0 && table_go(area, find.found_recno) != kMoved) return -1;
  return find.found;
}

// The first positions are tried one by one, as a hit near the current record is the
// common case; past them the whole table is read in blocks once.
constexpr int32_t kStepsBeforeBlocks = 256;

int32_t scan_in_shown_order(int area, int32_t start, int32_t count, const Progress* progress) {
  if (count - start + 1 <= kStepsBeforeBlocks)
    return step_in_shown_order(area, start, count + 1, count, progress);
  int32_t stop = start + kStepsBeforeBlocks;
  // Too few to be worth a bar or a question: the bar starts with the blocks.
  int32_t found = step_in_shown_order(area, start, stop, count, nullptr);
  if (found != 0) return found;
  // A filter list far shorter than the table is cheaper read record by record.
  int32_t records = table_record_count(area);
  if (filter_count >= 0 && static_cast<int64_t>(count - stop + 1) * 16 < records)
    return step_in_shown_order(area, stop, count + 1, count, progress);
  return find_in_shown_order(area, stop, count, progress);
}

}  // namespace

int32_t search_scan(int row, int col, int32_t start) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  bool all = search_field == kSearchAllFields;
  std::string title = all ? std::string(" Find in base ")
                          : " Find in field " + field_name(search_field) + " ";
  int32_t count = visible_count(area);
  int32_t found = 0;
  if (start <= count) {
    int window = dialog_open(row, col, row + 5, col + 50, title.c_str());
    win_write(1, 1, " Searching for ");
    win_write(2, 1, "\"");
    win_write_text(2, 2, search_text.data(), static_cast<int>(search_text.size()));
    win_write(2, 2 + static_cast<int>(search_text.size()), "\"");
    ProgressBar bar = progress_bar(window, 3, 4, 41);
    Progress progress = progress_of(&bar);
    int32_t total = table_record_count(area);
    progress_show(&progress, 0, total > 0 ? total : 1);
    if (filter_count < 0 && wa->order < 0) {
      found = table_find_text(area, start, count, search_text, search_field, &progress);
      if (found > 0 && table_go(area, found) != kMoved) found = -1;
    } else {
      found = scan_in_shown_order(area, start, count, &progress);
    }
    win_close(window);
  }
  if (found == -2) return -1;
  if (found < 0) {
    message_box(10, 15, 15, 60, colour(kColourError), " Error ", "The table cannot be read");
    return -1;
  }
  if (found == 0) {
    std::string box = all ? std::string(" Find in base ")
                          : " Find in field " + field_name(search_field);
    message_box(10, 15, 15, 60, colour(kColourInformation), box.c_str(),
                "Search string not found");
  }
  return found;
}

void run_search(CommandCall& call) {
  search_field = kSearchAllFields;
  if (!ask_search_text(call.anchor_row, call.anchor_col)) return;
  int32_t found = search_scan(call.anchor_row, call.anchor_col, 1);
  if (found > 0) call.found = found;
  call.done = found > 0;
}

void run_search_in_field(CommandCall& call) {
  int number = pick_field(" Select Field: ");
  if (number < 1) return;
  search_field = number - 1;
  if (!ask_search_text(call.anchor_row, call.anchor_col)) return;
  int32_t found = search_scan(call.anchor_row, call.anchor_col, 1);
  if (found > 0) call.found = found;
  call.done = found > 0;
}

void run_continue_search(CommandCall& call) {
  if (search_text.empty()) return;
  int32_t found = search_scan(call.anchor_row, call.anchor_col, call.position + 1);
  if (found > 0) call.found = found;
  call.done = found > 0;
}

void forget_search_text() { search_text.clear(); }

}  // namespace kovu

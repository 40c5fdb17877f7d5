// Replace (Ctrl-F9) and Search & Replace (Shift-F9): one field set to a typed value
// in every record of a range, or only where the field holds a typed value.
//
// Ranges: "From first to last" is every record the screen shows; "From record to
// record" takes record numbers, brought inside the table (a start above the end
// changes nothing). While a filter is on only the records of the filter list within
// the range are visited, so a replace never reaches a record the user cannot see.
// With no index open and the whole table to be had at once, the records are read,
// changed and written back a block at a time under the whole-file lock; otherwise each
// record is read under its own lock and written through the table layer, so the
// indexes follow. A record that cannot be read is never written back.
#include "commands/replace_command.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/text_routines.h"
#include "commands/command_dialogs.h"
#include "commands/pick_field.h"
#include "commands/write_report.h"
#include "engine/binary_fields.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/field_input_setup.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/progress_bar.h"
#include "kit/window.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr int kWideInput = 35;

// Edits a copy of the current record's field in its own type's input; false on Esc.
bool ask_value(const char* title, const char* prompt, int index, std::string* value) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  const FieldDesc& f = wa->fields[index];
  std::string saved(reinterpret_cast<char*>(wa->record + f.offset), f.length);
  int window = dialog_open(10, 10, 14, 70, title);
  win_write(1, 1, prompt);
  table_select(area);
  form_field_attr(colour(kColourDialogInput));
  int column = static_cast<int>(std::strlen(prompt)) + 2;
  if (column + (f.length < kWideInput ? f.length : kWideInput) > 57) column = 1;
  int row = column == 1 ? 2 : 1;
  int slot = field_input_setup(row, column, make_field_ref(area, index));
  if (slot >= 0 && f.length > kWideInput) field_size(0, kWideInput);
  if (slot >= 0 && f.type == 'D' && field_get(slot)->type == 'D') {
    // Typed as in the record form, with the same picture, its hint after the input.
    const char* picture = record_date_picture();
    field_picture(picture);
    win_write(row, column + static_cast<int>(std::strlen(picture)) + 1, picture);
  }
  if (slot >= 0 && field_get(slot)->type == 'T') field_picture(record_datetime_picture());
  int key = form_read();
  win_close(window);
  wa = table_area(area);
  value->assign(reinterpret_cast<char*>(wa->record + f.offset), f.length);
  std::memcpy(wa->record + f.offset, saved.data(), f.length);
  return form_accepted(key);
}

bool field_holds(const unsigned char* bytes, int length, const std::string& wanted) {
  if (wanted.empty()) {
    for (int i = 0; i < length; ++i)
      if (bytes[i] != ' ') return false;
    return true;
  }
  return static_cast<size_t>(length) >= wanted.size() &&
         memmem(bytes, static_cast<size_t>(length), wanted.data(), wanted.size()) != nullptr;
}

constexpr int64_t kBlockBytes = 1 << 20;

struct ReplaceJob {
  int area;
  int index;
  bool with_search;
  std::string wanted, replacement;
  int32_t first, last, count;
  const std::vector<int32_t>* only;  // ascending record numbers, or null for all
  bool failed = false;
  bool index_stale = false;          // records written, but an index could not follow
  std::string first_failure;         // the reason of the first record not replaced
};

// True when `job.only` allows record r; `cursor` walks the ascending list.
bool allowed(const ReplaceJob& job, int32_t r, size_t* cursor) {
  if (!job.only) return true;
  while (*cursor < job.only->size() && (*job.only)[*cursor] < r) ++*cursor;
  return *cursor < job.only->size() && (*job.only)[*cursor] == r;
}

// Changes the field in `record` when it is to be replaced; true when its bytes changed.
bool replace_in(const ReplaceJob& job, const FieldDesc& f, unsigned char* record) {
  unsigned char* bytes = record + f.offset;
  if (job.with_search && !field_holds(bytes, f.length, job.wanted)) return false;
  if (std::memcmp(bytes, job.replacement.data(), f.length) == 0) return false;
  std::memcpy(bytes, job.replacement.data(), f.length);
  return true;
}

// Blocks under the whole-file lock, which the caller holds.
void replace_in_blocks(ReplaceJob& job, const Progress* progress) {
  WorkArea* wa = table_area(job.area);
  const FieldDesc f = wa->fields[job.index];
  const int64_t length = wa->record_length;
  int64_t per_block = kBlockBytes / length > 0 ? kBlockBytes / length : 1;
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  size_t cursor = 0;
  bool any = false;
  for (int64_t r = job.first; r <= job.last;) {
    int64_t n = job.last - r + 1 < per_block ? job.last - r + 1 : per_block;
    int64_t offset = wa->header_length + (r - 1) * length;
    size_t bytes = static_cast<size_t>(n * length);
    if (file_read_at(wa->handle, offset, block.data(), bytes) != static_cast<int64_t>(bytes)) {
      job.failed = true;
      return;
    }
    bool changed = false;
    for (int64_t i = 0; i < n; ++i)
      if (allowed(job, static_cast<int32_t>(r + i), &cursor) &&
          replace_in(job, f, block.data() + i * length))
        changed = true;
    if (changed) {
      if (file_write_at(wa->handle, offset, block.data(), bytes) != static_cast<int64_t>(bytes)) {
        job.failed = true;
        return;
      }
      any = true;
    }
    r += n;
    progress_show(progress, r - 1, job.count);
    if (r <= job.last && progress_stop_requested(progress)) break;
  }
  if (any) {
    CalendarDate today = platform_today();
    wa = table_area(job.area);
    wa->header[1] = static_cast<unsigned char>(today.year - 1900);
    wa->header[2] = static_cast<unsigned char>(today.month);
    wa->header[3] = static_cast<unsigned char>(today.day);
  }
}

// Record by record through the table layer. The range is first read a block at a
// time without locks to pass over the records a search value rules out; each record
// to change is then locked, read again, tested again and written back under that one
// hold, so that another program's change to its other fields is never overwritten.
void replace_by_record(ReplaceJob& job, const Progress* progress) {
  WorkArea* wa = table_area(job.area);
  const FieldDesc f = wa->fields[job.index];
  const int64_t length = wa->record_length;
  const int64_t header = wa->header_length;
  const int handle = wa->handle;
  int64_t per_block = kBlockBytes / length > 0 ? kBlockBytes / length : 1;
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  size_t cursor = 0;
  for (int64_t r = job.first; r <= job.last;) {
    int64_t n = job.last - r + 1 < per_block ? job.last - r + 1 : per_block;
    size_t bytes = static_cast<size_t>(n * length);
    bool read = file_read_at(handle, header + (r - 1) * length, block.data(), bytes) ==
                static_cast<int64_t>(bytes);
    for (int64_t i = 0; i < n; ++i) {
      int32_t recno = static_cast<int32_t>(r + i);
      if (!allowed(job, recno, &cursor)) continue;
      if (read && job.with_search &&
          !field_holds(block.data() + i * length + f.offset, f.length, job.wanted))
        continue;
      TableRecordHold hold(job.area, recno);
      if (hold.result != kLockGranted) {
        if (!job.failed) job.first_failure = failure_reason();
        job.failed = true;
        if (hold.result == kLockGivenUp) return;
        continue;
      }
      if (table_go(job.area, recno) != kMoved) {
        job.failed = true;
        continue;
      }
      WorkArea* w = table_area(job.area);
      if (replace_in(job, w->fields[job.index], w->record)) {
        int rc = table_write_record(job.area, recno);
        if (rc < 0) {
          if (!job.failed) job.first_failure = failure_reason();
          job.failed = true;
        } else if (rc == kRecordWrittenIndexStale) {
          job.index_stale = true;
        }
        if (rc == kLockGivenUp) return;  // the user does not want to wait on this table now
      }
      if ((recno & 255) == 0) {
        progress_show(progress, recno, job.count);
        if (progress_stop_requested(progress)) return;
      }
    }
    r += n;
    progress_show(progress, r - 1, job.count);
    if (r <= job.last && progress_stop_requested(progress)) return;
  }
}

void replace_command(CommandCall& call, bool with_search) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  int32_t current = table_recno(area);
  int number = pick_field(with_search ? " Select Field For Search & Replace: "
                                      : " Select Field For Replace: ");
  if (number < 1) return;
  const int index = number - 1;
  std::string name = table_area(area)->fields[index].name;
  int range = ask_two_way(10, 10, colour(kColourDialogWindow), " Action Range: ",
                          "   From first to last      From record to record");
  if (range == 0) return;
  int32_t count = table_record_count(area);
  int32_t first = 1, last = count;
  if (range == 2) {
    first = last = 0;
    if (!ask_number_pair(10, 15, 15, 65, " Replace (Search & Replace) records ",
                         " Enter start record number:", " Enter  end  record number:", &first,
                         &last))
      return;
  }
  if (current > 0) table_go(area, current);
  std::string wanted;
  if (with_search) {
    std::string title = " Search in field " + name + " ";
    if (!ask_value(title.c_str(), "Enter data to search for:", index, &wanted)) return;
    // A binary value (Visual FoxPro) is its bytes, blanks among them: it is found whole.
    if (binary_kind(table_area(area)->fields[index]) == BinaryKind::kNone)
      wanted = text_trim_right(wanted);
  }
  std::string replacement;
  std::string title = " Replace field <" + name + "> ";
  if (!ask_value(title.c_str(), " Enter string for replace: ", index, &replacement)) return;

  if (first < 1) first = 1;
  if (last > count) last = count;
  ReplaceJob job{area, index, with_search, wanted, replacement, first, last, count, nullptr,
                 false, false, {}};
  std::vector<int32_t> records;
  if (filter_count >= 0) {
    records.assign(filter_list.begin() + 1, filter_list.begin() + 1 + filter_count);
    std::sort(records.begin(), records.end());
    job.only = &records;
  }
  std::string work_title = " Replace (Search & Replace) field <" + name + "> ";
  int window = dialog_open(10, 15, 15, 65, work_title.c_str());
  ProgressBar bar = progress_bar(window, 3, 4, 41);
  Progress progress = progress_of(&bar);
  progress_show(&progress, 0, count > 0 ? count : 1);
  if (first <= last) {
    if (!area_has_indexes(table_area(area)) && table_lock(area, -1, false) == kLockGranted) {
      replace_in_blocks(job, &progress);
      table_unlock(area, -1);
    } else {
      replace_by_record(job, &progress);
    }
  }
  bool failed = job.failed;
  win_close(window);
  if (failed) {
    failure_note(job.first_failure);
    show_failure("Some records not replaced");
  }
  if (job.index_stale) show_index_set_aside(area, "Records replaced");
  if (current > 0) table_go(area, current);
  call.done = true;
}

}  // namespace

void run_replace(CommandCall& call) { replace_command(call, false); }
void run_search_replace(CommandCall& call) { replace_command(call, true); }

}  // namespace kovu

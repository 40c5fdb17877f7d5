// The memo viewer and its editing. See memo_view.h.
#include "export/memo_view.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/field_access.h"
#include "engine/memo_kind.h"
#include "engine/memo_save.h"
#include "engine/memo_text.h"
#include "engine/table.h"
#include "export/memo_lines.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/text_editor.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr int kTop = 10, kLeft = 20, kBottom = 22, kRight = 70;
constexpr uint16_t kKeyF3 = function_key(3, 0);

std::vector<int32_t> memo_fields;
int32_t memo_record = 0;
bool memo_record_stored = false;
// Memo files reported missing: the viewer is silent for them from then on.
std::set<std::string> missing_reported;

void error_box(const std::string& text, const char* title = " Error ") {
  message_box(10, 15, 15, 60, colour(kColourError), title, text.c_str());
}

void report_missing(MemoKind kind, const std::string& path) {
  message_box(10, 15, 15, 60, colour(kColourError), nullptr,
              kind == MemoKind::kFpt ? "FPT file not found" : "DBT file not found");
  missing_reported.insert(path);
}

// True when the memo may be changed here; says why not otherwise.
bool may_edit(int area, const MemoText& text, const std::string& path) {
  if (text.cut) {
    error_box("The memo is too long to edit here");
    return false;
  }
  if (table_read_only(area) == 1) {
    error_box("Operation failed", " Base marked READ-ONLY ");
    return false;
  }
  if (!file_exists(path)) {
    report_missing(memo_kind(area), path);
    return false;
  }
  if (file_is_read_only(path)) {
    error_box("The memo file is read-only:\n" + path);
    return false;
  }
  return true;
}

// Stores the edited text; true when it was stored.
bool save(int area, int index, const std::string& text) {
  failure_clear();
  int rc = memo_save(area, index, memo_record_stored ? memo_record : 0, text.data(), text.size());
  if (rc == kMemoSaved) return true;
  if (rc == kMemoSaveNoFile) {
    report_missing(memo_kind(area), memo_path(area));
  } else if (rc == kMemoSaveReadOnly) {
    error_box(with_failure_reason("The memo cannot be changed"));
  } else {
    error_box(with_failure_reason("Memo not saved"));
  }
  return false;
}

void put_marker(int area, int index, char* text) {
  WorkArea* wa = table_area(area);
  if (!text || !wa) return;
  bool present = memo_field_block(area, index, wa->record) != 0;
  std::memcpy(text, present ? "    [Memo]" : "    [memo]", 10);
}

}  // namespace

void memo_view_forget() {
  memo_fields.clear();
  memo_record = 0;
  memo_record_stored = false;
}

int memo_view_add(int32_t field_ref) {
  memo_fields.push_back(field_ref);
  return static_cast<int>(memo_fields.size()) - 1;
}

void memo_view_set_record(int32_t recno, bool stored) {
  memo_record = recno;
  memo_record_stored = stored;
}

int memo_view_count() { return static_cast<int>(memo_fields.size()); }

int32_t memo_view_field(int ordinal) {
  if (ordinal < 0 || ordinal >= static_cast<int>(memo_fields.size())) return kNoField;
  return memo_fields[static_cast<size_t>(ordinal)];
}

int32_t memo_view_record() { return memo_record; }

void memo_view_reset() { missing_reported.clear(); }

int memo_view(int, char* text, int parameter) {
  const FieldRef ref = memo_view_field(parameter & 0xFF);
  const int area = field_ref_area(ref), index = field_ref_index(ref);
  WorkArea* wa = table_area(area);
  if (!wa || index < 0 || index >= wa->field_count) return 0;
  const std::string path = memo_path(area);
  if (missing_reported.count(path)) return 0;
  const int previous_window = current_window;

  char title[64];
  std::snprintf(title, sizeof title, " Memo field record N %ld ", static_cast<long>(memo_record));
  MemoText memo;
  failure_clear();
  int rc = memo_text_read(area, index, table_area(area)->record, kMemoViewCap, &memo);
  if (rc == kMemoFileMissing) {
    report_missing(memo_kind(area), path);
    win_select(previous_window);
    return 0;
  }
  if (rc != kMemoRead) {
    error_box(with_failure_reason("The memo text cannot be read"));
    win_select(previous_window);
    return 0;
  }
  if (memo.cut) {
    char line[96];
    std::snprintf(line, sizeof line, "The memo holds %llu bytes:",
                  static_cast<unsigned long long>(memo.full_length));
    message_box(10, 15, 15, 60, colour(kColourInformation), " Memo field ",
                (std::string(line) + "\nonly the first " + std::to_string(kMemoViewCap >> 20) +
                 " MB are shown")
                    .c_str());
  }

  std::vector<std::string> lines = memo_split_lines(memo.bytes);
  const bool started_empty = memo_field_block(area, index, table_area(area)->record) == 0;
  bool full = false;
  bool edit_now = started_empty;
  for (;;) {
    if (!edit_now) {
      std::vector<const char*> pointers;
      // The viewer shows text up to a NUL; a NUL inside a line shows as a blank.
      std::vector<std::string> shown = lines;
      for (std::string& s : shown)
        for (char& c : s)
          if (c == '\0') c = ' ';
      pointers.reserve(shown.size());
      for (const std::string& s : shown) pointers.push_back(s.c_str());
      const uint16_t end_keys[1] = {kKeyF3};
      ViewLinesOptions options;
      options.end_keys = end_keys;
      options.end_key_count = 1;
      options.footer = " F3 Edit ";
      options.start_full = full;
      options.ended_full = &full;
      options.table_text = true;
      int key = view_lines_with(title, kLeft, kRight, kTop, kBottom, pointers.data(),
                                static_cast<int>(pointers.size()) - 1, options);
      if (key != kKeyF3) break;
    }
    edit_now = false;
    if (may_edit(area, memo, path)) {
      std::vector<std::string> edited = lines;
      bool changed = false;
      int top = full ? 0 : kTop, left = full ? 0 : kLeft;
      int bottom = full ? screen_rows - 1 : kBottom, right = full ? screen_cols - 1 : kRight;
      if (edit_text_lines(title, top, left, bottom, right, &edited, &changed) == kTextEditSave &&
          changed) {
        std::string new_text = memo_join_lines(edited);
        if (save(area, index, new_text)) {
          lines = memo_split_lines(new_text);
          memo.bytes = new_text;
          memo.full_length = new_text.size();
        }
      }
    } else if (missing_reported.count(path)) {
      break;
    }
    if (started_empty) break;
  }
  put_marker(area, index, text);
  win_select(previous_window);
  return 0;
}

}  // namespace kovu

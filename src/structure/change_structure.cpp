// The change-structure command: the count of numbers a narrowed field cannot hold, the
// confirmation, the progress window and the messages around the rebuild
// (rebuild_table.cpp).
#include "structure/change_structure.h"

#include <string>
#include <vector>

#include "base/text_routines.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/text_fit.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr int kBarWidth = 41;

// The progress window of the copy: the bar on row 4 and the interruption question on
// Esc. Kept in one place so that it can move to the program's common progress code.
struct ChangeProgress {
  int window = -1;
  int drawn = 0;
};

// The table by its full path, as the other long operations name it.
std::string full_path(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : current_directory() + path;
}

void progress_open(ChangeProgress& p, const std::string& path) {
  p.window = win_open({.top = 8, .left = 15, .bottom = 14, .right = 65,
                       .attribute = colour(kColourProgress), .shadow = true});
  draw_frame(kDoubleFrame, 1, 3, 5, 47);
  win_centre(1, " Edit structure ");
  win_centre(2, " Change records base ");
  // 43 cells inside the frame, one kept free on each side.
  std::string shown = fit_path(full_path(path), 41);
  win_centre(3, shown.c_str());
  win_write(4, 5, std::string(kBarWidth, '\xB0').c_str());
  p.drawn = 0;
}

// Called after each block of records: the keyboard is looked at, and the bar moved,
// once per block rather than once per record, since each look flushes the screen.
int progress_advance(void* context, int32_t copied, int32_t count) {
  auto* p = static_cast<ChangeProgress*>(context);
  // Every key typed since the last block is read now, as a copy looking once per
  // record read them; none is left over for the screen after the copy.
  while (key_waiting()) {
    if (key_read() == kKeyEsc) {
      Window* w = win_get(p->window);
      int stop = ask_cancel_resume(w ? w->top + 4 : 12, w ? w->left - 5 : 10);
      win_select(p->window);
      if (stop == 1) return 1;
    }
  }
  int cells = count > 0 ? static_cast<int>(static_cast<int64_t>(copied) * kBarWidth / count) : 0;
  if (cells > p->drawn) {
    win_write(4, 5 + p->drawn, std::string(cells - p->drawn, '\xDB').c_str());
    p->drawn = cells;
  }
  return 0;
}

void progress_close(ChangeProgress& p) {
  if (p.window >= 0) win_close(p.window);
  p.window = -1;
}

// The text, and on the next line why the system refused (when it said).
void error_box(const char* text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", with_failure_reason(text).c_str());
}

// The new fields whose numbers are rewritten from a numeric field of another width or
// other decimals: only there can a value come out as asterisks.
std::vector<int> rewritten_numbers(const WorkArea* wa, int count) {
  std::vector<int> rows;
  for (int row = 1; row <= count; ++row) {
    const FieldDesc& nf = field_table[row];
    const FieldOrigin& origin = field_origin[row];
    if ((nf.type != 'N' && nf.type != 'F') || origin.changes == kNewField) continue;
    if (origin.source < 0 || origin.source >= wa->field_count) continue;
    const FieldDesc& old = wa->fields[origin.source];
    if ((old.type != 'N' && old.type != 'F') || (nf.type == 'F' && old.type != 'F')) continue;
    if (old.length == nf.length && old.decimals == nf.decimals) continue;
    rows.push_back(row);
  }
  return rows;
}

bool all_asterisks(const std::string& text) {
  return !text.empty() && text.find_first_not_of('*') == std::string::npos;
}

// How many stored numbers the new structure turns into asterisks (values that do not
// fit their new width), read from the file a block of records at a time. -1 when the
// file cannot be read.
int64_t numbers_cut_to_asterisks(int area, int count) {
  WorkArea* wa = table_area(area);
  if (!wa) return 0;
  const std::vector<int> rows = rewritten_numbers(wa, count);
  if (rows.empty()) return 0;
  const int32_t records = table_record_count(area);
  const int64_t length = wa->record_length;
  if (records <= 0 || length <= 0) return 0;
  const int64_t per_block = (1 << 20) / length > 0 ? (1 << 20) / length : 1;
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  int64_t cut = 0;
  for (int64_t r = 1; r <= records;) {
    int64_t n = records - r + 1 < per_block ? records - r + 1 : per_block;
    size_t bytes = static_cast<size_t>(n * length);
    if (file_read_at(wa->handle, wa->header_length + (r - 1) * length, block.data(), bytes) !=
        static_cast<int64_t>(bytes))
      return -1;
    for (int64_t i = 0; i < n; ++i) {
      const unsigned char* record = block.data() + i * length;
      for (int row : rows) {
        const FieldDesc& old = wa->fields[field_origin[row].source];
        std::string before(reinterpret_cast<const char*>(record + old.offset), old.length);
        if (all_asterisks(before)) continue;  // asterisks already
        std::string after =
            carried_value(field_table[row], field_origin[row], wa->fields, wa->field_count, record);
        if (all_asterisks(after)) ++cut;
      }
    }
    r += n;
  }
  return cut;
}

// Says how many numbers will be lost to asterisks before the user confirms.
void tell_numbers_cut(int64_t cut) {
  std::string text = std::to_string(cut) +
                     (cut == 1 ? " number does not fit its new width\nand will be stored as asterisks"
                               : " numbers do not fit their new width\nand will be stored as asterisks");
  message_box(10, 15, 15, 60, colour(kColourError), " Change ", text.c_str());
}

}  // namespace

int change_structure(int new_field_count) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return 0;
  if (structure_unchanged(area, new_field_count)) return 0;
  const std::string path = wa->name;
  int64_t cut = numbers_cut_to_asterisks(area, new_field_count);
  if (cut > 0) tell_numbers_cut(cut);
  std::string message = "~CHANGE " + text_upper(last_component(path)) + "?";
  if (ask_ok_cancel(11, 10, " Change ", message.c_str(), "", 0) != 1) return 1;

  ChangeProgress progress;
  RebuildObserver observer;
  if (table_record_count(area) > 0) {
    progress_open(progress, path);
    observer.records_copied = progress_advance;
    observer.context = &progress;
  }
  std::vector<CdxTagSpec> structural = structural_cdx_before_restructure(area);
  int result = rebuild_table(area, new_field_count, observer);
  progress_close(progress);
  // Refused before anything was rewritten: the table is still open, its index right.
  if (table_area(area)) structural_cdx_restructure_abandoned(area);
  switch (result) {
    case kWorkTableNotCreated:
      error_box(with_failure_reason("Error creating system base!").c_str());
      return 0;
    case kRebuildLocked:
      error_box("Table is locked by another program!");
      return 0;
    case kRebuildOpenElsewhere:
      error_box(kOpenElsewhereText);
      return 0;
    case kRebuildRefused:
      error_box("This table's format cannot be rebuilt!");
      return 0;
    case kRebuildReadOnly:
      error_box("Table is read only!");
      return 0;
    case kRebuildFailed:
      error_box("Structure not changed: write error!");
      break;
    default:
      break;
  }
  int reopened = table_open(path);
  current_area = static_cast<int16_t>(reopened);
  // Another program may have taken the new table for itself in the meantime.
  if (reopened < 0) error_box(with_failure_reason("Error opening " + path + "!").c_str());
  if (reopened >= 0 && result == kRebuilt) {
    std::string told;
    StructuralOpen made = structural_cdx_after_restructure(reopened, structural, &told);
    if (!told.empty())
      message_box_fitted(made == kStructuralReadOnly ? colour(kColourError) : colour(kColourInformation),
                         nullptr, told, MessageFit::kWidenLongest);
  }
  return 1;
}

}  // namespace kovu

// The bitmap editor, and Ctrl-E on the main screen. See bitmap_editor.h.
//
// The form is read in overwrite mode whatever the user's insert mode is, since a digit
// typed in insert mode would push the last one out; insert mode is put back after.
#include "tools/bitmap_editor.h"

#include <cstring>
#include <string>

#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/failure_reason.h"
#include "platform/key_codes.h"
#include "session/session.h"

namespace kovu {

namespace {

struct TableByte {
  int area = -1;
  int32_t recno = 0;
  int at = 0;  // offset within the record
};

void refused(const char* title, const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), title, text.c_str());
}

// The record byte at a 1-based file position; false when it is not one of a record.
bool locate(int area, int64_t position, TableByte* where) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->record_length == 0) return false;
  int64_t offset = position - 1 - wa->header_length;
  if (offset < 0) return false;
  int64_t recno = offset / wa->record_length + 1;
  if (recno > table_record_count(area)) return false;
  where->area = area;
  where->recno = static_cast<int32_t>(recno);
  where->at = static_cast<int>(offset % wa->record_length);
  return true;
}

// The byte as stored now (read under the record's lock); -1 when it cannot be read.
int read_byte(const TableByte& b) {
  if (table_go(b.area, b.recno) != kMoved) return -1;
  return table_area(b.area)->record[b.at];
}

// Rewrites the record with the byte changed. Reading it again first keeps whatever
// another program wrote into its other bytes while the editor was open.
int write_byte(const TableByte& b, int value) {
  if (table_go(b.area, b.recno) != kMoved) return -1;
  table_area(b.area)->record[b.at] = static_cast<unsigned char>(value);
  RecordWriteResult rc = table_write_record(b.area, b.recno);
  if (rc != kRecordWritten) table_go(b.area, b.recno);
  return rc;
}

// The editor's window and form; the new value, or -1 after Esc.
int edit(int value) {
  char digits[9];
  bitmap_digits(value, digits);
  bool saved_insert = insert_mode;
  insert_mode = false;
  int window = win_open({.top = 10, .left = 5, .bottom = 14, .right = 35,
                         .attribute = colour(kColourDialogWindow),
                         .keep_cursor = true, .shadow = true});
  cursor_shape(2, 7);
  draw_frame(kDoubleFrame, 1, 3, 3, 27);
  char shown[4] = {' ', static_cast<char>(value), ' ', '\0'};
  win_write_n(1, (win_width(0) - 3) / 2, shown, 3);
  win_write(2, 4, " Edit bitmap: ");
  const Zone close_box[] = {{9, 11, 11, 11, kKeyEsc, 0}};
  form_field_attr(colour(kColourDialogInput));
  field_add_text(2, 18, digits);
  field_size(8, 8);
  field_picture("11111111");
  field_zones(close_box, 1);
  int key = form_read();
  win_close(window);
  insert_mode = saved_insert;
  cursor_shape(6, 7);
  if (key == kKeyEsc || key == kKeyCtrlQ) return -1;
  return bitmap_value(digits);
}

}  // namespace

void bitmap_digits(int value, char digits[9]) {
  for (int bit = 0; bit < 8; ++bit) digits[bit] = (value >> (7 - bit)) & 1 ? '1' : '0';
  digits[8] = '\0';
}

int bitmap_value(const char* digits) {
  int value = 0;
  for (int bit = 0; bit < 8; ++bit) value = value * 2 + (digits[bit] == '1' ? 1 : 0);
  return value;
}

int edit_bitmap(int64_t position, int file_flag, int value) {
  TableByte where;
  if (file_flag) {
    int area = current_area;
    if (!locate(area, position, &where)) return 0;
    if (table_read_only(area)) {
      refused(" Base marked READ-ONLY ", "Operation failed");
      return 0;
    }
    failure_clear();
    value = read_byte(where);
    if (value < 0) {
      refused(" Error ", with_failure_reason("The record cannot be read"));
      return 0;
    }
  }
  int edited = edit(value & 0xFF);
  if (edited < 0) return 0;
  if (file_flag) {
    failure_clear();
    int rc = write_byte(where, edited);
    if (rc != 0) {
      refused(" Error ", rc == kRecordDuplicateKey ? std::string("Key already in a unique index")
                                  : with_failure_reason("Record not written"));
      return 0;
    }
  }
  return edited;
}

int edit_form_character(int value) { return edit_bitmap(0, 0, value); }

void run_edit_bitmap(CommandCall& call) {
  WorkArea* wa = table_area(current_area);
  if (!wa || call.recno <= 0) return;
  int64_t position = static_cast<int64_t>(wa->header_length) +
                     static_cast<int64_t>(call.recno - 1) * wa->record_length + 1;
  edit_bitmap(position, 1, 0);
}

}  // namespace kovu

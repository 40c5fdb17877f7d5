// The field list: one scrolling, framed list of fields used in six modes — choosing a
// field of the current table (field information, the calculator's and the sum's pick,
// the pick of search and replace), marking the fields the main screen shows, and
// typing or editing a structure in the field table with a dialog per row.
//
// Modes 0, 1, 2 and 4 list the current table's fields; modes 3 and 5 list the rows of
// the field table (field_table.h), the last of them an empty row on which Enter adds a
// field. Mode 3 starts from the empty row alone (the caller resets the field table
// first); mode 5 starts with one row per field of the current table (the caller fills
// the field table from it first, field_table_fill). The list never holds more than
// kMaxStructureFields fields in modes 3 and 5: once the field table is full, the empty
// row does not become a field and Ins does nothing.
//
// The marks belong to the main screen: it connects its marks (one byte per table
// field, from index 1) and a rebuild callback with field_list_connect, and modes 0, 1
// and 2 change them. A list that is left in modes 0, 1, 2 or 4 calls the rebuild
// callback, which rebuilds the shown fields and their columns from the marks
// (shown_field_columns gives the layout). Marks beyond the connected capacity cannot
// be set.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/work_area.h"

namespace kovu {

enum FieldListMode {
  kListInformation = 0,    // " Field Information " (F2)
  kListCalculator = 1,     // the calculator's pick: numeric or float fields only
  kListSum = 2,            // the sum's pick: numeric or float fields only
  kListInputFields = 3,    // " Input fields ": a new structure
  kListPick = 4,           // " Select Field: " and the replace picks (Ctrl-F7 and others)
  kListEditStructure = 5,  // " Edit structure " (Shift-F3)
};

// What the main screen lends the list.
struct FieldDisplay {
  uint8_t* marks = nullptr;  // field_marks: entry i for table field i, from 1
  int mark_capacity = 0;     // entries of `marks`, entry 0 included
  // Rebuilds the shown fields and their columns from the marks.
  void (*rebuild)(void* context) = nullptr;
  void* context = nullptr;
};
void field_list_connect(const FieldDisplay& display);

// The list in a window over the given rectangle with its frame and colour. Results:
// modes 0 and 1 the chosen field's position among the shown fields (its number in the
// table when no field is marked), -2 when the chosen field is not shown; mode 2 the
// chosen field's number; mode 4 the chosen field's number, -1 on F2; modes 3 and 5 the
// row count - 1 on F2 (the rows in the field table from 1, blank rows not yet
// removed). Esc gives -1 in every mode, and so does a list with no table to show.
int16_t field_list(int top, int left, int bottom, int right, const char* title, uint32_t attribute,
                   const char* frame, int mode);
// The list as every caller places it: rows 4 to 20, columns 11 to 67, double frame,
// the field-list colour (the create-table colour in modes 3 and 5).
int16_t field_list_standard(const char* title, int mode);

// The table field number (from 1) chosen by the last call, 0 when none was.
extern int field_list_chosen;
// Mode 1: the chosen field's value in the current record, read as a number.
extern double field_list_value;

// The column layout of the shown fields: `columns` gets entry 0 = 0 and entry i = entry
// i - 1 + the width of shown field i + 2, where a field's width is its length (11 for
// a date) or the length of its name, whichever is wider. The shown fields are the
// marked ones in table order, or every field when none is marked (marks beyond
// `mark_capacity` count as unmarked). Returns the number of shown fields.
int shown_field_columns(const FieldDesc* fields, int count, const uint8_t* marks, int mark_capacity,
                        std::vector<int32_t>* columns);

}  // namespace kovu

// The field dialog of the structure list: one row of the field table edited in a small
// form of four inputs (name, type, width, decimals), each checked as the cursor leaves
// it, and the whole row checked again when the form is accepted.
//
// Invariants: the row is written only when the form is accepted; Esc leaves the row
// and its origin exactly as they were. The empty last row becomes a field only when
// the field table has room for one more (kMaxStructureFields), so no write ever goes
// past the field table.
#pragma once

#include <cstdint>

#include "engine/work_area.h"

namespace kovu {

// The rows of a structure list: `count` rows from 1, the last of them the empty row
// on which Enter adds a field; `current` the row the highlight is on.
struct StructureRows {
  int count = 1;
  int current = 1;
};

// Why a value is refused (0 accepted).
enum FieldCheck {
  kFieldOk = 0,
  kNameBlank,
  kNameFirstCharacter,  // a digit or "_"
  kNameCharacter,       // a character a field name cannot hold
  kNameDuplicate,       // the name of another row, case aside
  kTypeUnknown,
  kWidthRefused,
  kDecimalsRefused,
};

// A name of 10 characters (blank-padded) for `row` of a list of `row_count` rows; the
// other rows 1 .. row_count - 1 of the field table are the names it must not repeat.
// A name with a leading blank is let through: its row is dropped before the table is
// made. Letters, digits and "_" are the only characters a field name keeps in a
// table, so any other character (a blank inside the name included) is refused.
int field_name_check(const char* name, int row, int row_count);
// First letter upper-cased, the rest lower-cased (ASCII letters), 10 characters.
void field_name_case(char* name);
// Upper-cases *type in place; one of L, M, N, F, C, D.
int field_type_check(char* type);
int field_width_check(char type, int width);
int field_decimals_check(char type, int width, int decimals);
// All four, for a row about to be stored.
int field_row_check(const char* name, char type, int width, int decimals, int row, int row_count);

// The dialog for rows.current. Returns 1 when the row was stored, 0 on Esc (or when the
// empty row cannot become a field because the table is full). When the empty last row
// became a field, rows.count has grown, rows.current is the new empty row and
// *row_added is set. A stored row that came from the table gets its `changes`
// recomputed against table field `source` of `table_fields`.
int field_dialog(uint32_t attribute, StructureRows& rows, const FieldDesc* table_fields,
                 int table_field_count, bool* row_added);

}  // namespace kovu

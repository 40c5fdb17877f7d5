// Insert record (Shift-F4): a blank record, a copy of the current one or of a record
// chosen by number, before or after the current record.
//
// The current record is taken by its record number; with a controlling index the
// screen then moves to wherever the inserted record stands in the index's order.
#include "commands/insert_command.h"

#include <cstring>
#include <vector>

#include "commands/command_dialogs.h"
#include "commands/record_insert.h"
#include "engine/binary_fields.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

void run_insert_record(CommandCall& call) {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  int where = ask_two_way(call.anchor_row, call.anchor_col, call.colour, " Insert Record ",
                          "Before current record    After current record");
  if (where == 0) return;
  int what = ask_three_way(call.anchor_row + 1, call.anchor_col, call.colour, " Insert record ",
                           "What record insert?", "", 0, 1);
  if (what == 0) return;
  const int32_t current = call.recno;
  if (current < 1 || table_go(area, current) != kMoved) return;
  wa = table_area(area);
  std::vector<unsigned char> bytes(wa->record_length, ' ');
  binary_fields_blank(wa, bytes.data());
  if (what == 2) {
    std::memcpy(bytes.data(), wa->record, wa->record_length);
  } else if (what == 3) {
    int32_t chosen = 0;
    if (!ask_number(10, 15, 14, 65, " Record for Insert ", " Input record number:", &chosen))
      return;
    if (chosen < 1 || chosen > table_record_count(area)) return;
    if (table_go(area, chosen) != kMoved) return;
    wa = table_area(area);
    std::memcpy(bytes.data(), wa->record, wa->record_length);
  }
  int32_t target = current + (where == 2 ? 1 : 0);
  if (record_insert(target, bytes.data()) != 0) return;
  int32_t position = position_of_record(area, target);
  call.found = position > 0 ? position : 1;
  call.done = true;
}

}  // namespace kovu

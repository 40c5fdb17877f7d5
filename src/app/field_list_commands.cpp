// Field Information (F2): the field list, whose marks decide which fields the main
// screen shows.
#include "app/app_commands.h"
#include "app/main_screen.h"
#include "engine/table.h"
#include "session/session.h"
#include "structure/field_list.h"

namespace kovu {

namespace {

// The marks decide the shown fields; with none marked every field is shown.
void rebuild_shown_fields(void*) {
  WorkArea* wa = table_area(current_area);
  if (!wa) return;
  int marked = 0;
  for (int i = 1; i <= wa->field_count; ++i)
    if (field_marks[i]) ++marked;
  shown_field_count = marked > 0 ? marked : wa->field_count;
  build_shown_columns(current_area);
}

void lend_marks() {
  FieldDisplay display;
  display.marks = field_marks;
  display.mark_capacity = kMaxFields + 1;
  display.rebuild = rebuild_shown_fields;
  field_list_connect(display);
}

}  // namespace

void run_field_list(CommandCall& call) {
  lend_marks();
  int16_t chosen = field_list_standard(" Field Information ", kListInformation);
  call.done = chosen != -1;
  call.found = chosen > 0 ? chosen : 0;
}

}  // namespace kovu

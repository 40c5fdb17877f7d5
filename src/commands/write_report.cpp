// Messages about failed writes and indexes set aside. See write_report.h.
#include "commands/write_report.h"

#include "commands/index_command.h"
#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/failure_reason.h"
#include "platform/file_names.h"
#include "session/filter_list.h"
#include "session/ordered_positions.h"

namespace kovu {

namespace {

void error_box(const std::string& text) {
  message_box_fitted(colour(kColourError), " Error ", text, MessageFit::kBreakLines);
}

// The order changed under the main screen.
void forget_order() {
  ordered_positions_forget();
  filter_rebuild();
}

}  // namespace

void show_failure(const std::string& text) { error_box(with_failure_reason(text)); }

void show_index_set_aside(int area, const std::string& done) {
  std::string why = failure_reason();
  if (why.empty()) {
    for (int handle : open_indexes(area))
      if (ntx_damage(handle) != kNtxSound) {
        why = ntx_damage_reason(handle);
        break;
      }
  }
  for (int handle : open_indexes(area)) ntx_take_new_damage(handle);
  forget_order();
  error_box(done + ", index not updated" + (why.empty() ? "" : "\n" + why) +
            "\nRebuild the index with F6");
}

bool report_new_index_damage(int area) {
  bool shown = false;
  for (int handle : open_indexes(area)) {
    if (!ntx_take_new_damage(handle)) continue;
    IndexHandle* ix = ntx_handle(handle);
    std::string name = ix ? last_component(ix->name) : std::string("An index");
    if (!shown) forget_order();
    shown = true;
    error_box(name + " is set aside\n" + ntx_damage_reason(handle) + "\nRebuild it with F6");
  }
  return shown;
}

}  // namespace kovu

// The guard for tables with a structural compound index. See structural_index.h.
#include "app/structural_index.h"

#include <string>

#include "engine/cdx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

int structural_index_guard(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->read_only) return 0;
  int flags = table_header_flags(area);
  if (flags < 0 || !(flags & kTableHasStructuralIndex)) return 0;
  std::string index = cdx_structural_path(table_area(area)->name);
  if (!file_exists(index)) return 0;
  table_make_read_only(area);
  std::string text = "The table's index " + last_component(index) +
                     "\ncannot be kept up to date here:\nthe table is open read-only.";
  message_box(10, 15, 15, 60, colour(kColourInformation), nullptr, text.c_str());
  return 1;
}

}  // namespace kovu

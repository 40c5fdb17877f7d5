// The structural compound index of the main screen's table. See structural_index.h.
#include "app/structural_index.h"

#include <string>

#include "engine/cdx.h"
#include "engine/fpt_compress.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/file_io.h"
#include "session/ordered_positions.h"

namespace kovu {

int structural_index_open(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return kStructuralNone;
  // The memo file is read through the pointers a compression may have left half
  // rewritten: it is finished (or undone) before anything reads it.
  if (file_exists(fpt_compress_journal_name(wa->name))) fpt_compress_recover(area);
  const bool read_only_before = wa->read_only;
  std::string text;
  StructuralOpen rc = structural_cdx_open(area, &text);
  // A table that may not be written anyway needs no word of an index that could not
  // be kept right; so the user is told that once.
  if (rc == kStructuralReadOnly && read_only_before) text.clear();
  if (!text.empty()) {
    uint32_t attr = rc == kStructuralReadOnly ? colour(kColourError) : colour(kColourInformation);
    message_box_fitted(attr, nullptr, text, MessageFit::kWidenLongest);
  }
  return rc;
}

void structural_index_close(int area) {
  WorkArea* wa = table_area(area);
  if (!wa || wa->compound_files <= 0) return;
  cdx_close_all(area);
  ordered_positions_forget();
}

}  // namespace kovu

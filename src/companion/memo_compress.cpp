// The companion's memo compression. See memo_compress.h.
#include "companion/memo_compress.h"

#include "companion/result_box.h"
#include "engine/fpt_compress.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/failure_reason.h"

namespace kovu {

// "Успешно закомпpессиpовали!" and "Hеуспешно закомпpессиpовали!": each "p" is the
// Latin letter, and so is the "H" of the second.
const char kCompressDoneText[] =
    "\x93\xE1\xAF\xA5\xE8\xAD\xAE \xA7\xA0\xAA\xAE\xAC\xAF" "p" "\xA5\xE1\xE1\xA8" "p"
    "\xAE\xA2\xA0\xAB\xA8!";
const char kCompressFailedText[] =
    "H\xA5\xE3\xE1\xAF\xA5\xE8\xAD\xAE \xA7\xA0\xAA\xAE\xAC\xAF" "p" "\xA5\xE1\xE1\xA8" "p"
    "\xAE\xA2\xA0\xAB\xA8!";

int memo_compress_run(int area) {
  constexpr uint32_t kWindowColour = 0x70;
  int window = win_open({.top = 8, .left = 10, .bottom = 12, .right = 70,
                         .attribute = kWindowColour, .frame = kDoubleFrame,
                         .frame_attr = kWindowColour, .title = " Compress FPT file ",
                         .title_attr = kWindowColour, .shadow = true});
  win_write(1, 1, " Compress in progress,wait please... ");
  display_flush();
  failure_clear();
  int rc = -1;
  {
    TableExclusive exclusive(area);
    if (exclusive.result == 0) rc = fpt_compress(area);
  }
  win_close(window);
  if (rc == 0)
    result_box(colour(kColourInformation), nullptr, kCompressDoneText);
  else
    result_box(colour(kColourError), nullptr, with_failure_reason(kCompressFailedText));
  return 0;
}

}  // namespace kovu

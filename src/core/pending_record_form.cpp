// Stand-in for the record edit form until it is built: nothing is edited and every
// call reports a cancelled form, so F3, Ins and Ctrl-F4 change no record.
#include "core/main_commands.h"

namespace kovu {

int record_form(int32_t, bool) { return 0; }

}  // namespace kovu

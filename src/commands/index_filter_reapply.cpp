// The filter rebuilt after the index commands change the main screen's order.
//
// The filter command lives apart; until it is linked in here this does nothing, and
// the filter list (a snapshot in the order it was built in) stays as it was. The
// connection is one call: when filter_count >= 0, filter_apply(true).
#include "commands/index_commands.h"

namespace kovu {

void reapply_filter_if_on() {}

}  // namespace kovu

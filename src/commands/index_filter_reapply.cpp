// The filter rebuilt after the index commands change the main screen's order, so that
// the filtered view follows the new order.
#include "commands/filter_command.h"
#include "commands/index_commands.h"
#include "commands/visible_positions.h"

namespace kovu {

void reapply_filter_if_on() {
  if (filter_count >= 0) filter_apply(true);
}

}  // namespace kovu

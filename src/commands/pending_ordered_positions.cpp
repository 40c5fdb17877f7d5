// Stand-in for positions in index order until the record order layer (table_top,
// table_skip) is linked in: the positions are the record numbers. Replace the body
// with table_top (area) followed by table_skip (area, n - 1).
#include "commands/visible_positions.h"
#include "engine/table.h"

namespace kovu {

int go_to_ordered_position(int area, int32_t n) { return table_go(area, n); }

}  // namespace kovu

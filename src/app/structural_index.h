// What the main screen does with a table whose header marks a structural compound
// index (the table-flags byte, bit 0) that lies beside it: this program does not keep
// such an index in step with its writes yet, so such a table must not be written
// here, or every program that reads the index would find wrong records. The decision
// lives in this one function, to be replaced by opening the index with the table once
// record writes keep it right.
#pragma once

namespace kovu {

// When the table of `area` marks a structural index and the index file is there, the
// table is made read-only and the user is told so; a table that is read-only already
// is left as it is, so the user is told once. 1 when it was made read-only, else 0.
int structural_index_guard(int area);

}  // namespace kovu

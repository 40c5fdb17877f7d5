// What the main screen does with a table whose header marks a structural compound
// index: it opens that index with the table (engine/structural_cdx.h), so that every
// write keeps its tags right, and tells the user once, when the table is opened, of an
// index that is missing, one that cannot be kept right here (the table is then open
// read-only) or one that had to be rebuilt.
#pragma once

namespace kovu {

// Opens the structural index of the table of `area` (a memo compression a kill left
// half done is finished first) and shows what the user must know. The
// StructuralOpen code.
int structural_index_open(int area);

// Closes the area's compound indexes, for a program that may replace them (the
// companion); structural_index_open opens the structural one again.
void structural_index_close(int area);

}  // namespace kovu

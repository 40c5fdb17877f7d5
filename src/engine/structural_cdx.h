// A table's structural CDX file: the compound index whose presence the table's header
// marks (the table-flags byte, kTableHasStructuralIndex) and which lies beside it
// under the table's name. Programs of the FoxPro family open it with the table and
// keep every tag of it right through every write; so does this program.
//
// Opening it decides whether the table may be written here:
// - no mark: nothing to do;
// - the mark but no file: the table opens as it is (the other programs would refuse
//   it, or open it without the index), and the caller says so;
// - the file cannot be read as a compound index, or a tag's key or condition cannot be
//   computed here: the table is made read-only, and the caller says why;
// - the file's update marker tells of a write cut short (its tags may name wrong
//   records): it is rebuilt when the table can be had exclusively, else the table is
//   made read-only.
// Once open, the file is kept right by the area's index hooks (engine/index_hooks.h).
#pragma once

#include <string>
#include <vector>

#include "engine/cdx.h"

namespace kovu {

enum StructuralOpen : int {
  kStructuralNone = 0,      // the table marks no structural index
  kStructuralOpened = 1,    // open, and every record write keeps it right
  kStructuralMissing = 2,   // marked, but there is no such file
  kStructuralReadOnly = 3,  // open or not, it cannot be kept right: the table is read-only
  kStructuralRebuilt = 4,   // a write was cut short; the file was rebuilt and is open
};

// Opens the structural index of the area's table when its header marks one. The
// text for the user (several lines, "\n" between) goes to *message for every outcome
// but kStructuralNone and kStructuralOpened. Calling it again for an area whose file
// is open already gives kStructuralOpened.
StructuralOpen structural_cdx_open(int area, std::string* message);

// The area's open structural CDX file, or -1.
int structural_cdx_file(int area);

// A structure change rewrites every record under new field places and lengths, so the
// structural index must be made anew for the new table. Before the table is
// rewritten: the open structural file's tag list, its update marker left saying '1'
// (a kill before the index is made anew leaves it to be rebuilt); empty when the area
// has none.
std::vector<CdxTagSpec> structural_cdx_before_restructure(int area);
// The change was refused before any record was rewritten (the area is still open): the
// marker says '0' again.
void structural_cdx_restructure_abandoned(int area);
// After the new table is open: the index made anew from the tags whose expressions
// still compile against the new fields (the others are left out, and *message names
// them). kStructuralOpened, or kStructuralReadOnly when it could not be made (the
// table is read-only then, *message says why).
StructuralOpen structural_cdx_after_restructure(int area, const std::vector<CdxTagSpec>& tags,
                                                std::string* message);

}  // namespace kovu

// Change structure: the current table rebuilt with the fields of the field table, its
// records carried over field by field a block at a time, the work table then put in the
// old file's place.
//
// Safety: the work table is created beside the table as a work file (platform/
// work_file.h: a short unique name, never an existing file, claimed by its descriptor
// while this run lives; so the final rename stays on one file system), filled, synced,
// and only then renamed over the table, with the directory synced after. A crash or a
// kill at any moment therefore leaves either the old table untouched or the new one
// complete; a work table a killed run left behind is removed by a later run's sweep
// (when a table in that directory is opened), and every failure of this run removes
// its own at once. The old table is never written. The rebuild runs only while no other
// program has the table open (its exclusive form, taken without waiting): another
// program's open would go on reading and writing the old file after the swap. While the
// copy runs the old table also holds the whole-file lock, so no write of a program that
// does not announce its opens falls between the copy and the swap.
//
// Memo files: the memo file keeps its name and place, so memo fields that stay keep
// their texts. Adding the first memo field to a table that has no memo file creates
// an empty one; removing the last memo field leaves the memo file where it is. The
// version byte of a table with memo fields is kept when memo fields stay (an FPT or
// dBASE IV memo file is then still read as before). The language-driver byte is kept.
#pragma once

#include <cstdint>
#include <string>

#include "engine/work_area.h"
#include "structure/field_table.h"

namespace kovu {

// What the rebuild reports to its caller while it runs.
struct RebuildObserver {
  // After each block of records appended (a few thousand at most, see
  // rebuild_records_per_block), `copied` of `count` done: 0 to go on, 1 to stop (the
  // rebuild is then not completed and the work table deleted).
  int (*records_copied)(void* context, int32_t copied, int32_t count) = nullptr;
  // At each step of the swap: "synced", "renamed", "directory synced".
  void (*step)(void* context, const char* what) = nullptr;
  void* context = nullptr;
};

enum RebuildResult {
  kRebuilt = 0,
  kRebuildInterrupted = 1,
  kWorkTableNotCreated = -1,  // nothing changed, the table is still open
  kRebuildFailed = -2,        // a read, write, sync or rename failed; the table is as it was
  kRebuildLocked = -3,        // another program holds a lock; the table is still open
  kRebuildRefused = -4,       // a format this rebuild would damage; the table is still open
  kRebuildReadOnly = -5,      // the table is still open
  kRebuildOpenElsewhere = -6, // another program has the table open; it is still open here
};

// True when rows 1 .. count of the field table are exactly the table's fields.
bool structure_unchanged(int area, int count);
// How a new field's bytes come from an old record: blanks, the old field's characters
// cut or padded to the new width, or a value worked out from them (carried_value).
enum CarryKind { kCarryBlanks, kCarryCharacters, kCarryComputed };
CarryKind carry_kind(const FieldDesc& new_field, const FieldOrigin& origin,
                     const FieldDesc* old_fields, int old_count);
// The new field's bytes (exactly its width) for one old record, by the conversion
// rules: blanks for a new row; the old characters cut or padded for a character field
// and for a field of the same type and layout; convert_number for a numeric or float
// field whose width or decimals changed (a float into a numeric too); "1" or "0" for a
// logical into a numeric; blanks for a character into a numeric and for any other
// change of type into a date, logical, memo or float field.
std::string carried_value(const FieldDesc& new_field, const FieldOrigin& origin,
                          const FieldDesc* old_fields, int old_count,
                          const unsigned char* old_record);
// Rebuilds the table open in `area` with rows 1 .. count of the field table. After
// kRebuilt, kRebuildInterrupted and kRebuildFailed the area is closed (the caller
// reopens the table from its path); otherwise it is still open and unchanged.
int rebuild_table(int area, int count, const RebuildObserver& observer);
// Records the rebuild reads, converts and writes per step for records of these
// lengths: about a megabyte of either, at most a few thousand, so that the keyboard is
// looked at and the bar moved often enough. Tests may fix it (to have many steps in a
// small table); 0 restores the default.
int32_t rebuild_records_per_block(int old_length, int new_length);
void rebuild_set_records_per_block(int32_t records);

// The command: nothing to do (0, no message), the confirmation (declined: 1), the
// rebuild with its progress window, then the table reopened as the current table (1).
// 0 also when the work table could not be made.
int change_structure(int new_field_count);

}  // namespace kovu

// Creating memo files: the empty DBT a table with memo fields needs from its first
// moment, and the creation of a table together with it.
//
// The empty DBT is the dBASE III layout every reader of these tables accepts: one
// 512-byte block holding the next free block number 1 (32 bits at offset 0), the dBASE
// III mark 3 at offset 16 and the block size 512 at offset 20 (where dBASE IV and this
// program's reader look for it); memo texts then start at block 1.
//
// A table and its memo file are made as a pair: a table marked as having memo fields
// never stands without its memo file, and when the memo file cannot be made the table
// just made is removed again. Replacing a table replaces its memo files with it: they
// hold texts of records that are gone.
#pragma once

#include <string>

#include "engine/memo_kind.h"
#include "engine/table.h"

namespace kovu {

constexpr int kDbtBlockSize = 512;

// The DBT or FPT file that belongs to a table's path: found in its directory without
// regard to case; a name that does not exist yet takes the case of the table's name.
std::string memo_dbt_path(const std::string& table_path);
std::string memo_fpt_path(const std::string& table_path);

// True when one of the fields is a memo field.
bool fields_have_memo(int field_count, const FieldSpec* fields);

// Writes the empty DBT of a table. With `replace` an existing file of that name is
// replaced; without, it must not exist. 0, or -1 with the reason noted and no file left
// behind.
int memo_create_empty(const std::string& table_path, bool replace);

// table_create, and for fields with a memo field the empty DBT beside the table: the
// area of the new table, or -1 with the reason noted and neither file made. With
// `must_be_new` neither file may exist yet. Without it the caller has the user's word
// that both may be replaced: a table that stood there loses its old memo files (a DBT
// the new table does not use, and any FPT), and a DBT the new table needs is made
// afresh.
int table_create_with_memo(const std::string& name, int field_count, const FieldSpec* fields,
                           bool must_be_new);
// The same with a memo file of the given kind for a table with memo fields: dBASE III
// (the empty DBT above, version byte 0x83), dBASE IV (a DBT of `block_size` blocks,
// version byte 0x8B) or FoxPro (an FPT of `block_size` blocks, version byte 0xF5).
int table_create_with_memo_kind(const std::string& name, int field_count, const FieldSpec* fields,
                                bool must_be_new, MemoKind kind, uint32_t block_size);

}  // namespace kovu

// The removal journal: a small file beside a table that lets the next open finish a
// pack, range removal or truncation whose process died half-way.
//
// Name: the table's path with ".pkj" appended, in the case of the table's name
// (sales.dbf -> sales.dbf.pkj, SALES.DBF -> SALES.DBF.PKJ), looked for without regard
// to case. Appending keeps sales.dbf and sales.dat apart. A table name too long for the
// suffix gives a shortened name that stays within the system's limit (accompanying_name).
//
// Format (all numbers little-endian):
//   preamble, 64 bytes at offset 0, written once before anything else:
//     0 "KOVUREM1"   8 kind (u32: 1 pack, 2 range removal, 3 truncation, 4 insertion)
//    12 record length (u32)   16 header length (u32)   20 slot stride (u32)
//    24 record count when the operation began (i64)
//    32 truncation: the new count; range removal: first removed position (i64)
//    40 range removal: the position after the last removed (i64)
//    48 witness (u64): checksums of records that tell the table the journal was written
//       for from another one (see table_pack.cpp); 0 in journals of older builds, which
//       are then checked by their record count alone
//    56 checksum of bytes 0-55 (u64)
//   two slots, slot i at 64 + i × stride (pack and range removal only), each:
//     0 "KOVUSLOT"   8 sequence (u64, the newest valid slot counts)
//    16 r: source position of the next record to process (i64)
//    24 d: destination position of the next record kept (i64)
//    32 s: number of records saved after this header (i64)
//    40 keep_from: from this source position on every record is kept (i64)
//    48 checksum of the record at destination d-1 (0 when d = 0): resuming is
//       refused on a table that does not hold it there (one restored from a copy)
//    56 checksum of bytes 0-55 and of the saved records (u64)
//    64 s records: the original contents of source positions r .. r+s-1
// Positions count records from 0. A slot written only in part fails its checksum, and
// the other slot, still describing the state before it, is used instead.
//
// The file is written whole at its creation, preamble and two empty slots, so that a
// full disk shows before the table is touched and the slots never need new space.
#pragma once

#include <cstdint>
#include <string>

#include "base/owned_buffer.h"

namespace kovu {

enum RemovalKind : uint32_t {
  kRemovalPack = 1,
  kRemovalRange = 2,
  kRemovalTruncation = 3,
  kRemovalInsert = 4,  // not a removal: records move up to make room (table_insert.h)
};

struct RemovalPlan {
  uint32_t kind = 0;
  uint32_t record_length = 0;
  uint32_t header_length = 0;
  uint32_t stride = 0;
  int64_t count = 0;
  int64_t first = 0;
  int64_t last = 0;
  uint64_t witness = 0;
};

struct RemovalSlot {
  uint64_t sequence = 0;
  int64_t r = 0;
  int64_t d = 0;
  int64_t saved = 0;
  int64_t keep_from = 0;
  uint64_t last_kept = 0;
};

struct RemovalJournal {
  std::string path;
  int fd = -1;
  RemovalPlan plan;
  uint64_t sequence = 0;  // of the newest slot written or found
  int next_slot = 0;
  OwnedArray<unsigned char> buffer;  // one slot image, stride bytes
};

constexpr int kJournalHeader = 64;

std::string journal_path_for(const std::string& table_path);
// Creates (replacing any stale one) the journal and writes its preamble and room for its
// slots: 0, or -1 with no journal left.
int journal_create(const std::string& table_path, const RemovalPlan& plan, RemovalJournal* j);
// Writes the slot after the newest, saved records (slot.saved of them) included.
int journal_write_slot(RemovalJournal* j, const RemovalSlot& slot, const unsigned char* saved);
// Opens an existing journal: 0 none; 1 found with a valid preamble (*has_slot tells
// whether a valid slot exists; its saved records are at *saved, inside j->buffer);
// 2 a journal whose preamble is torn (nothing of the operation was done); -1 unreadable.
int journal_open(const std::string& table_path, RemovalJournal* j, bool* has_slot,
                 RemovalSlot* slot, const unsigned char** saved);
// FNV-1a over 8-byte words: tells a torn write from a whole one, a record from another.
uint64_t journal_checksum(const unsigned char* p, size_t n);
// Closes the journal and, when `remove`, deletes it, emptying it first so that a file
// that cannot be deleted describes nothing: 0, or -1 when it could be neither emptied
// nor deleted.
int journal_close(RemovalJournal* j, bool remove);

}  // namespace kovu

// The CDX compound index format, byte for byte, in one place.
//
// A CDX file is a set of B+ trees of 512-byte nodes. Each tree (a "tag") has a
// 1024-byte header: 512 bytes of fields, then a 512-byte pool holding the key
// expression and the FOR expression as texts, each with its NUL. The file's own header
// at offset 0 has the same form and heads the tag directory: a tree whose keys are the
// tag names (10 bytes, blank-padded) and whose "record numbers" are the file offsets of
// the tag headers.
//
// Header (little-endian): root node at 0; first free node at 4 (0 or 0xFFFFFFFF none);
// change counter at 8; key length at 12; options at 14 (1 unique, 8 FOR clause, 32
// compact, 64 compound, 128 the directory); signature at 15; 0x0400 and 0x0200 at 16
// and 18; order at 502 (0 ascending, 1 descending); key expression length at 504 and
// 510, FOR expression length at 506 (each counting its NUL); the pool from 512.
//
// Node header (little-endian): attributes at 0 (1 root, 2 leaf; 0 a plain interior
// node), key count at 2, left and right neighbours on the same level at 4 and 8
// (0xFFFFFFFF none).
//
// Interior node: from 12, `count` entries of key (key-length bytes, padded) + record
// number (big-endian) + child node offset (big-endian). Entry i's key and record number
// are those of the last entry under child i; fewer than 500 / (key length + 8) fit.
//
// Leaf node: free bytes at 12 (16 bits), record-number mask at 14 (32 bits),
// duplicate-count mask at 18, trailing-count mask at 19, their bit widths at 20, 21, 22,
// bytes per entry at 23; from 24 the fixed-width entries (record number in the low
// bits, then the duplicate count, then the trailing count, little-endian), and from the
// node's end backwards the keys' remaining bytes: each key without the bytes it shares
// with the previous key of the node (the duplicate count; 0 for the first) and without
// its trailing pad bytes (blanks for character keys, zero bytes otherwise).
// free = 488 - count * bytes per entry - the key bytes stored.
//
// Keys compare as unsigned bytes (machine collation); equal keys ascend by record
// number. A descending tag keeps its keys in descending byte order, equal keys still by
// ascending record number.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_order.h"

namespace kovu {

constexpr int kCdxPageSize = 512;
constexpr int kCdxHeaderSize = 1024;
constexpr int kCdxPoolSize = 512;
constexpr int kCdxLeafData = 488;        // bytes after the leaf node's 24-byte header
constexpr int kCdxLeafHeader = 24;
constexpr int kCdxInteriorData = 500;    // bytes after the interior node's 12-byte header
constexpr int kCdxInteriorHeader = 12;
constexpr int kCdxMaxKey = 240;
constexpr int kCdxTagNameLength = 10;
constexpr int kCdxTagNameBytes = kCdxTagNameLength + 1;
constexpr uint32_t kCdxNone = 0xFFFFFFFFu;
// No tree of 512-byte nodes with two keys each comes near this depth for 2^32 keys.
constexpr int kCdxMaxDepth = 32;

// Header option bits.
constexpr unsigned char kCdxUnique = 0x01;
constexpr unsigned char kCdxHasFor = 0x08;
constexpr unsigned char kCdxCompact = 0x20;
constexpr unsigned char kCdxCompound = 0x40;
constexpr unsigned char kCdxDirectory = 0x80;

// Node attribute bits.
constexpr uint16_t kCdxRootNode = 1;
constexpr uint16_t kCdxLeafNode = 2;

// Header field offsets.
constexpr int kCdxHdrRoot = 0;
constexpr int kCdxHdrFree = 4;
constexpr int kCdxHdrCounter = 8;
constexpr int kCdxHdrKeyLength = 12;
constexpr int kCdxHdrOptions = 14;
constexpr int kCdxHdrSignature = 15;
constexpr int kCdxHdrOrder = 502;
constexpr int kCdxHdrKeyPoolLength = 504;
constexpr int kCdxHdrForPoolLength = 506;
constexpr int kCdxHdrKeyPoolLength2 = 510;
constexpr int kCdxHdrPool = 512;

// A node or header offset that can be read: a positive multiple of 512 whose page
// lies inside a file of `file_length` bytes.
inline bool cdx_offset_valid(uint32_t offset, int64_t file_length, int size = kCdxPageSize) {
  return offset != 0 && offset != kCdxNone && offset % kCdxPageSize == 0 &&
         static_cast<int64_t>(offset) + size <= file_length;
}
// The free-list head or link: none, or a readable node offset.
inline bool cdx_free_none(uint32_t offset) { return offset == 0 || offset == kCdxNone; }

// Bits a count of 0..key_length needs.
inline int cdx_count_bits(int key_length) {
  int bits = 0;
  while ((1 << bits) <= key_length) ++bits;
  return bits;
}
// Bits a record number needs (at least 1).
inline int cdx_recno_bits(uint32_t recno) {
  int bits = 1;
  while (bits < 32 && (recno >> bits) != 0) ++bits;
  return bits;
}
// Interior entries a node holds for a key length.
inline int cdx_interior_capacity(int key_length) {
  return kCdxInteriorData / (key_length + 8);
}

// The lock regions of a CDX file, both taken (in this order) while a tree is read or
// changed: one byte far beyond its data where the programs that lock tables as Clipper
// does (and NTX files) take it, and the byte where FoxPro and Visual FoxPro take theirs.
constexpr int64_t kCdxLockOffset = 1000000000;
constexpr int64_t kCdxFoxProLockOffset = 0x7FFFFFFE;

}  // namespace kovu

// What the CDX files share inside the engine: the state of an open file (its header
// image, tags, page cache and end), a tag's cursor (the path from the root to the
// current leaf), page reads that check their offsets, and the ordered page writes.
//
// Invariants:
// - Pages are written at once, in the order a change makes them, so that what one step
//   of a change reads back is what the step before it wrote.
// - The page cache holds exact copies of pages as they are on disk: every write goes
//   to the file at once and to the cache with it. The cache is dropped whole when
//   another program's change is seen (at cdx_lock) and when it grows past its limit.
// - `header` is the file header (the tag directory's header, with the free list) as
//   last read under the lock or written by this program.
// - A cursor's path is only trusted while `valid`; otherwise the cursor knows the entry
//   it rested on (`key`, `recno`) and finds it again before it moves.
// - A cursor's `entries`, when known, is the number of entries in the tag's tree: it
//   is trusted only as long as the page cache is (dropped with it when another
//   program's change is seen), moves by one with each entry this program adds or
//   removes, and is forgotten after a change that failed part-way, a rebuild, a reload
//   and a file set aside.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/cdx.h"
#include "engine/cdx_node.h"
#include "platform/update_marker.h"

namespace kovu {

using CdxPage = std::array<unsigned char, kCdxPageSize>;

struct CdxFileState {
  std::vector<int> tags;          // tag slots in the order of their headers
  int directory = -1;             // the hidden tag slot that reads the tag directory
  unsigned char header[kCdxHeaderSize] = {};
  std::unordered_map<uint32_t, CdxPage> cache;
  int64_t file_length = 0;
  int64_t file_end = 0;           // where the next node is appended
  UpdateMarker marker;            // held while the file is open for writing (cdx_update.cpp)
  bool updating = false;          // this run set the marker for a record write in flight
  bool held = false;              // the marker says '1' for whole-table work (cdx_update_hold)
  bool damaged = false;           // set aside: no key changes until rebuilt
  bool counted = false;           // counted in its area's compound_files
  std::string damage_reason;
};

struct CdxPathNode {
  CdxNode node;
  int pos = 0;
};

struct CdxCursor {
  std::vector<CdxPathNode> path;  // root first
  bool valid = false;             // the path holds the current position
  bool at_end = false;            // after the last entry
  bool has_entry = false;         // key and recno name the entry to return to
  std::vector<unsigned char> key;
  uint32_t recno = 0;
  unsigned char header[kCdxPageSize] = {};  // the tag header's first half
  std::string expression;         // the key and FOR expressions as the header holds them
  std::string filter;
  // How many entries the tag holds: counted by a walk, then kept by this program's own
  // key changes (cdx_add_key, cdx_remove_key) while nobody else changes the file; -1
  // when not known (see cdx_entry_count).
  int32_t entries = -1;
};

constexpr size_t kCdxCacheLimit = 4096;

// Pools and records.
CdxFile* cdx_file_raw(int slot);
CdxTag* cdx_tag_raw(int slot);
int cdx_new_tag_slot(int file);
void cdx_free_tag_slot(int tag);

// Opens a file by its resolved path for an area; reads its header and tags again after
// the file was replaced (the slots of the file and its tags stay).
int cdx_open_path(const std::string& path, int area);
int cdx_reload(int file);

// Pages of a file. Reading checks the offset against the file; 0 or -1.
int cdx_read_page(CdxFile* f, uint32_t offset, unsigned char* out);
int cdx_write_page(CdxFile* f, uint32_t offset, const unsigned char* page);
// Writes the first 512 bytes of the file header from `header`.
int cdx_write_file_header(CdxFile* f);
// A node position for a new node: the head of the free list (taken off it, the file
// header written at once, so that a kill can at worst leave the page unused) or the end
// of the file. 0 when none can be had.
uint32_t cdx_allocate_page(CdxFile* f);
// Puts a node on the free list: its page is written with the link, then the header.
int cdx_release_page(CdxFile* f, uint32_t offset);

// The tag's root offset, from its header (the file header for the directory).
uint32_t cdx_tag_root(const CdxTag* t);
void cdx_set_tag_root(CdxTag* t, uint32_t root);
// Writes the tag's header half with its root (the file header for the directory).
int cdx_write_tag_header(CdxTag* t);

// Tag compare: keys in the tag's direction, then record numbers ascending.
int cdx_compare_keys(const CdxTag* t, const unsigned char* a, const unsigned char* b, int length);
int cdx_compare_entries(const CdxTag* t, const unsigned char* ka, uint32_t ra,
                        const unsigned char* kb, uint32_t rb);
// Loads and decodes a node, checking its entries' order. 0 or -1.
int cdx_load_node(CdxTag* t, uint32_t offset, CdxNode* node);

// A page as the cache or the file holds it, for a read that keeps nothing: the cached
// image, or `scratch` read from the file (without joining the cache, so that a walk of
// every leaf does not push out the pages the screen is using). nullptr on failure.
const unsigned char* cdx_page_view(CdxFile* f, uint32_t offset, unsigned char* scratch);

// The record numbers of the tag's entries from the cursor's on, for walks that need
// nothing else: visit(context, recno) for each until it returns false (the cursor then
// rests on that entry: kEntriesStopped) or `limit` entries were visited (the cursor on
// the last: kEntriesLimit) or the entries end (the cursor after the end:
// kEntriesEnded). The leaves after the cursor's are read for their record numbers only,
// with every check a step makes (cdx_leaf_recnos, the separators, the neighbour links,
// the order from leaf to leaf). *visited counts the calls. An EntriesEnd
// (engine/results.h); after kEntriesFailed the cursor's path is gone.
int cdx_visit_entries(int tag, int32_t limit, bool (*visit)(void* context, int32_t recno),
                      void* context, int32_t* visited);

// Sets up a tag record's expressions and key form from its header: 0 when the tag can
// be read (key length, options), with `evaluable` telling whether keys can be computed.
int cdx_tag_setup(CdxTag* t, int area);
// Invalidates a tag's path, keeping the entry it rests on.
void cdx_cursor_forget(CdxTag* t);

// Notes a damaged file for the message that reports the failure.
int cdx_damaged(const CdxTag* t, const std::string& what);

// Compiles an expression against an area and learns its value's type and length on a
// blank record. 0, or -1 (nothing left allocated).
int cdx_expression_form(int area, const char* text, unsigned char** code, char* type, int* length);

// Key encoding (cdx_key.cpp).
void cdx_encode_number(double value, unsigned char* out);
double cdx_decode_number(const unsigned char* key);
int cdx_encode_value(char type, const unsigned char* value, int length, int key_length,
                     unsigned char* out);

}  // namespace kovu

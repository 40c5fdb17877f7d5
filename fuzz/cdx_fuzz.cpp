// Fuzz target for CDX compound indexes. The first byte chooses what the rest is:
// - even: a whole CDX file of a fixture table (fields NAME C10, AMT N8.2; tags of the
//   seeds: NAME and AMT), opened and, when its headers are accepted, walked forward
//   and back, sought, changed by a few adds and removes, and checked whole;
// - odd: one 512-byte node (byte 1: the key length less one in its low 7 bits, the high
//   bit for zero bytes as the pad instead of blanks), decoded; a node
//   that decodes and fits this program's packing must encode again and decode to the
//   same entries.
// Every call must return; damage must give error codes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/cdx.h"
#include "engine/cdx_node.h"
#include "engine/table.h"
#include "support/fuzz_fixture.h"

using namespace kovu;

namespace {

int area = -1;
std::string fixture_dir;

void make_fixture() {
  fixture_dir = fuzzing::fixture_directory("kovu-cdx-fuzz-");
  FieldSpec fields[] = {fuzzing::field("NAME", 'C', 10), fuzzing::field("AMT", 'N', 8, 2)};
  area = table_create(fixture_dir + "/fix.dbf", 2, fields, true);
  if (area < 0) std::abort();
  WorkArea* wa = table_area(area);
  for (int i = 0; i < 5; ++i) {
    std::memset(wa->record, ' ', wa->record_length);
    std::memcpy(wa->record + 1, "NAME", 4);
    wa->record[5] = static_cast<unsigned char>('0' + i);
    table_write_record(area, 0);
  }
  table_unlock(area, -1);
}

void node_round_trip(const uint8_t* data, size_t size) {
  if (size < 1) return;
  int key_length = 1 + (data[0] & 0x7F);
  unsigned char pad = (data[0] & 0x80) ? 0 : ' ';
  unsigned char page[kCdxPageSize] = {};
  std::memcpy(page, data + 1, size - 1 < sizeof page ? size - 1 : sizeof page);
  CdxNode node;
  const bool decoded = cdx_node_decode(page, kCdxPageSize, key_length, pad, &node, nullptr) == 0;
  // The reading of a leaf's record numbers alone accepts what the decoder accepts and
  // gives its record numbers, and its order check agrees with a compare of the keys.
  for (bool descending : {false, true}) {
    CdxKeyRun previous;
    CdxLeafHead head;
    std::vector<int32_t> recnos;
    int rc = cdx_leaf_recnos(page, kCdxPageSize, key_length, pad, descending, &previous, nullptr,
                             &recnos, &head, nullptr);
    if (rc == kCdxLeafNotLeaf) {
      if (decoded && node.leaf()) std::abort();
      continue;
    }
    if ((rc != kCdxLeafBroken) != (decoded && node.leaf())) std::abort();
    if (rc == kCdxLeafBroken) continue;
    if (rc == kCdxLeafBelowPrevious) std::abort();  // nothing came before
    if (recnos.size() != node.recnos.size() ||
        !std::equal(recnos.begin(), recnos.end(), node.recnos.begin()))
      std::abort();
    bool ascending = true;
    for (int i = 1; i < node.count; ++i) {
      int c = std::memcmp(node.key(i - 1, key_length), node.key(i, key_length), key_length);
      if (descending) c = -c;
      if (c > 0 || (c == 0 && node.recnos[i - 1] >= node.recnos[i])) ascending = false;
    }
    if (ascending != (rc == kCdxLeafRead)) std::abort();
  }
  if (!decoded) return;
  unsigned char again[kCdxPageSize];
  // Another writer may share bytes of the previous key's trailing pad, which this one
  // never does, and so fill a leaf that takes a byte more here: the tree splits such a
  // node before it writes it. What fits must encode.
  const bool fits = cdx_node_fits(node, key_length, pad);
  if ((cdx_node_encode(node, key_length, pad, again) == 0) != fits) std::abort();
  if (!fits) return;
  CdxNode back;
  if (cdx_node_decode(again, kCdxPageSize, key_length, pad, &back, nullptr) != 0) std::abort();
  if (back.count != node.count || back.keys != node.keys || back.recnos != node.recnos ||
      back.children != node.children)
    std::abort();
}

void whole_file(const uint8_t* data, size_t size) {
  if (area < 0) make_fixture();
  std::string path = fixture_dir + "/in.cdx";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  table_select(area);
  int file = cdx_open(path);
  if (file < 0) return;
  for (int i = 0; i < cdx_tag_count(file); ++i) {
    int tag = cdx_tag(file, i);
    int length = cdx_key_length(tag);
    cdx_top(tag);
    for (int n = 0; n < 3000; ++n)
      if (cdx_skip(tag, 1) != 1) break;
    cdx_bottom(tag);
    for (int n = 0; n < 300; ++n)
      if (cdx_skip(tag, -7) != -7) break;
    unsigned char key[kCdxMaxKey];
    for (int round = 0; round < 4; ++round) {
      for (int b = 0; b < length; ++b)
        key[b] = static_cast<unsigned char>(size ? data[(b * 31 + round * 7) % size] : 'A');
      cdx_seek(tag, key, length);
      cdx_seek(tag, key, 1 + round % length);
      cdx_find_entry(tag, key, length, round + 1);
      cdx_add_key(tag, key, 100 + round);
      cdx_remove_key(tag, key, 100 + round);
      if (round == 2) cdx_remove_key(tag, key, 1);
    }
  }
  std::string problem;
  cdx_verify(file, &problem);
  cdx_close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    node_round_trip(data + 1, size - 1);
  else
    whole_file(data + 1, size - 1);
  return 0;
}

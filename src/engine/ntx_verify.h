// The check an NTX index passes before it is used: that it is whole, and that this
// program computes the keys the file holds for the records of its table.
//
// What is checked, under the index lock, reading the file itself:
// - no update of it was cut short (its update marker, ntx_change.h);
// - the root and every page of the tree lie inside the file, each reached once, at a
//   depth that is the same for every leaf, with a sane count and slot table, and no page
//   below the root empty; the keys ascend through the whole walk (no key twice in a
//   unique index); every entry names a record the table has; the free-page list stays
//   inside the file and outside the tree;
// - a non-unique index holds exactly one entry per record (a unique one at most);
// - for a sample of records (every record of a small table; else the first, the last
//   and thirty spread between) the key computed here is in the index for that record,
//   and for a sample of entries spread over the index the record it names has its key.
// When no key computed for the sampled records is in the file at all, and no sampled
// entry's record gives the entry's key, this program evaluates the expression otherwise
// than the program that wrote the file did (another date format, another STR): the index
// is foreign and must not be rebuilt here. When only some differ, or the count does not
// match, the index is out of step with its table (records written, moved or packed
// while it was closed, a run that died): a rebuild mends it.
#pragma once

#include <string>

namespace kovu {

enum NtxVerdict {
  kNtxVerdictSound,
  kNtxVerdictForeign,
  kNtxVerdictCutShort,
  kNtxVerdictBroken,
  kNtxVerdictOutOfStep,
};

// Checks the open index (header read, key compiled, not yet in use); the reason of any
// verdict but sound is noted. Leaves the index unlocked with nothing cached.
NtxVerdict ntx_verify(int handle, const std::string& expression);

// The check of an index that is about to be rebuilt, whose pages the rebuild replaces:
// only whether this program computes the keys the file holds (foreign), from the same
// samples, the entries taken by a few descents instead of the whole walk. Sound here
// says only that the file may be rebuilt; broken and cut short as above (a page a
// descent reads breaking a rule). Leaves the index unlocked with nothing cached.
NtxVerdict ntx_check_to_rebuild(int handle, const std::string& expression);

// The reason given for an index whose keys this program computes otherwise.
std::string ntx_keys_differ_text(const std::string& expression);

}  // namespace kovu

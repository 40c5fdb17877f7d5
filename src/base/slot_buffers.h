// The blocks that the records of a slot pool point at (names, record buffers, saved
// screen areas), owned per slot and role. Pool records are moved as bytes when their
// pool grows, so they hold plain pointers to their blocks; the blocks themselves live
// here, each under the record's slot and the role it plays for the record (a small
// number the owner names), and go when the role gets another block, when it is let go,
// or when the slot is.
//
// Invariant: a record's pointer for a role is either nullptr or the block this owner
// holds for that slot and role; the owner sets the pointer from what make and
// copy_text give and clears it when it drops the block.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/owned_buffer.h"

namespace kovu {

class SlotBuffers {
 public:
  // A block of `bytes` set to zero for the slot's role, in place of the one it had;
  // nullptr (and no block) when memory is short.
  unsigned char* make(int slot, int role, size_t bytes);
  // A copy of `text` and its terminator for the slot's role; nullptr when memory is
  // short.
  char* copy_text(int slot, int role, const std::string& text);
  void drop(int slot, int role);
  // Every block of the slot.
  void drop_all(int slot);

 private:
  std::vector<std::vector<OwnedArray<unsigned char>>> blocks_;
};

}  // namespace kovu

// Blocks owned per pool slot. See slot_buffers.h.
#include "base/slot_buffers.h"

#include <cstring>

namespace kovu {

unsigned char* SlotBuffers::make(int slot, int role, size_t bytes) {
  if (slot < 0 || role < 0) return nullptr;
  if (blocks_.size() <= static_cast<size_t>(slot)) blocks_.resize(static_cast<size_t>(slot) + 1);
  auto& roles = blocks_[static_cast<size_t>(slot)];
  if (roles.size() <= static_cast<size_t>(role)) roles.resize(static_cast<size_t>(role) + 1);
  roles[static_cast<size_t>(role)] = owned_zeroed<unsigned char>(bytes);
  return roles[static_cast<size_t>(role)].get();
}

char* SlotBuffers::copy_text(int slot, int role, const std::string& text) {
  unsigned char* block = make(slot, role, text.size() + 1);
  if (block) std::memcpy(block, text.c_str(), text.size() + 1);
  return reinterpret_cast<char*>(block);
}

void SlotBuffers::drop(int slot, int role) {
  if (slot < 0 || static_cast<size_t>(slot) >= blocks_.size()) return;
  auto& roles = blocks_[static_cast<size_t>(slot)];
  if (role >= 0 && static_cast<size_t>(role) < roles.size()) roles[static_cast<size_t>(role)].reset();
}

void SlotBuffers::drop_all(int slot) {
  if (slot >= 0 && static_cast<size_t>(slot) < blocks_.size())
    blocks_[static_cast<size_t>(slot)].clear();
}

}  // namespace kovu

// Reading and writing the removal journal. See removal_journal.h for the format.
//
// The journal is written with plain writes and no sync: it guards against the death
// of the process (its completed writes are in the system's cache, in order), not
// against the loss of power.
#include "engine/removal_journal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/dcheck.h"
#include "base/owned_buffer.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

constexpr char kPreambleMagic[8] = {'K', 'O', 'V', 'U', 'R', 'E', 'M', '1'};
constexpr char kSlotMagic[8] = {'K', 'O', 'V', 'U', 'S', 'L', 'O', 'T'};

uint64_t checksum(const unsigned char* p, size_t n, uint64_t h = 0xcbf29ce484222325ULL) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kPrime;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * kPrime;
  return h;
}

}  // namespace

uint64_t journal_checksum(const unsigned char* p, size_t n) { return checksum(p, n); }

namespace {

int64_t slot_offset(const RemovalJournal* j, int slot) {
  return kJournalHeader + static_cast<int64_t>(slot) * j->plan.stride;
}

// Reads slot i into j->buffer; true when it is whole.
bool read_slot(RemovalJournal* j, int i, RemovalSlot* slot) {
  unsigned char* b = j->buffer.get();
  if (file_read_at(j->fd, slot_offset(j, i), b, kJournalHeader) != kJournalHeader) return false;
  if (std::memcmp(b, kSlotMagic, 8) != 0) return false;
  slot->sequence = get_le64(b + 8);
  slot->r = static_cast<int64_t>(get_le64(b + 16));
  slot->d = static_cast<int64_t>(get_le64(b + 24));
  slot->saved = static_cast<int64_t>(get_le64(b + 32));
  slot->keep_from = static_cast<int64_t>(get_le64(b + 40));
  slot->last_kept = get_le64(b + 48);
  const RemovalPlan& p = j->plan;
  int64_t capacity = (p.stride - kJournalHeader) / p.record_length;
  if (slot->saved < 0 || slot->saved > capacity) return false;
  size_t data = static_cast<size_t>(slot->saved) * p.record_length;
  if (data > 0 && file_read_at(j->fd, slot_offset(j, i) + kJournalHeader, b + kJournalHeader,
                               data) != static_cast<int64_t>(data))
    return false;
  uint64_t sum = checksum(b + kJournalHeader, data, checksum(b, 56));
  return sum == get_le64(b + 56);
}

}  // namespace

std::string journal_path_for(const std::string& table_path) {
  return resolve_name_case(
      accompanying_name(table_path, extension_in_case_of(table_path, ".pkj")));
}

int journal_create(const std::string& table_path, const RemovalPlan& plan, RemovalJournal* j) {
  j->path = journal_path_for(table_path);
  j->plan = plan;
  j->sequence = 0;
  j->next_slot = 0;
  j->buffer = owned_array<unsigned char>(plan.stride > 0 ? plan.stride : 64);
  if (!j->buffer) return -1;
  j->fd = file_create_fresh(j->path);
  if (j->fd < 0) {
    j->buffer.reset();
    return -1;
  }
  // The preamble and the two slots' room, zeroed: one write that either finds the
  // space the journal needs or fails before the table is touched.
  size_t slots = plan.kind == kRemovalTruncation ? 0 : 2 * static_cast<size_t>(plan.stride);
  std::vector<unsigned char> image(kJournalHeader + slots, 0);
  unsigned char* pre = image.data();
  std::memcpy(pre, kPreambleMagic, 8);
  put_le32(pre + 8, plan.kind);
  put_le32(pre + 12, plan.record_length);
  put_le32(pre + 16, plan.header_length);
  put_le32(pre + 20, plan.stride);
  put_le64(pre + 24, static_cast<uint64_t>(plan.count));
  put_le64(pre + 32, static_cast<uint64_t>(plan.first));
  put_le64(pre + 40, static_cast<uint64_t>(plan.last));
  put_le64(pre + 48, plan.witness);
  put_le64(pre + 56, checksum(pre, 56));
  if (file_write_at(j->fd, 0, image.data(), image.size()) !=
      static_cast<int64_t>(image.size())) {
    journal_close(j, true);
    return -1;
  }
  return 0;
}

int journal_write_slot(RemovalJournal* j, const RemovalSlot& slot, const unsigned char* saved) {
  // A slot describes a state of the work: the records done lie below the next one to
  // move, and the saved originals are of records the table holds.
  KOVU_DCHECK(slot.saved >= 0 && 0 <= slot.d && slot.d <= slot.r);
  unsigned char* b = j->buffer.get();
  size_t data = static_cast<size_t>(slot.saved) * j->plan.record_length;
  if (kJournalHeader + data > j->plan.stride) return -1;
  std::memcpy(b, kSlotMagic, 8);
  put_le64(b + 8, j->sequence + 1);
  put_le64(b + 16, static_cast<uint64_t>(slot.r));
  put_le64(b + 24, static_cast<uint64_t>(slot.d));
  put_le64(b + 32, static_cast<uint64_t>(slot.saved));
  put_le64(b + 40, static_cast<uint64_t>(slot.keep_from));
  put_le64(b + 48, slot.last_kept);
  if (data > 0) std::memcpy(b + kJournalHeader, saved, data);
  put_le64(b + 56, checksum(b + kJournalHeader, data, checksum(b, 56)));
  size_t total = kJournalHeader + data;
  if (file_write_at(j->fd, slot_offset(j, j->next_slot), b, total) !=
      static_cast<int64_t>(total))
    return -1;
  j->sequence += 1;
  j->next_slot = 1 - j->next_slot;
  return 0;
}

int journal_open(const std::string& table_path, RemovalJournal* j, bool* has_slot,
                 RemovalSlot* slot, const unsigned char** saved) {
  *has_slot = false;
  *saved = nullptr;
  j->path = journal_path_for(table_path);
  if (!file_exists(j->path)) return 0;
  bool read_only = false;
  j->fd = file_open_existing(j->path, &read_only);
  if (j->fd < 0 || read_only) {
    if (j->fd >= 0) file_close(j->fd);
    j->fd = -1;
    return -1;
  }
  unsigned char pre[kJournalHeader];
  if (file_read_at(j->fd, 0, pre, kJournalHeader) != kJournalHeader ||
      std::memcmp(pre, kPreambleMagic, 8) != 0 || get_le64(pre + 56) != checksum(pre, 56))
    return 2;
  RemovalPlan& p = j->plan;
  p.kind = get_le32(pre + 8);
  p.record_length = get_le32(pre + 12);
  p.header_length = get_le32(pre + 16);
  p.stride = get_le32(pre + 20);
  p.count = static_cast<int64_t>(get_le64(pre + 24));
  p.first = static_cast<int64_t>(get_le64(pre + 32));
  p.last = static_cast<int64_t>(get_le64(pre + 40));
  p.witness = get_le64(pre + 48);
  if (p.kind == kRemovalTruncation) return 1;
  if (p.record_length == 0 || p.stride < kJournalHeader + p.record_length) return -1;
  j->buffer = owned_array<unsigned char>(p.stride);
  OwnedArray<unsigned char> other = owned_array<unsigned char>(p.stride);
  if (!j->buffer || !other) return -1;
  RemovalSlot found[2];
  bool whole[2];
  whole[0] = read_slot(j, 0, &found[0]);
  if (whole[0]) std::memcpy(other.get(), j->buffer.get(), p.stride);
  whole[1] = read_slot(j, 1, &found[1]);
  int best = -1;
  if (whole[0] && whole[1])
    best = found[0].sequence > found[1].sequence ? 0 : 1;
  else if (whole[0])
    best = 0;
  else if (whole[1])
    best = 1;
  // Keep the best slot's image in j->buffer; it was read last unless slot 0 won.
  if (best == 0) std::memcpy(j->buffer.get(), other.get(), p.stride);
  if (best >= 0) {
    *has_slot = true;
    *slot = found[best];
    *saved = j->buffer.get() + kJournalHeader;
    j->sequence = found[best].sequence;
    j->next_slot = 1 - best;
  }
  return 1;
}

int journal_close(RemovalJournal* j, bool remove) {
  // An empty journal has a torn preamble: it describes nothing, so a file left behind
  // can never make a later open repeat a finished cut over newer records.
  bool emptied = remove && j->fd >= 0 && file_truncate(j->fd, 0) == 0;
  int result = 0;
  if (j->fd >= 0 && file_close(j->fd) != 0 && !remove) result = -1;
  j->fd = -1;
  j->buffer.reset();
  if (remove && !j->path.empty() && file_delete(j->path) != 0 && file_exists(j->path) &&
      !emptied)
    result = -1;
  return result;
}

}  // namespace kovu

// The record the main screen shows as current, and finding it again after other
// programs' changes. See shown_record.h.
//
// A change of the record count is the sign that records may have moved: a removal
// (pack, zap of a range) moves every later record down by at most the number removed,
// an insertion moves it up by at most the number added, and appends move nothing. So
// the record is looked for at its own number first, then only through that many
// numbers below or above it, by its bytes, read straight from the file a block at a
// time. Without a change of the count the record keeps its number.
#include "session/shown_record.h"

#include <algorithm>
#include <cstring>

#include "engine/index_order.h"
#include "engine/table.h"
#include "platform/file_io.h"
#include "session/filter_list.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

constexpr int64_t kSearchBlockBytes = 64 * 1024;

// The index's version as the file holds it now; false when it cannot be read. A run
// of reads that holds the lock keeps it.
bool version_now(int handle, uint32_t* version) {
  uint64_t device = 0, inode = 0;
  return order_version(handle, &device, &inode, version, ordered_reads_held());
}

bool holds(const WorkArea* wa, const std::vector<unsigned char>& bytes) {
  return bytes.size() == wa->record_length &&
         std::memcmp(wa->record, bytes.data(), bytes.size()) == 0;
}

// The number nearest to `from` in from..to (either direction) whose record holds
// `bytes`; 0 when none does or the file cannot be read.
int32_t find_bytes(const WorkArea* wa, int32_t from, int32_t to,
                   const std::vector<unsigned char>& bytes) {
  const int64_t length = wa->record_length;
  if (length <= 0 || bytes.size() != static_cast<size_t>(length)) return 0;
  const int step = from <= to ? 1 : -1;
  const int64_t per_block = std::max<int64_t>(1, kSearchBlockBytes / length);
  std::vector<unsigned char> block(static_cast<size_t>(per_block * length));
  for (int64_t r = from; step > 0 ? r <= to : r >= to;) {
    int64_t left = step > 0 ? to - r + 1 : r - to + 1;
    int64_t n = std::min(per_block, left);
    int64_t first = step > 0 ? r : r - n + 1;  // the lowest number of this block
    size_t size = static_cast<size_t>(n * length);
    int64_t offset = wa->header_length + (first - 1) * length;
    if (file_read_at(wa->handle, offset, block.data(), size) != static_cast<int64_t>(size))
      return 0;
    for (int64_t i = 0; i < n; ++i) {
      int64_t k = step > 0 ? i : n - 1 - i;
      if (std::memcmp(block.data() + k * length, bytes.data(), static_cast<size_t>(length)) == 0)
        return static_cast<int32_t>(first + k);
    }
    r += step * n;
  }
  return 0;
}

// Where the shown record stands now that the record count went from `before` to
// `count`: its own number when it still holds it, else the number a removal or an
// insertion before it moved it to; 0 when it is found nowhere.
int32_t moved_record(const WorkArea* wa, const ShownRecord& shown, int32_t count) {
  const int32_t own = shown.recno;
  if (own <= count && find_bytes(wa, own, own, shown.bytes) == own) return own;
  const int32_t before = shown.record_count;
  if (count < before) {
    int32_t from = std::min(own - 1, count);
    int32_t to = std::max<int32_t>(1, own - (before - count));
    return from >= to ? find_bytes(wa, from, to, shown.bytes) : 0;
  }
  int32_t from = own + 1;
  int32_t to = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(own) + (count - before)));
  return from <= to ? find_bytes(wa, from, to, shown.bytes) : 0;
}

// Among the entries of `key` in the index, the record that holds `bytes`; 0 when none
// does. Equal keys are few in a useful index; a run longer than the limit is not
// searched through.
int32_t record_by_key(int area, int handle, const std::vector<unsigned char>& key,
                      const std::vector<unsigned char>& bytes) {
  constexpr int kEqualKeysLimit = 1000;
  int32_t found = 0;
  if (order_seek(handle, key.data(), static_cast<int>(key.size())) == kSeekFound) {
    for (int seen = 0; seen < kEqualKeysLimit; ++seen) {
      const unsigned char* entry_key = nullptr;
      int32_t recno = 0;
      if (!order_entry(handle, &entry_key, &recno) ||
          std::memcmp(entry_key, key.data(), key.size()) != 0)
        break;
      if (table_go(area, recno) == kMoved && holds(table_area(area), bytes)) {
        found = recno;
        break;
      }
      if (order_skip(handle, 1) != 1) break;
    }
  }
  if (order_valid(handle)) order_flush(handle);
  return found;
}

// The first slot of the filter list from record `recno` on, the list being in
// record-number order; the last slot when every listed record comes before it.
int32_t slot_from(int32_t recno) {
  for (int32_t k = 1; k <= filter_count && static_cast<size_t>(k) < filter_list.size(); ++k)
    if (filter_list[static_cast<size_t>(k)] >= recno) return k;
  return filter_count;
}

}  // namespace

void shown_record_stamp(ShownRecord* shown, int area) {
  WorkArea* wa = table_area(area);
  shown->area = area;
  if (!wa) return;
  shown->record_count = table_record_count(area);
  shown->order = wa->order;
  shown->index_version = 0;
  if (wa->order >= 0) version_now(wa->order, &shown->index_version);
}

Move shown_record_read(ShownRecord* shown, int area, int32_t position) {
  Move rc = position > 0 ? go_to_position(area, position) : kNoRecord;
  WorkArea* wa = table_area(area);
  shown->area = area;
  shown->position = position;
  shown->recno = 0;
  shown->bytes.clear();
  shown->key.clear();
  if (rc != kMoved || !wa || wa->recno <= 0) return rc;
  shown->recno = wa->recno;
  shown->bytes.assign(wa->record, wa->record + wa->record_length);
  if (wa->order >= 0) {
    const unsigned char* key = order_current_key(wa->order);
    if (key) shown->key.assign(key, key + order_key_size(wa->order));
  }
  return rc;
}

Refound shown_record_find(ShownRecord* shown, int area, int32_t* position) {
  *position = shown->position;
  WorkArea* wa = table_area(area);
  if (!wa || shown->area != area) return Refound::kSame;
  const ShownRecord before = *shown;
  shown_record_stamp(shown, area);
  wa = table_area(area);
  const int32_t count = shown->record_count;
  if (count < 0) return Refound::kSame;
  const bool count_changed = count != before.record_count;
  const bool index_changed =
      shown->order != before.order || shown->index_version != before.index_version;

  if (before.recno <= 0) {
    // Nothing was shown as current: an empty view, which may have records now.
    if (!count_changed && !index_changed) return Refound::kSame;
    *position = visible_count(area) > 0 ? 1 : 0;
    return *position > 0 ? Refound::kGone : Refound::kRedraw;
  }

  int32_t recno = before.recno;
  bool gone = false;
  if (count_changed) {
    int32_t found = moved_record(wa, before, count);
    if (found > 0) recno = found;
    else gone = count < before.record_count || before.recno > count;
  }
  bool changed = false;
  if (!gone) {
    if (table_go(area, recno) == kMoved) changed = !holds(table_area(area), before.bytes);
    else gone = true;
  }
  if ((changed || gone) && wa->order >= 0 && wa->order == before.order &&
      before.key.size() == static_cast<size_t>(order_key_size(wa->order))) {
    // Another record at its number: it may have moved further than the change of the
    // count tells (records removed and as many appended); its key finds it.
    int32_t found = record_by_key(area, wa->order, before.key, before.bytes);
    if (found > 0) {
      recno = found;
      changed = gone = false;
    }
  }
  const bool records_moved = count < before.record_count || recno != before.recno;

  int32_t found = 0;
  const bool filtered = filter_count >= 0;
  if (filtered) {
    // The list names records by number: when records moved it names others, and a
    // record another program changed may no longer pass.
    if (records_moved || changed || gone) filter_rebuild();
    if (filter_count >= 0) {
      found = gone ? 0 : position_of_record(area, recno);
      if (found == 0) {
        // Packed away: the record that took its number; no longer passing: the next
        // listed record after it. In index order the slot it had.
        const int32_t from = gone ? std::min(before.recno, count) : recno;
        gone = true;
        found = table_area(area)->order < 0 ? slot_from(from) : before.position;
      }
    }
  }
  if (filter_count < 0) {
    wa = table_area(area);
    if (wa->order >= 0) {
      const bool look = index_changed || count_changed || changed || before.order != wa->order;
      if (!gone) found = look ? ordered_position_of_record(area, recno) : before.position;
      if (found == 0) {
        gone = true;
        if (!before.key.empty() &&
            before.key.size() == static_cast<size_t>(order_key_size(wa->order)))
          found = ordered_position_from_key(area, before.key.data(), before.recno);
        if (found == 0) found = before.position;
      }
    } else {
      found = gone ? std::min(before.recno, count) : recno;
    }
  }

  const int32_t visible = visible_count(area);
  if (visible <= 0) found = 0;
  else found = std::clamp<int32_t>(found, 1, visible);
  *position = found;
  if (gone) return Refound::kGone;
  if (changed) return Refound::kChanged;
  // A rebuild that failed leaves the filter off: every position means another record.
  const bool filter_lost = filtered && filter_count < 0;
  if (count_changed || index_changed || filter_lost || found != before.position)
    return Refound::kRedraw;
  return Refound::kSame;
}

}  // namespace kovu

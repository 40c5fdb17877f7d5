// The rebuild of a table with a new structure: work table, copy, swap. See
// change_structure.h for what it guarantees.
//
// The copy goes a block of records at a time: a block read from the old table, each
// record converted in memory, the block written to the work table where it belongs,
// and the work table's count and end mark written once after the last block. Nothing
// of this needs the per-record care of an append (locks, the file's length, the count
// each time): the work table is this run's alone until it is synced and renamed, and
// a failure or a kill before that leaves only a work file to remove.
#include <cstring>
#include <vector>

#include "base/dcheck.h"
#include "base/owned_buffer.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "engine/table_blocks.h"
#include "engine/table_fill.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_replace.h"
#include "platform/work_file.h"
#include "structure/change_structure.h"
#include "structure/convert_number.h"

namespace kovu {

namespace {

bool has_memo(const FieldDesc* fields, int count) {
  for (int i = 0; i < count; ++i)
    if (fields[i].type == 'M') return true;
  return false;
}

bool known_type(char type) {
  if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
  return type && std::strchr("CNFDLM", type) != nullptr;
}

// The old table's characters, cut to the width or padded with blanks.
std::string old_characters(const FieldDesc& old_field, const unsigned char* record, int width) {
  int n = old_field.length < width ? old_field.length : width;
  std::string out(reinterpret_cast<const char*>(record + old_field.offset), n);
  out.resize(width, ' ');
  return out;
}

void notify(const RebuildObserver& observer, const char* what) {
  if (observer.step) observer.step(observer.context, what);
}

// The path without the extension of its last component.
std::string without_extension(const std::string& path) {
  std::string directory = directory_of(path);
  std::string name = path.substr(directory.size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return directory + name;
}

// A DBT file beside the table (left from an earlier memo field, perhaps): reused as it
// is, since its texts may still be wanted.
bool dbt_file_present(const std::string& table) {
  std::string base = without_extension(table);
  return file_exists(resolve_name_case(base + extension_in_case_of(base, ".DBT")));
}

// The version byte of the rebuilt table.
unsigned char new_version(unsigned char old_version, bool old_memo, bool new_memo) {
  if (!new_memo) return 0x03;
  if (old_memo && (old_version == 0x83 || old_version == 0x8B || old_version == 0xF5))
    return old_version;
  return 0x83;
}

// Creates the work table beside the table, as a work file: a short name of its own that
// no other file has, claimed while this run lives, so that a later run's sweep removes
// it only when this one died.
int create_work_table(const std::string& directory, int count, std::string* work_path) {
  int fd = work_file_create(directory, "ST", work_path);
  if (fd < 0) return -1;
  int work = table_create_on(fd, *work_path, count, &field_table[1]);
  if (work < 0) file_delete(*work_path);
  return work;
}

int drop_work_table(int work, const std::string& work_path, int old_area, int result) {
  if (work >= 0) table_close(work);
  file_delete(work_path);
  table_close(old_area);
  return result;
}

constexpr int64_t kBlockBytes = 1 << 20;
constexpr int32_t kMostRecordsPerBlock = 4096;
int32_t fixed_records_per_block = 0;

// A run of the new record's bytes and where they come from: one field worked out by
// carried_value, or neighbouring fields that are only copied or blank, taken together.
struct CarryStep {
  CarryKind kind = kCarryBlanks;
  int to = 0;      // offset in the new record
  int width = 0;   // bytes of the new record
  int from = 0;    // offset in the old record of the characters copied
  int copied = 0;  // characters copied; the rest of the width is blanks
  const FieldDesc* new_field = nullptr;  // for a worked-out field
  const FieldOrigin* origin = nullptr;
};

// The steps that make a new record of `work`'s fields from one of `area`'s.
std::vector<CarryStep> carry_steps(const WorkArea* wa, const WorkArea* wk) {
  std::vector<CarryStep> steps;
  for (int j = 0; j < wk->field_count; ++j) {
    CarryStep c;
    c.new_field = &wk->fields[j];
    c.origin = &field_origin[j + 1];
    c.kind = carry_kind(*c.new_field, *c.origin, wa->fields, wa->field_count);
    c.to = c.new_field->offset;
    c.width = c.new_field->length;
    if (c.kind == kCarryCharacters) {
      const FieldDesc& old = wa->fields[c.origin->source];
      c.from = old.offset;
      c.copied = old.length < c.width ? old.length : c.width;
    }
    if (!steps.empty()) {
      CarryStep& last = steps.back();
      // Whole fields copied from neighbours, or blanks after anything copied or blank,
      // are one step with the one before.
      bool joins = last.kind != kCarryComputed && c.kind != kCarryComputed &&
                   last.to + last.width == c.to &&
                   (c.copied == 0 || (last.copied == last.width && last.from + last.copied == c.from));
      if (joins) {
        last.copied += c.copied;
        last.width += c.width;
        last.kind = last.copied > 0 ? kCarryCharacters : kCarryBlanks;
        continue;
      }
    }
    steps.push_back(c);
  }
  // The steps cover the new record after its delete flag, each byte once, in order.
  int covered = 1;
  for (const CarryStep& c : steps) {
    KOVU_DCHECK(c.to == covered && c.copied <= c.width);
    covered += c.width;
  }
  KOVU_DCHECK(covered == wk->record_length);
  (void)covered;
  return steps;
}

// Makes the new record at `out` from the old one at `in`: the delete flag, then each
// step; a worked-out field as carried_value gives it, the others without building a
// string.
void convert_record(const std::vector<CarryStep>& steps, const FieldDesc* old_fields,
                    int old_count, const unsigned char* in, unsigned char* out) {
  out[0] = in[0] == '*' ? '*' : ' ';
  for (const CarryStep& c : steps) {
    unsigned char* to = out + c.to;
    if (c.kind == kCarryComputed) {
      std::string value = carried_value(*c.new_field, *c.origin, old_fields, old_count, in);
      std::memcpy(to, value.data(), static_cast<size_t>(c.width));
      continue;
    }
    if (c.copied > 0) std::memcpy(to, in + c.from, static_cast<size_t>(c.copied));
    if (c.copied < c.width) std::memset(to + c.copied, ' ', static_cast<size_t>(c.width - c.copied));
  }
}

// Copies the `records` records of `area` into the empty work table `work`, a block at a
// time, then writes its count. 0, or -1 with *result the rebuild's result.
int copy_records(int area, int work, int32_t records, const RebuildObserver& observer,
                 int* result) {
  *result = kRebuildFailed;
  WorkArea* wa = table_area(area);
  WorkArea* wk = table_area(work);
  const std::vector<CarryStep> steps = carry_steps(wa, wk);
  const int64_t in_length = wa->record_length, out_length = wk->record_length;
  const int32_t per_block = rebuild_records_per_block(wa->record_length, wk->record_length);
  OwnedArray<unsigned char> in = owned_array<unsigned char>(static_cast<size_t>(per_block * in_length));
  OwnedArray<unsigned char> out =
      owned_array<unsigned char>(static_cast<size_t>(per_block * out_length));
  if (!in || !out) {
    failure_note("not enough memory");
    return -1;
  }
  for (int32_t first = 1; first <= records;) {
    int32_t n = records - first + 1 < per_block ? records - first + 1 : per_block;
    if (table_read_block(area, first, n, in.get()) != n) return -1;
    wa = table_area(area);
    for (int32_t i = 0; i < n; ++i)
      convert_record(steps, wa->fields, wa->field_count, in.get() + i * in_length,
                     out.get() + i * out_length);
    if (table_fill_records(work, first, out.get(), n) != 0) return -1;
    first += n;
    if (observer.records_copied &&
        observer.records_copied(observer.context, first - 1, records) != 0) {
      *result = kRebuildInterrupted;
      return -1;
    }
  }
  return table_fill_finish(work, records);
}

}  // namespace

int32_t rebuild_records_per_block(int old_length, int new_length) {
  if (fixed_records_per_block > 0) return fixed_records_per_block;
  int64_t widest = old_length > new_length ? old_length : new_length;
  int64_t n = widest > 0 ? kBlockBytes / widest : kMostRecordsPerBlock;
  if (n > kMostRecordsPerBlock) n = kMostRecordsPerBlock;
  return n < 1 ? 1 : static_cast<int32_t>(n);
}

void rebuild_set_records_per_block(int32_t records) {
  fixed_records_per_block = records > 0 ? records : 0;
}

bool structure_unchanged(int area, int count) {
  WorkArea* wa = table_area(area);
  if (!wa || count != wa->field_count) return false;
  for (int row = 1; row <= count; ++row)
    if (field_origin[row].changes != 0 || field_origin[row].source != row - 1) return false;
  return true;
}

CarryKind carry_kind(const FieldDesc& new_field, const FieldOrigin& origin,
                     const FieldDesc* old_fields, int old_count) {
  if (origin.changes == kNewField || origin.source < 0 || origin.source >= old_count)
    return kCarryBlanks;
  const FieldDesc& old = old_fields[origin.source];
  const bool same_layout = old.length == new_field.length && old.decimals == new_field.decimals;
  switch (new_field.type) {
    case 'C':
      return kCarryCharacters;
    case 'N':
      switch (old.type) {
        case 'L':
          return kCarryComputed;
        case 'N':
        case 'F':
          return same_layout ? kCarryCharacters : kCarryComputed;
        case 'D':
        case 'M':
          return kCarryCharacters;
        default:
          return kCarryBlanks;
      }
    case 'F':
      // A float of another width or other decimals keeps its value, as a numeric does;
      // its characters cut from the right would be another number.
      if (old.type != 'F') return kCarryBlanks;
      return same_layout ? kCarryCharacters : kCarryComputed;
    default:
      return old.type == new_field.type ? kCarryCharacters : kCarryBlanks;
  }
}

std::string carried_value(const FieldDesc& new_field, const FieldOrigin& origin,
                          const FieldDesc* old_fields, int old_count,
                          const unsigned char* old_record) {
  int width = new_field.length;
  std::string blanks(width, ' ');
  CarryKind kind = carry_kind(new_field, origin, old_fields, old_count);
  if (kind == kCarryBlanks) return blanks;
  const FieldDesc& old = old_fields[origin.source];
  if (kind == kCarryCharacters) return old_characters(old, old_record, width);
  if (old.type == 'L') {
    char c = static_cast<char>(old_record[old.offset]);
    bool yes = c == 'Y' || c == 'y' || c == 'T' || c == 't';
    if (width > 0) blanks[0] = yes ? '1' : '0';
    return blanks;
  }
  // A numeric or float value into a field of another layout: its value re-written.
  std::string text(reinterpret_cast<const char*>(old_record + old.offset), old.length);
  return convert_number(new_field.length, new_field.decimals, old.length, old.decimals, text);
}

int rebuild_table(int area, int count, const RebuildObserver& observer) {
  WorkArea* wa = table_area(area);
  if (!wa || count < 0 || count > kMaxStructureFields) return kWorkTableNotCreated;
  if (wa->read_only) return kRebuildReadOnly;
  const std::string real = file_real_path(wa->name);
  const std::string directory = directory_of(real);

  // Fields this engine would turn into something else (Visual FoxPro tables, their
  // binary types and four-byte memo pointers) are refused, not damaged.
  unsigned char old_header[32] = {};
  if (file_read_at(wa->handle, 0, old_header, 32) != 32) {
    table_close(area);
    return kRebuildFailed;
  }
  if (old_header[0] == 0x30 || old_header[0] == 0x31 || old_header[0] == 0x32)
    return kRebuildRefused;
  for (int i = 0; i < wa->field_count; ++i)
    if (wa->fields[i].type == 'M' && wa->fields[i].length != 10) return kRebuildRefused;
  for (int row = 1; row <= count; ++row)
    if (!known_type(field_table[row].type)) return kRebuildRefused;

  // Held until the old file is closed: its end lets other programs at the new table.
  LockResult exclusive = table_exclusive_begin(area);
  if (exclusive == kLockRefused) return kRebuildOpenElsewhere;
  if (exclusive != kLockGranted) {
    table_close(area);
    return kRebuildFailed;
  }
  auto still_open = [area](int result) {
    table_unlock(area, -1);
    table_exclusive_end(area);
    table_select(area);
    return result;
  };
  if (table_lock(area, -1, false) != kLockGranted) return still_open(kRebuildLocked);
  std::string work_path;
  int work = create_work_table(directory, count, &work_path);
  if (work < 0) return still_open(kWorkTableNotCreated);
  wa = table_area(area);
  WorkArea* wk = table_area(work);
  bool old_memo = has_memo(wa->fields, wa->field_count);
  bool new_memo = has_memo(wk->fields, wk->field_count);
  unsigned char version = new_version(old_header[0], old_memo, new_memo);
  unsigned char language = old_header[29];
  // The mark of a structural index stays: the index is made anew for the new table.
  unsigned char flags = old_header[28] & kTableHasStructuralIndex;
  if (file_write_at(wk->handle, 0, &version, 1) != 1 ||
      file_write_at(wk->handle, 28, &flags, 1) != 1 ||
      file_write_at(wk->handle, 29, &language, 1) != 1)
    return drop_work_table(work, work_path, area, kRebuildFailed);
  wk->header[0] = version;

  int32_t records = table_record_count(area);
  if (records < 0) return drop_work_table(work, work_path, area, kRebuildFailed);
  int result = kRebuildFailed;
  if (copy_records(area, work, records, observer, &result) != 0)
    return drop_work_table(work, work_path, area, result);

  // The work table complete and on disk before it may take the table's name; synced
  // while its descriptor still claims it.
  if (file_sync(table_area(work)->handle) != 0)
    return drop_work_table(work, work_path, area, kRebuildFailed);
  if (table_close(work) != 0) return drop_work_table(-1, work_path, area, kRebuildFailed);
  file_copy_permissions(real, work_path);
  bool read_only = false;
  int fd = file_open_existing(work_path, &read_only);
  bool synced = fd >= 0 && file_sync(fd) == 0;
  if (fd >= 0) file_close(fd);
  if (!synced) return drop_work_table(-1, work_path, area, kRebuildFailed);
  std::string made_memo;
  if (new_memo && !old_memo && !dbt_file_present(real)) {
    if (memo_create_empty(real, false) != 0)
      return drop_work_table(-1, work_path, area, kRebuildFailed);
    made_memo = memo_dbt_path(real);
  }
  notify(observer, "synced");
  if (file_rename(work_path, real) != 0) {
    // The old table keeps no memo field: the memo file made for the new one goes too.
    if (!made_memo.empty()) file_delete(made_memo);
    return drop_work_table(-1, work_path, area, kRebuildFailed);
  }
  notify(observer, "renamed");
  directory_sync(directory);
  notify(observer, "directory synced");
  // The old file, now unlinked, is closed last: its lock kept other writers out until
  // the new table stood in its place.
  table_close(area);
  return kRebuilt;
}

}  // namespace kovu

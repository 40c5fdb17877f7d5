// The rebuild of a table with a new structure: work table, copy, swap. See
// change_structure.h for what it guarantees.
#include <cstring>

#include "engine/memo_create.h"
#include "engine/table.h"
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

// A numeric or float value carried into a numeric or float field: its characters when
// the layout is the same, else its value re-written by convert_number.
std::string numeric_value(const FieldDesc& new_field, const FieldDesc& old,
                          const unsigned char* record) {
  if (old.length == new_field.length && old.decimals == new_field.decimals)
    return old_characters(old, record, new_field.length);
  std::string text(reinterpret_cast<const char*>(record + old.offset), old.length);
  return convert_number(new_field.length, new_field.decimals, old.length, old.decimals, text);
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

}  // namespace

bool structure_unchanged(int area, int count) {
  WorkArea* wa = table_area(area);
  if (!wa || count != wa->field_count) return false;
  for (int row = 1; row <= count; ++row)
    if (field_origin[row].changes != 0 || field_origin[row].source != row - 1) return false;
  return true;
}

std::string carried_value(const FieldDesc& new_field, const FieldOrigin& origin,
                          const FieldDesc* old_fields, int old_count,
                          const unsigned char* old_record) {
  int width = new_field.length;
  std::string blanks(width, ' ');
  if (origin.changes == kNewField || origin.source < 0 || origin.source >= old_count)
    return blanks;
  const FieldDesc& old = old_fields[origin.source];
  switch (new_field.type) {
    case 'C':
      return old_characters(old, old_record, width);
    case 'N':
      switch (old.type) {
        case 'L': {
          char c = static_cast<char>(old_record[old.offset]);
          bool yes = c == 'Y' || c == 'y' || c == 'T' || c == 't';
          if (width > 0) blanks[0] = yes ? '1' : '0';
          return blanks;
        }
        case 'N':
        case 'F':
          return numeric_value(new_field, old, old_record);
        case 'D':
        case 'M':
          return old_characters(old, old_record, width);
        default:
          return blanks;
      }
    case 'F':
      // A float of another width or other decimals keeps its value, as a numeric does;
      // its characters cut from the right would be another number.
      if (old.type == 'F') return numeric_value(new_field, old, old_record);
      return blanks;
    default:
      return old.type == new_field.type ? old_characters(old, old_record, width) : blanks;
  }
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
  for (int32_t r = 1; r <= records; ++r) {
    if (table_go(area, r) != kMoved) return drop_work_table(work, work_path, area, kRebuildFailed);
    wa = table_area(area);
    wk = table_area(work);
    const unsigned char* old_record = wa->record;
    for (int j = 0; j < wk->field_count; ++j) {
      const FieldDesc& nf = wk->fields[j];
      std::string value = carried_value(nf, field_origin[j + 1], wa->fields, wa->field_count,
                                        old_record);
      std::memcpy(wk->record + nf.offset, value.data(), nf.length);
    }
    wk->record[0] = old_record[0] == '*' ? '*' : ' ';
    if (table_write_record(work, 0) != kRecordWritten)
      return drop_work_table(work, work_path, area, kRebuildFailed);
    if (observer.record_copied && observer.record_copied(observer.context, r, records) != 0)
      return drop_work_table(work, work_path, area, kRebuildInterrupted);
  }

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

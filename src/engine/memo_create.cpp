// The empty DBT and the table made together with it. See memo_create.h.
#include "engine/memo_create.h"

#include <cerrno>

#include "base/byte_order.h"
#include "engine/dbt_write.h"
#include "engine/fpt_write.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

// The table's path with the extension of its file name replaced (a '.' in a directory
// plays no part).
std::string sibling_path(const std::string& table_path, const char* extension) {
  std::string base = name_part(table_path, true, false);
  return resolve_name_case(base + extension_in_case_of(base, extension));
}

// Removes a file, keeping the reason already noted (a failure being reported).
void remove_keeping_reason(const std::string& path) {
  std::string reason = failure_reason();
  file_delete(path);
  failure_note(reason);
}

}  // namespace

std::string memo_dbt_path(const std::string& table_path) {
  return sibling_path(table_path, ".DBT");
}

std::string memo_fpt_path(const std::string& table_path) {
  return sibling_path(table_path, ".FPT");
}

bool fields_have_memo(int field_count, const FieldSpec* fields) {
  for (int i = 0; i < field_count; ++i)
    if (fields[i].type == 'M' || fields[i].type == 'm') return true;
  return false;
}

int memo_create_empty(const std::string& table_path, bool replace) {
  std::string path = memo_dbt_path(table_path);
  unsigned char header[kDbtBlockSize] = {};
  header[0] = 1;
  header[16] = 3;
  put_le16(header + 20, kDbtBlockSize);
  int fd = replace ? file_create_fresh(path) : file_create_new(path);
  if (fd < 0) return -1;
  bool ok = file_write_at(fd, 0, header, sizeof header) == static_cast<int64_t>(sizeof header) &&
            file_sync(fd) == 0;
  if (file_close(fd) != 0) ok = false;
  if (!ok) {
    if (failure_reason().empty()) failure_note_errno(EIO);
    remove_keeping_reason(path);
    return -1;
  }
  return 0;
}

int table_create_with_memo(const std::string& name, int field_count, const FieldSpec* fields,
                           bool must_be_new) {
  bool memo = fields && fields_have_memo(field_count, fields);
  std::string path = name_with_extension(name, ".DBF");
  bool replacing = !must_be_new && !path.empty() && file_exists(resolve_name_case(path));
  if (memo && must_be_new && !path.empty() && file_exists(memo_dbt_path(path))) {
    failure_note_errno(EEXIST);
    return -1;
  }
  int area = table_create(name, field_count, fields, must_be_new);
  if (area < 0) return -1;
  const std::string made = table_area(area)->name;
  if (memo && memo_create_empty(made, !must_be_new) != 0) {
    std::string reason = failure_reason();
    table_close(area);
    file_delete(made);
    failure_note(reason);
    return -1;
  }
  if (replacing) {
    // The old table's memo texts belong to records that are gone.
    if (!memo && file_exists(memo_dbt_path(made))) file_delete(memo_dbt_path(made));
    if (file_exists(memo_fpt_path(made))) file_delete(memo_fpt_path(made));
  }
  return area;
}

int table_create_with_memo_kind(const std::string& name, int field_count, const FieldSpec* fields,
                                bool must_be_new, MemoKind kind, uint32_t block_size) {
  bool memo = fields && fields_have_memo(field_count, fields);
  if (!memo || kind == MemoKind::kDbt3) return table_create_with_memo(name, field_count, fields, must_be_new);
  std::string path = name_with_extension(name, ".DBF");
  auto memo_of = [kind](const std::string& table) {
    return kind == MemoKind::kFpt ? memo_fpt_path(table) : memo_dbt_path(table);
  };
  if (must_be_new && !path.empty() && file_exists(memo_of(path))) {
    failure_note_errno(EEXIST);
    return -1;
  }
  int area = table_create(name, field_count, fields, must_be_new);
  if (area < 0) return -1;
  WorkArea* wa = table_area(area);
  const std::string made = wa->name;
  const unsigned char version = kind == MemoKind::kFpt ? 0xF5 : 0x8B;
  bool ok = file_write_at(wa->handle, 0, &version, 1) == 1;
  if (ok) {
    wa->header[0] = version;
    // Memo files of a table that stood here belong to records that are gone.
    for (const std::string& old : {memo_dbt_path(made), memo_fpt_path(made)})
      if (file_exists(old)) file_delete(old);
    ok = kind == MemoKind::kFpt
             ? fpt_create(memo_fpt_path(made), static_cast<int>(block_size)) == 0
             : dbt_create(memo_dbt_path(made), kind, block_size, last_component(made)) == 0;
  }
  if (!ok) {
    std::string reason = failure_reason();
    if (reason.empty()) reason = "the memo file could not be made";
    table_close(area);
    file_delete(made);
    failure_note(reason);
    return -1;
  }
  return area;
}

}  // namespace kovu

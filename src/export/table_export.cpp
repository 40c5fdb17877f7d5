// Records saved to another table. See table_export.h.
#include "export/table_export.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/memo_blocks.h"
#include "engine/memo_create.h"
#include "engine/memo_kind.h"
#include "engine/memo_text.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "engine/table_append_block.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

constexpr size_t kMemoBatchBytes = 8u << 20;

bool same_fields(const WorkArea* target, const std::vector<FieldSpec>& specs) {
  if (target->field_count != static_cast<int>(specs.size())) return false;
  for (size_t i = 0; i < specs.size(); ++i) {
    const FieldDesc& t = target->fields[i];
    const FieldSpec& s = specs[i];
    std::string a(t.name, strnlen(t.name, sizeof t.name)), b(s.name, strnlen(s.name, sizeof s.name));
    if (!names_equal_ignoring_case(a, b) || t.type != s.type || t.length != s.length ||
        t.decimals != s.decimals)
      return false;
  }
  return true;
}

// One saved field: where it lies in the source's record and in the target's.
struct FieldMap {
  int source_field, target_field;
  int source_offset, source_length;
  int target_offset, target_length;
  bool memo;
};

// The memo texts of a block waiting for their blocks in the target's memo file.
struct MemoBatch {
  std::vector<std::string> texts;
  std::vector<std::pair<size_t, int>> places;  // record in the block, target field
  size_t bytes = 0;
};

}  // namespace

int export_table(int area, const RecordChoice& choice, const TableExport& t,
                 const Progress* progress, TableExportOutcome* outcome) {
  *outcome = TableExportOutcome{};
  WorkArea* src = table_area(area);
  if (!src) return kExportReadFailed;
  FileIdentity source_id, target_id;
  if (file_identity(src->handle, &source_id) && file_identity(t.path, &target_id) &&
      source_id == target_id) {
    failure_note("that is the table itself");
    return kExportIsSource;
  }
  std::vector<FieldSpec> specs;
  bool memo_fields = false;
  for (int index : t.fields) {
    if (index < 0 || index >= src->field_count) continue;
    FieldSpec f = src->fields[index];
    f.offset = 0;
    specs.push_back(f);
    memo_fields = memo_fields || (f.type == 'M' && memo_field(area, index));
  }
  const MemoKind source_kind = memo_kind(area);
  MemoSource source;
  const bool source_memo = memo_fields && memo_source_open(area, &source) == kMemoRead;
  failure_clear();

  int target = -1;
  bool created = false;
  if (t.mode == kTargetModify) {
    target = table_open(t.path);
    if (target < 0 || target == area) {
      memo_source_close(&source);
      table_select(area);
      if (target == area) failure_note("that is the table itself");
      return target == area ? kExportIsSource : kExportOpenFailed;
    }
    if (!same_fields(table_area(target), specs)) {
      table_close(target);
      memo_source_close(&source);
      table_select(area);
      return kExportFieldsDiffer;
    }
    if (table_read_only(target) == 1) {
      table_close(target);
      memo_source_close(&source);
      table_select(area);
      failure_note("the table is read-only");
      return kExportOpenFailed;
    }
    // A table whose header names a structural compound index takes the new records'
    // keys in every tag: the index is opened with it, as the main screen opens it. One
    // that cannot be kept right here (a tag this program cannot compute, a damaged
    // file) keeps the records out, or the programs that read it by the index miss them.
    std::string index_problem;
    if (structural_cdx_open(target, &index_problem) == kStructuralReadOnly) {
      table_close(target);
      memo_source_close(&source);
      table_select(area);
      failure_note(index_problem);
      return kExportOpenFailed;
    }
  } else {
    uint32_t block_size = source_memo ? source.block_size : (source_kind == MemoKind::kFpt ? 64 : 512);
    target = table_create_with_memo_kind(t.path, static_cast<int>(specs.size()), specs.data(),
                                         t.mode == kTargetNew, source_kind, block_size);
    if (target < 0) {
      memo_source_close(&source);
      table_select(area);
      return kExportOpenFailed;
    }
    created = true;
  }
  const std::string target_name = table_area(target)->name;

  // The field maps, and the target's memo file when it has memo fields.
  std::vector<FieldMap> maps;
  bool target_memos = false;
  {
    WorkArea* dst = table_area(target);
    src = table_area(area);
    for (size_t j = 0; j < specs.size() && static_cast<int>(j) < dst->field_count; ++j) {
      const FieldDesc& s = src->fields[t.fields[j]];
      const FieldDesc& d = dst->fields[j];
      bool memo = s.type == 'M' && d.type == 'M' && memo_field(area, t.fields[j]) &&
                  memo_field(target, static_cast<int>(j));
      target_memos = target_memos || memo;
      maps.push_back({t.fields[j], static_cast<int>(j), s.offset, s.length, d.offset, d.length, memo});
    }
  }
  // A target laid out as the source, with no memo to re-point, takes whole records.
  bool whole_records = t.all_fields && !target_memos &&
                       table_area(target)->record_length == table_area(area)->record_length;
  for (const FieldMap& m : maps)
    whole_records = whole_records && m.source_offset == m.target_offset && m.source_length == m.target_length;
  int memo_fd = -1;
  const MemoKind target_kind = memo_kind(target);
  auto finish = [&](int result) {
    if (memo_fd >= 0) file_close(memo_fd);
    memo_source_close(&source);
    std::string why = failure_reason();
    if (created && outcome->written == 0) {
      table_close(target);
      file_delete(target_name);
      for (const std::string& m : {memo_dbt_path(target_name), memo_fpt_path(target_name)})
        if (file_exists(m)) file_delete(m);
    } else if (table_close(target) != 0 && result >= 0) {
      result = kExportWriteFailed;
      why = failure_reason();
    }
    table_select(area);
    failure_note(why);
    return result;
  };
  if (target_memos) {
    bool read_only = false;
    memo_fd = file_open_shared(memo_path(target), kOpenExisting, &read_only);
    if (memo_fd < 0 || read_only) {
      if (memo_fd >= 0) file_close(memo_fd);
      memo_fd = -1;
      failure_note(read_only ? "its memo file is read-only" : "its memo file cannot be opened");
      return finish(kExportOpenFailed);
    }
  }

  const int target_length = table_area(target)->record_length;
  std::vector<unsigned char> records;
  MemoBatch batch;
  std::vector<uint32_t> blocks;
  bool failed = false;
  auto store_memos = [&]() {
    if (batch.texts.empty()) return true;
    std::vector<std::string_view> views(batch.texts.begin(), batch.texts.end());
    if (memo_append_texts(memo_fd, target_kind, target_name, views, &blocks) != 0) {
      failed = true;
      return false;
    }
    for (size_t k = 0; k < blocks.size(); ++k) {
      auto [record, field] = batch.places[k];
      memo_field_store(target, field, blocks[k],
                       records.data() + record * static_cast<size_t>(target_length));
    }
    batch = MemoBatch{};
    return true;
  };
  MemoText text;
  int walked = walk_records(area, choice, progress, [&](const RecordBlock& block) {
    const size_t n = block.recnos.size();
    if (whole_records) {
      records.resize(n * static_cast<size_t>(target_length));
      for (size_t i = 0; i < n; ++i)
        std::memcpy(records.data() + i * static_cast<size_t>(target_length), block.records[i],
                    static_cast<size_t>(target_length));
    } else {
      records.assign(n * static_cast<size_t>(target_length), ' ');
    }
    for (size_t i = 0; i < n && !whole_records; ++i) {
      const unsigned char* from = block.records[i];
      unsigned char* to = records.data() + i * static_cast<size_t>(target_length);
      to[0] = t.all_fields ? from[0] : ((from[0] & 0x7F) == '*' ? '*' : ' ');
      for (const FieldMap& m : maps) {
        if (m.memo) {
          uint32_t b = memo_field_block(area, m.source_field, from);
          if (b == 0) continue;
          if (!source_memo || memo_source_read(source, b, SIZE_MAX, &text) != kMemoRead) {
            if (outcome->unreadable_memos++ == 0) outcome->first_unreadable = block.recnos[i];
            continue;
          }
          if (text.bytes.empty()) continue;
          batch.bytes += text.bytes.size();
          batch.texts.push_back(std::move(text.bytes));
          batch.places.emplace_back(i, m.target_field);
          if (batch.bytes >= kMemoBatchBytes && !store_memos()) return false;
          continue;
        }
        int length = m.source_length < m.target_length ? m.source_length : m.target_length;
        std::memcpy(to + m.target_offset, from + m.source_offset, static_cast<size_t>(length));
      }
    }
    if (!store_memos()) return false;
    int32_t appended = 0;
    int rc = table_append_records(target, records.data(), static_cast<int32_t>(n), &appended);
    outcome->written += appended;
    if (rc != 0) {
      failed = true;
      return false;
    }
    return true;
  });
  if (failed) return finish(kExportWriteFailed);
  if (walked == kWalkFailed) return finish(kExportReadFailed);
  failure_clear();  // what an unreadable memo noted is told by the count
  return finish(walked == kWalkStopped ? kExportStopped : kExportDone);
}

}  // namespace kovu

// Records saved to a text file. See text_export.h.
#include "export/text_export.h"

#include <cerrno>
#include <cstring>

#include "base/date_convert.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"

namespace kovu {

namespace {

constexpr const char kLineEnd[] = "\r\n";
constexpr int kDateSlotBits = 12;
constexpr size_t kDateSlots = size_t{1} << kDateSlotBits;

void pad_to(std::string* out, size_t cell_start, int width) {
  size_t used = out->size() - cell_start;
  if (used < static_cast<size_t>(width)) out->append(static_cast<size_t>(width) - used, ' ');
}

// "%7ld  " without the formatting machinery: the text export formats millions of them.
void append_record_number(int32_t recno, std::string* out) {
  char digits[16];
  int n = 0;
  uint32_t v = recno < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(recno)) : static_cast<uint32_t>(recno);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (recno < 0) digits[n++] = '-';
  if (n < 7) out->append(static_cast<size_t>(7 - n), ' ');
  while (n) out->push_back(digits[--n]);
  out->append("  ");
}

}  // namespace

TextLayout text_layout(int area, const std::vector<int>& fields, const std::string& delimiter,
                       const std::string& date_format) {
  TextLayout layout;
  layout.delimiter = delimiter;
  layout.date_format = date_format;
  WorkArea* wa = table_area(area);
  if (!wa) return layout;
  const int L = static_cast<int>(delimiter.size());
  for (int index : fields) {
    if (index < 0 || index >= wa->field_count) continue;
    const FieldDesc& f = wa->fields[index];
    TextLayout::Column c;
    c.field = index;
    c.type = f.type;
    c.offset = f.offset;
    c.length = f.length;
    c.name.assign(f.name, strnlen(f.name, sizeof f.name));
    c.name_length = static_cast<int>(c.name.size());
    int width = f.type == 'D' ? static_cast<int>(date_format.size()) : f.length;
    c.heading_cell = L + std::max(c.name_length, width) + 3;
    const int value_length = f.type == 'D'   ? static_cast<int>(date_format.size())
                             : f.type == 'L' ? 5
                             : f.type == 'M' ? 6
                                             : f.length;
    c.value_at = static_cast<int>(layout.cells.size());
    const size_t start = layout.cells.size();
    layout.cells.append(static_cast<size_t>(value_length), ' ');
    layout.cells += delimiter;
    int cell = L + std::max(c.name_length, f.type == 'N' ? static_cast<int>(f.length) : value_length) + 3;
    pad_to(&layout.cells, start, cell);
    if (f.type == 'L') layout.cells.replace(static_cast<size_t>(c.value_at), 5, "[not]");
    if (f.type == 'M') layout.cells.replace(static_cast<size_t>(c.value_at), 6, "[memo]");
    layout.columns.push_back(c);
  }
  layout.cells += kLineEnd;
  return layout;
}

void append_filter_line(const std::string& expression, std::string* out) {
  *out += "  Filter expression: [";
  *out += expression;
  *out += "]";
  *out += kLineEnd;
  *out += kLineEnd;
}

void append_heading(const TextLayout& layout, std::string* out) {
  *out += "  RecNo  ";
  for (const TextLayout::Column& c : layout.columns) {
    size_t start = out->size();
    *out += c.name;
    pad_to(out, start, c.heading_cell);
  }
  *out += kLineEnd;
  *out += kLineEnd;
}

void append_record_line(const TextLayout& layout, int32_t recno, const unsigned char* record,
                        std::string* out) {
  append_record_number(recno, out);
  const size_t base = out->size();
  out->append(layout.cells);
  char* line = out->data() + base;
  for (const TextLayout::Column& c : layout.columns) {
    const char* bytes = reinterpret_cast<const char*>(record + c.offset);
    char* value = line + c.value_at;
    switch (c.type) {
      case 'D': {
        char date[9];
        size_t n = c.length < 8 ? static_cast<size_t>(c.length) : 8;
        std::memcpy(date, bytes, n);
        std::memset(date + n, ' ', 8 - n);
        date[8] = '\0';
        uint64_t key;
        std::memcpy(&key, date, 8);
        const size_t width = layout.date_format.size();
        if (width > sizeof(TextLayout::DateSlot::text)) {
          std::memcpy(value, date_to_text(date, layout.date_format.c_str()), width);
          break;
        }
        if (layout.dates.empty()) layout.dates.resize(kDateSlots);
        TextLayout::DateSlot& slot = layout.dates[(key * 0x9E3779B97F4A7C15ull) >> (64 - kDateSlotBits)];
        if (!slot.used || slot.key != key) {
          const char* text = date_to_text(date, layout.date_format.c_str());
          size_t n = strnlen(text, width);
          std::memcpy(slot.text, text, n);
          std::memset(slot.text + n, ' ', width - n);
          slot.key = key;
          slot.used = true;
        }
        std::memcpy(value, slot.text, width);
        break;
      }
      case 'L': {
        char v = bytes[0];
        if (v == 'T' || v == 't' || v == 'Y' || v == 'y') std::memcpy(value, "[yes]", 5);
        break;  // "[not]" stands in the line already
      }
      case 'M':
        break;  // "[memo]" stands in the line already
      default:
        std::memcpy(value, bytes, static_cast<size_t>(c.length));
        break;
    }
  }
}

int export_text(int area, const RecordChoice& choice, const TextExport& target,
                const Progress* progress, int32_t* written) {
  *written = 0;
  WorkArea* wa = table_area(area);
  FileIdentity source_id, target_id;
  if (wa && file_identity(wa->handle, &source_id) && file_identity(target.path, &target_id) &&
      source_id == target_id) {
    failure_note("that is the table itself");
    return kExportIsSource;
  }
  int fd;
  if (target.append) {
    bool read_only = false;
    fd = file_open_existing(target.path, &read_only);
    if (fd >= 0 && read_only) {
      file_close(fd);
      failure_note_errno(EACCES);
      return kExportOpenFailed;
    }
  } else if (file_exists(target.path)) {
    // Overwriting keeps the file itself (its permissions, its links).
    bool read_only = false;
    fd = file_open_existing(target.path, &read_only);
    if (fd >= 0 && (read_only || file_truncate(fd, 0) != 0)) {
      if (read_only) failure_note_errno(EACCES);
      file_close(fd);
      fd = -1;
    }
  } else if (directory_exists(target.path)) {
    failure_note_errno(EISDIR);
    fd = -1;
  } else {
    fd = file_create_new(target.path);
  }
  if (fd < 0) return kExportOpenFailed;
  int64_t at = target.append ? file_length(fd) : 0;
  if (at < 0) {
    file_close(fd);
    return kExportOpenFailed;
  }

  const TextLayout layout = text_layout(area, target.fields, target.delimiter, target.date_format);
  std::string out;
  const size_t flush_bytes = static_cast<size_t>(export_block_bytes());
  out.reserve(flush_bytes + 64 * 1024);
  std::vector<size_t> line_ends;  // where each gathered record's line ends in `out`
  bool failed = false;
  auto flush = [&]() {
    if (out.empty()) return true;
    int64_t moved = file_write_at(fd, at, out.data(), out.size());
    if (moved == static_cast<int64_t>(out.size())) {
      at += moved;
      *written += static_cast<int32_t>(line_ends.size());
      out.clear();
      line_ends.clear();
      return true;
    }
    // Part of the block may have reached the file: its whole lines count, and the
    // broken line after them is cut away where the file still lets it.
    if (failure_reason().empty()) failure_note("the text could not be written whole");
    size_t kept = 0;
    for (size_t end : line_ends) {
      if (moved < 0 || static_cast<int64_t>(end) > moved) break;
      ++*written;
      kept = end;
    }
    std::string why = failure_reason();
    if (moved > 0) file_truncate(fd, at + static_cast<int64_t>(kept));
    failure_note(why);
    failed = true;
    return false;
  };
  if (target.filter_line) append_filter_line(target.filter_expression, &out);
  append_heading(layout, &out);
  int walked = walk_records(area, choice, progress, [&](const RecordBlock& block) {
    for (size_t i = 0; i < block.recnos.size(); ++i) {
      append_record_line(layout, block.recnos[i], block.records[i], &out);
      line_ends.push_back(out.size());
      if (out.size() >= flush_bytes && !flush()) return false;
    }
    return true;
  });
  if (!failed) flush();
  if (file_close(fd) != 0 && !failed) failed = true;
  if (failed) return kExportWriteFailed;
  if (walked == kWalkFailed) return kExportReadFailed;
  return walked == kWalkStopped ? kExportStopped : kExportDone;
}

}  // namespace kovu

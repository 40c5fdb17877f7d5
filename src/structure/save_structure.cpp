// Writing a table's structure as text or as a structure table, and the "Save structure
// as" command. See save_structure.h.
#include "structure/save_structure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/number_text.h"
#include "base/text_routines.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "kit/text_fit.h"
#include "platform/cp866.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "session/session.h"

namespace kovu {

namespace {

constexpr const char* kTheTableItself = "that is the table itself";

std::string field_name(const FieldDesc& f) {
  size_t n = strnlen(f.name, 10);
  return std::string(f.name, n);
}

std::string full_path(const std::string& path) {
  return !path.empty() && path[0] == '/' ? path : current_directory() + path;
}

bool same_file(const std::string& a, const std::string& b) {
  FileIdentity x, y;
  return file_identity(a, &x) && file_identity(b, &y) && x == y;
}

void info_box(const std::string& title, const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourInformation), title.c_str(), text.c_str());
}
void error_box(const std::string& text) {
  message_box(10, 15, 15, 60, colour(kColourError), " Error ", text.c_str());
}

}  // namespace

std::string structure_text_for(const std::string& path, const FieldDesc* fields, int count) {
  std::string out = "\n  =  " + path + " Structure ;\n\n";
  char line[64];
  for (int i = 0; i < count; ++i) {
    const FieldDesc& f = fields[i];
    std::string name = field_name(f);
    if (f.type == 'N' || f.type == 'F')
      std::snprintf(line, sizeof line, "  %3d. %-11s  %c   %-4d %-2d;\n", i + 1, name.c_str(),
                    f.type, f.length, f.decimals);
    else
      std::snprintf(line, sizeof line, "  %3d. %-11s  %c   %-4d   ;\n", i + 1, name.c_str(),
                    f.type ? f.type : ' ', f.length);
    out += line;
  }
  return out;
}

std::string structure_text(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return std::string();
  return structure_text_for(full_path(wa->name), wa->fields, wa->field_count);
}

int write_structure_text(int area, const std::string& path, int mode) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (same_file(path, wa->name)) {
    failure_note(kTheTableItself);
    return -1;
  }
  std::string text = structure_text(area);
  int fd;
  if (mode == kTextNew) {
    fd = file_create_new(path);
  } else {
    bool read_only = false;
    fd = file_open_existing(path, &read_only);
    if (fd >= 0 && read_only) {
      file_close(fd);
      failure_note_errno(EACCES);
      return -1;
    }
  }
  if (fd < 0) return -1;
  int64_t at = 0;
  bool ok = true;
  if (mode == kTextAppend) at = file_length(fd);
  if (mode == kTextOverwrite) ok = file_truncate(fd, 0) == 0;
  ok = ok && at >= 0 &&
       file_write_at(fd, at, text.data(), text.size()) == static_cast<int64_t>(text.size());
  if (file_close(fd) != 0) ok = false;
  return ok ? 0 : -1;
}

int write_structure_table(int area, const std::string& path) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  std::string target = resolve_name_case(name_with_extension(path, ".DBF"));
  if (same_file(target, wa->name)) {
    failure_note(kTheTableItself);
    return -1;
  }
  std::vector<FieldDesc> fields(wa->fields, wa->fields + wa->field_count);
  FieldSpec specs[5] = {};
  const struct { const char* name; char type; int length; } layout[5] = {
      {"FIELD_NAME", 'C', 11}, {"FIELD_TYPE", 'C', 1}, {"FIELD_LEN", 'N', 3},
      {"FIELD_DEC", 'N', 3},   {"COMMENT", 'C', 60}};
  for (int i = 0; i < 5; ++i) {
    std::strncpy(specs[i].name, layout[i].name, 10);
    specs[i].type = layout[i].type;
    specs[i].length = static_cast<uint16_t>(layout[i].length);
  }
  // Replacing a table replaces its memo files too (it has none of its own).
  int out = table_create_with_memo(target, 5, specs, false);
  if (out < 0) {
    table_select(area);
    return -1;
  }
  int result = 0;
  for (size_t i = 0; i < fields.size() && result == 0; ++i) {
    const FieldDesc& f = fields[i];
    WorkArea* st = table_area(out);
    unsigned char* r = st->record;
    std::memset(r, ' ', st->record_length);
    std::string name = field_name(f);
    std::memcpy(r + 1, name.data(), name.size());
    r[12] = static_cast<unsigned char>(f.type ? f.type : ' ');
    int length = f.length, decimals = (f.type == 'N' || f.type == 'F') ? f.decimals : 0;
    if (length > 999) {
      decimals = length / 256;
      length %= 256;
    }
    long_to_text(length, reinterpret_cast<char*>(r + 13), 3);
    long_to_text(decimals, reinterpret_cast<char*>(r + 16), 3);
    std::string number = std::to_string(i + 1);
    std::memcpy(r + 19, number.data(), number.size());
    if (table_write_record(out, 0) != kRecordWritten) result = -1;
  }
  if (table_close(out) != 0) result = -1;
  if (result != 0) {
    std::string reason = failure_reason();
    file_delete(target);
    failure_note(reason);
  }
  table_select(area);
  return result;
}

std::string structure_default_name(const std::string& table_path, bool base) {
  std::string name = last_component(table_path);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  name += extension_in_case_of(name, base ? ".DBF" : ".STR");
  if (base && !name.empty()) name[0] = '~';
  return name;
}

void save_structure_as() {
  int area = current_area;
  WorkArea* wa = table_area(area);
  if (!wa) return;
  const std::string table = wa->name;
  int kind = ask_two_way(10, 10, colour(kColourInformation), " Save structure as ",
                         "           Text?                   Base?    ");
  if (kind == 0) return;
  bool base = kind == 2;
  // The input shows the name in the screen's code page; a name left as it was keeps
  // its own spelling, one typed there is made in UTF-8.
  const std::string default_name = structure_default_name(table, base);
  std::string typed = ask_structure_file_name(cp866_from_utf8(default_name));
  typed = text_trim_right(typed);
  typed = typed == cp866_from_utf8(default_name) ? default_name : utf8_from_cp866(typed);
  typed = last_component(typed);  // a directory typed is dropped
  if (typed.empty()) return;
  std::string path = directory_of(table) + typed;

  if (!base) {
    int mode = kTextNew;
    if (file_exists(path)) {
      std::string message = "File " + cp866_from_utf8(typed) + " already exist!";
      int answer = ask_three_way(11, 10, colour(kColourError), " Structure to file ",
                                 message.c_str(), "", 2, 1);
      if (answer != 1 && answer != 2) return;
      mode = answer == 1 ? kTextAppend : kTextOverwrite;
    }
    if (write_structure_text(area, path, mode) != 0) {
      error_box(with_failure_reason("Error writing " + cp866_from_utf8(typed) + "!"));
      return;
    }
    static const char* const kDone[] = {"Created ", "Append to ", "Overwrite "};
    // The usual box has 38 cells inside its frame.
    info_box(" Structure to file ",
             fit_line_with_path(kDone[mode], cp866_from_utf8(full_path(path)), "", 38));
    return;
  }

  std::string target = resolve_name_case(name_with_extension(path, ".DBF"));
  std::string shown = cp866_from_utf8(last_component(target));
  if (file_exists(target)) {
    std::string title = " File " + shown + " already exist! ";
    std::string message = "~Overwrite " + shown + "?";
    if (ask_ok_cancel(11, 10, title.c_str(), message.c_str(), "", 0) != 1) return;
  }
  if (write_structure_table(area, target) != 0) {
    error_box(with_failure_reason("Error creating " + shown + "!"));
    return;
  }
  info_box(" Structure to file ", " File " + shown + " succesfully created ");
}

void run_save_structure(CommandCall&) { save_structure_as(); }

}  // namespace kovu

// Reading structure descriptions and the "/S" job. See structure_text.h.
#include "structure/structure_text.h"

#include <cstring>

#include "base/text_routines.h"
#include "engine/memo_create.h"
#include "engine/table.h"
#include "platform/console.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "session/session.h"
#include "structure/field_table.h"

namespace kovu {

namespace {

bool is_blank(unsigned char c) { return text_is_blank(static_cast<char>(c), Blank::kWordBreak); }
bool is_letter_or_digit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The integer at the start of a word, as C's atoi reads it (no digits: 0).
long word_number(const std::string& word) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  long value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    if (value > 100000) value = 100000;  // far beyond any width; keeps the sum bounded
  }
  return negative ? -value : value;
}

// The name as table_create stores it: upper-cased, at most 10 characters, cut at the
// first character that is not a letter, digit or underscore.
std::string stored_name(const std::string& word) {
  std::string out;
  for (size_t i = 0; i < word.size() && i < 10; ++i) {
    char c = word[i];
    c = text_upper(c);
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) break;
    out += c;
  }
  return out;
}

void path_statement(const std::string& statement, StructureDescription* out) {
  // "=", its separator, then the path. A blank after "=" is the separator; a path
  // written right after "=" keeps its first character.
  std::string path = statement.substr(1);
  if (!path.empty() && path[0] == ' ') path.erase(0, 1);
  std::string directory = directory_of(path);
  std::string name = path.substr(directory.size());
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name = text_trim_right(name);
  if (name.empty()) return;  // no file named: the statement cannot be used
  out->path = directory + name;
}

void field_statement(const std::string& statement, StructureDescription* out) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < statement.size() && words.size() < 7) {
    size_t end = statement.find(' ', start);
    if (end == std::string::npos) end = statement.size();
    if (end > start) words.push_back(statement.substr(start, end - start));
    start = end + 1;
  }
  if (words.empty() || !is_letter_or_digit(static_cast<unsigned char>(words[0][0]))) return;
  size_t w = words[0].find('.') != std::string::npos ? 1 : 0;
  if (w + 2 > words.size()) return;  // no name or no type
  std::string name = stored_name(words[w]);
  if (name.empty()) return;
  for (const FieldDesc& f : out->fields)
    if (name == f.name) return;
  char type = words[w + 1][0];
  if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
  long length = 0, decimals = 0;
  switch (type) {
    case 'D': length = 8; break;
    case 'L': length = 1; break;
    case 'M': length = 10; break;
    case 'N':
    case 'F':
    case 'C':
      length = w + 2 < words.size() ? word_number(words[w + 2]) : 0;
      if (length < 1 || length > 999) return;
      if (type == 'C' && length > kMaxCharacterWidth) return;  // the field dialog's limit
      if (type != 'C' && w + 3 < words.size()) decimals = word_number(words[w + 3]);
      if (decimals < 0) decimals = 0;
      if (decimals > length) decimals = length;
      break;
    default:
      return;
  }
  FieldDesc f{};
  std::memcpy(f.name, name.c_str(), name.size());
  f.type = type;
  f.length = static_cast<uint16_t>(length);
  f.decimals = static_cast<uint16_t>(decimals);
  out->fields.push_back(f);
}

void statement(const std::string& text, StructureDescription* out) {
  if (text.empty()) return;
  if (text[0] == '=') path_statement(text, out);
  else field_statement(text, out);
}

}  // namespace

StructureDescription structure_parse(const char* text, size_t length) {
  StructureDescription out;
  if (!text) return out;
  size_t pos = 0;
  std::string current;
  while (pos < length) {
    while (pos < length && (is_blank(static_cast<unsigned char>(text[pos])) || text[pos] == ';'))
      ++pos;
    if (pos >= length) break;
    current.clear();
    bool after_blank = false;
    for (; pos < length && text[pos] != ';'; ++pos) {
      char c = text[pos];
      if (is_blank(static_cast<unsigned char>(c))) {
        if (after_blank) continue;
        after_blank = true;
        c = ' ';
      } else {
        after_blank = false;
      }
      if (current.size() < static_cast<size_t>(kMaxStatementLength)) current += c;
    }
    statement(current, &out);
  }
  return out;
}

std::string description_output_path(const StructureDescription& description,
                                    const std::string& description_file) {
  std::string base = description.path;
  if (base.empty()) {
    std::string directory = directory_of(description_file);
    std::string name = description_file.substr(directory.size());
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    base = directory + name;
  }
  return base + extension_in_case_of(base, ".DBF");
}

namespace {

constexpr const char* kCreateFailed = "Error creating database from structure description file.";

// A console line of the job: the text and, when one is noted, the reason on the next line.
void say_failure(const char* text) { console_write(with_failure_reason(text) + "\n"); }

// Asks on the console whether a file may be replaced; no answer at all (end of input)
// keeps it, as "N" does.
bool may_overwrite(const char* question, std::FILE* answers) {
  console_write(question);
  char line[64];
  if (!answers || !std::fgets(line, sizeof line, answers) || line[0] == 'N' || line[0] == 'n') {
    console_write("Operation canceled!\n");
    return false;
  }
  return true;
}

}  // namespace

std::string create_from_description_file(const std::string& description_file,
                                         std::FILE* answers) {
  failure_clear();
  bool read_only = false;
  int fd = file_open_existing(description_file, &read_only);
  int64_t size = fd >= 0 ? file_length(fd) : -1;
  std::string text;
  if (size >= 0) {
    text.resize(static_cast<size_t>(size));
    if (size > 0 && file_read_at(fd, 0, text.data(), text.size()) != size) size = -1;
  }
  if (fd >= 0) file_close(fd);
  if (size < 0) {
    say_failure("Error opening description file.");
    return std::string();
  }
  StructureDescription description = structure_parse(text.data(), text.size());
  std::string path = description_output_path(description, description_file);

  int count = static_cast<int>(description.fields.size());
  if (count > kMaxStructureFields) {
    console_write("Too many fields in structure description file (at most " +
                  std::to_string(kMaxStructureFields) + ").\n");
    return std::string();
  }
  if (count == 0) {
    // A table without fields is no table other programs can open.
    failure_note("no field statement in the description");
    say_failure(kCreateFailed);
    return std::string();
  }
  bool table_there = file_exists(resolve_name_case(path));
  if (table_there && !may_overwrite("Base already create. Overwrite? (Y/N) ", answers))
    return std::string();
  field_table_reset();
  for (int i = 0; i < count; ++i) {
    const FieldDesc& f = description.fields[i];
    field_table_set(i + 1, f.name, f.type, f.length, f.decimals);
    field_origin[i + 1] = {kNewField, 0};
  }
  // The question about the table covered its memo file; one standing there on its own
  // is asked about before a memo field replaces it.
  if (!table_there && fields_have_memo(count, &field_table[1]) &&
      file_exists(memo_dbt_path(path)) &&
      !may_overwrite("Memo already create. Overwrite? (Y/N) ", answers))
    return std::string();
  int area = table_create_with_memo(path, count, &field_table[1], false);
  if (area < 0) {
    say_failure(kCreateFailed);
    return std::string();
  }
  WorkArea* wa = table_area(area);
  std::string created = wa && wa->name ? wa->name : path;
  table_close(area);
  console_write("Database succesfully created.\n");
  return created;
}

std::string create_from_description(int) { return create_from_description_file(table_path, stdin); }

}  // namespace kovu

// The companion's tag table. See tag_rows.h.
#include "companion/tag_rows.h"

#include "base/text_routines.h"

#include <cstring>

namespace kovu {

namespace {

bool same_alias(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (text_upper(a[i]) != text_upper(b[i])) return false;
  return true;
}

// The first `n` characters, or the first n - 1 and "→" when the text is longer.
std::string shortened(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  return text.substr(0, n - 1) + '\032';
}

void pad_to(std::string& s, size_t column) {
  if (s.size() < column) s.resize(column, ' ');
}

}  // namespace

void tag_rows_reset(TagRows& rows) { rows.rows.assign(1, TagRow{}); }

int tag_rows_fill(TagRows& rows, int cdx_file) {
  tag_rows_reset(rows);
  int count = cdx_tag_count(cdx_file);
  if (count < 0) count = 0;
  rows.rows.clear();
  for (int i = 0; i < count; ++i) {
    CdxTagSpec spec = cdx_tag_spec(cdx_tag(cdx_file, i));
    TagRow row;
    row.alias = spec.name;
    row.expression = spec.expression;
    row.filter = spec.filter;
    row.unique = spec.unique;
    row.descending = spec.descending;
    rows.rows.push_back(row);
  }
  rows.rows.push_back(TagRow{});
  return count;
}

void tag_rows_insert(TagRows& rows, int at) {
  if (at < 1 || at >= rows.count()) return;
  rows.rows.insert(rows.rows.begin() + (at - 1), TagRow{});
}

void tag_rows_delete(TagRows& rows, int at) {
  if (at < 1 || at >= rows.count()) return;
  rows.rows.erase(rows.rows.begin() + (at - 1));
}

std::string tag_row_text(const TagRow& row) {
  std::string s = row.alias;
  pad_to(s, 12);
  s += shortened(row.expression, 20);
  pad_to(s, 34);
  s += shortened(row.filter, 10);
  pad_to(s, 44);
  return s;
}

std::string tag_text_normal(const std::string& text) {
  std::string out = text_trim(text, Blank::kSpaceOrNul);
  char quote = 0;
  for (char& c : out) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else {
      c = text_upper(c);
    }
  }
  return out;
}

int tag_alias_check(const std::string& alias, const TagRows& rows, int row) {
  std::string name = text_trim(alias, Blank::kSpaceOrNul);
  if (name.empty()) return kAliasBlank;
  if (name[0] >= '0' && name[0] <= '9') return kAliasFirstDigit;
  for (char c : name) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_') return kAliasCharacter;
  }
  if (name.size() > static_cast<size_t>(kAliasLength)) return kAliasTooLong;
  for (int r = 1; r < rows.count(); ++r)
    if (r != row && same_alias(name, text_trim(rows.row(r).alias, Blank::kSpaceOrNul)))
      return kAliasDuplicate;
  return kTagOk;
}

std::vector<CdxTagSpec> tag_descriptions(const TagRows& rows) {
  std::vector<CdxTagSpec> out;
  for (int r = 1; r < rows.count(); ++r) {
    const TagRow& row = rows.row(r);
    if (row.alias.empty() || row.alias[0] == ' ') continue;
    CdxTagSpec spec;
    spec.name = row.alias;
    spec.expression = row.expression;
    spec.filter = row.filter;
    spec.unique = row.unique;
    spec.descending = row.descending;
    out.push_back(spec);
  }
  return out;
}

}  // namespace kovu

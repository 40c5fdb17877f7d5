// Memo texts as lines. See memo_lines.h.
#include "export/memo_lines.h"

namespace kovu {

std::vector<std::string> memo_split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size();) {
    char a = text[i], b = text[i + 1];
    if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) {
      lines.emplace_back(text.substr(start, i - start));
      i += 2;
      start = i;
    } else {
      ++i;
    }
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::string memo_join_lines(const std::vector<std::string>& lines) {
  std::string text;
  size_t total = 0;
  for (const std::string& l : lines) total += l.size() + 2;
  text.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace kovu

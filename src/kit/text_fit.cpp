// Shortening texts and paths to a width. See text_fit.h.
#include "kit/text_fit.h"

namespace kovu {

namespace {

constexpr char kCut[] = "...";
constexpr int kCutLength = 3;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// True when the text is UTF-8 with at least one character of several bytes: only then
// do the cuts step over continuation bytes (in a single-byte code page they are
// letters like any other).
bool multibyte_utf8(const std::string& text) {
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (int k = 1; k < n; ++k)
      if (!continuation(static_cast<unsigned char>(text[i + k]))) return false;
    any = any || n > 1;
    i += static_cast<size_t>(n);
  }
  return any;
}

// The first `n` bytes, ended before a character they would split.
std::string head(const std::string& text, size_t n, bool utf8) {
  if (n >= text.size()) return text;
  while (utf8 && n > 0 && continuation(static_cast<unsigned char>(text[n]))) --n;
  return text.substr(0, n);
}

// The last `n` bytes, started after a character they would split.
std::string tail(const std::string& text, size_t n, bool utf8) {
  if (n >= text.size()) return text;
  size_t from = text.size() - n;
  while (utf8 && from < text.size() && continuation(static_cast<unsigned char>(text[from]))) ++from;
  return text.substr(from);
}

}  // namespace

std::string fit_middle(const std::string& text, int width) {
  if (width <= 0) return std::string();
  if (static_cast<int>(text.size()) <= width) return text;
  bool utf8 = multibyte_utf8(text);
  if (width <= kCutLength + 1) return head(text, static_cast<size_t>(width), utf8);
  int room = width - kCutLength;
  int front = room / 2;
  return head(text, static_cast<size_t>(front), utf8) + kCut +
         tail(text, static_cast<size_t>(room - front), utf8);
}

std::string fit_path(const std::string& path, int width) {
  if (width <= 0) return std::string();
  if (static_cast<int>(path.size()) <= width) return path;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return fit_middle(path, width);
  std::string name_part = path.substr(slash);  // "/name"
  int room = width - kCutLength - static_cast<int>(name_part.size());
  if (room < 1) return fit_middle(path, width);
  bool utf8 = multibyte_utf8(path);
  std::string front = head(path, static_cast<size_t>(room), utf8);
  // The directory part is cut after a whole directory where one fits.
  size_t last = front.rfind('/');
  if (last != std::string::npos && last > 0) front.resize(last + 1);
  return front + kCut + name_part;
}

std::string fit_message(const std::string& text, int width) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (static_cast<int>(line.size()) > width) {
      size_t cut = line.rfind(' ', static_cast<size_t>(width));
      if (cut == std::string::npos || cut == 0) cut = static_cast<size_t>(width);
      out += line.substr(0, cut);
      out += '\n';
      size_t next = cut;
      while (next < line.size() && line[next] == ' ') ++next;
      line.erase(0, next);
    }
    out += line;
    if (end == text.size()) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

int longest_line(const std::string& text) {
  size_t longest = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > longest) longest = end - start;
    start = end + 1;
  }
  return static_cast<int>(longest);
}

bool widened_message_columns(int longest, int* left, int* right) {
  *left = kMessageLeft;
  *right = kMessageRight;
  // The frame and a margin of three cells on either side, and a column to spare.
  const int width = longest + 9;
  if (longest + 7 <= kMessageRight - kMessageLeft || width >= 80) return false;
  *left = (80 - width) / 2;
  *right = *left + width;
  return true;
}

std::string fit_line_with_path(const std::string& prefix, const std::string& path,
                               const std::string& suffix, int width) {
  int room = width - static_cast<int>(prefix.size() + suffix.size());
  if (room >= static_cast<int>(path.size())) return prefix + path + suffix;
  if (room >= kCutLength + 2) return prefix + fit_path(path, room) + suffix;
  return fit_middle(prefix + path + suffix, width);
}

}  // namespace kovu

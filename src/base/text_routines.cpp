// Trimming, filling, padding and the case of texts. See text_routines.h.
#include "base/text_routines.h"

#include <cstring>

namespace kovu {

std::string text_trim(std::string_view text, Blank kind) {
  size_t begin = 0, end = text.size();
  while (begin < end && text_is_blank(text[begin], kind)) ++begin;
  while (end > begin && text_is_blank(text[end - 1], kind)) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string text_trim_right(std::string_view text, Blank kind) {
  size_t end = text.size();
  while (end > 0 && text_is_blank(text[end - 1], kind)) --end;
  return std::string(text.substr(0, end));
}

std::string text_upper(std::string text) {
  for (char& c : text) c = text_upper(c);
  return text;
}

std::string text_lower(std::string text) {
  for (char& c : text) c = text_lower(c);
  return text;
}

std::string text_capitalised(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) text[i] = i == 0 ? text_upper(text[i]) : text_lower(text[i]);
  return text;
}

char* text_ltrim(char* text) {
  if (!text) return text;
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  return text;
}

char* text_rtrim(char* text) {
  if (!text) return text;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  text[length] = '\0';
  return text;
}

char* text_fill(char* destination, char c, int n) {
  if (!destination) return destination;
  if (n < 0) n = 0;
  std::memset(destination, c, static_cast<size_t>(n));
  destination[n] = '\0';
  return destination;
}

char* text_pad(char* text, char c, int n) {
  if (!text) return text;
  size_t length = std::strlen(text);
  if (n > 0 && length < static_cast<size_t>(n)) {
    std::memset(text + length, c, static_cast<size_t>(n) - length);
    text[n] = '\0';
  }
  return text;
}

}  // namespace kovu

// Code pages of table text. See code_pages.h.
//
// The language-driver values are those of the published dBASE and FoxPro tables of
// code page marks (the same list other DBF readers carry); where two values name one
// page (0x01 and 0x1B both 437) either reads the same here.
#include "platform/code_pages.h"

#include "platform/code_page_tables.h"
#include "platform/cp866.h"
#include "platform/utf8.h"

namespace kovu {

namespace {

struct DriverPage {
  uint8_t driver;
  int page;
};

constexpr DriverPage kDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},   {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},   {0x0E, 850},   {0x0F, 437},   {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x13, 932},   {0x14, 850},   {0x15, 437},   {0x16, 850},
    {0x17, 865},   {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},   {0x1C, 863},
    {0x1D, 850},   {0x1F, 852},   {0x22, 852},   {0x23, 852},   {0x24, 860},   {0x25, 850},
    {0x26, 866},   {0x37, 850},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},   {0x4F, 950},
    {0x50, 874},   {0x57, 1252},  {0x58, 1252},  {0x59, 1252},  {0x64, 852},   {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},   {0x6B, 857},
    {0x6C, 863},   {0x78, 950},   {0x79, 949},   {0x7A, 936},   {0x7B, 932},   {0x7C, 874},
    {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},   {0x87, 852},   {0x88, 857},   {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250},  {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},
    {0xCC, 1257},
};

const CodePageTable* table_of(int page) {
  for (int i = 0; i < kCodePageTableCount; ++i)
    if (kCodePageTables[i].number == page) return &kCodePageTables[i];
  return nullptr;
}

}  // namespace

int code_page_of_driver(uint8_t driver) {
  for (const DriverPage& d : kDrivers)
    if (d.driver == driver) return d.page;
  return 0;
}

bool code_page_known(int page) { return table_of(page) != nullptr; }

std::string code_pages_known_text() {
  std::string out;
  for (int i = 0; i < kCodePageTableCount; ++i) {
    if (i) out += ", ";
    out += std::to_string(kCodePageTables[i].number);
  }
  return out;
}

char32_t code_page_to_unicode(int page, uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return 0;
  if (byte < 0x80) return byte;
  const CodePageTable* t = table_of(page);
  if (!t) return cp866_to_unicode(byte);
  return t->upper[byte - 0x80];
}

int code_page_from_unicode(int page, char32_t c) {
  if (c < 0x20 || c == 0x7F || c == 0xFFFD) return -1;
  if (c < 0x80) return static_cast<int>(c);
  const CodePageTable* t = table_of(page);
  if (!t) t = table_of(kScreenCodePage);
  for (int i = 0; i < 128; ++i)
    if (t->upper[i] == c) return 0x80 + i;
  return -1;
}

char unicode_ascii_stand_in(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c >= kLatinStandInFirst && c <= kLatinStandInLast) return kLatinStandIns[c - kLatinStandInFirst];
  return '?';
}

bool unicode_single_cell(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  // Combining marks and other characters of no width of their own.
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
      (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
      (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
      (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x200B && c <= 0x200F) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F))
    return false;
  // Wide characters: two cells each.
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F000)
    return false;
  return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

std::u32string utf8_to_unicode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    }
    char32_t code = 0;
    const size_t need = utf8_sequence_length(lead, &code);
    bool ok = need > 0 && i + need <= s.size();
    for (size_t k = 1; ok && k < need; ++k)
      ok = utf8_continue(static_cast<unsigned char>(s[i + k]), &code);
    if (!ok || !utf8_valid(code, need)) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += code;
    i += need;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) { utf8_append(out, c); }

}  // namespace kovu

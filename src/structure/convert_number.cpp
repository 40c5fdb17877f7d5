// See convert_number.h.
#include "structure/convert_number.h"

#include "base/text_routines.h"

namespace kovu {

namespace {

std::string right_aligned(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// The integer part left when the fraction is dropped: "" and a lone sign (".5", "-.5")
// mean 0, and "-0" is 0 too.
std::string integer_part(const std::string& text) {
  std::string rest = text.substr(0, text.find('.'));
  bool had_digits = text.find_first_of("0123456789") != std::string::npos;
  std::string digits = rest;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
  if (had_digits && digits.find_first_not_of('0') == std::string::npos) return "0";
  return rest;
}

// The number at the start of the text (sign, digits, point, digits) re-written with
// the given decimals.
std::string rescaled(const std::string& text, int decimals) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string whole, fraction;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) whole += text[i];
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) fraction += text[i];
  if (whole.empty() && fraction.empty()) return std::string();
  bool round_up = static_cast<int>(fraction.size()) > decimals && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  std::string digits = whole + fraction;
  if (round_up) {
    int k = static_cast<int>(digits.size()) - 1;
    for (; k >= 0 && digits[k] == '9'; --k) digits[k] = '0';
    if (k >= 0) ++digits[k];
    else digits.insert(digits.begin(), '1');
  }
  std::string int_digits = digits.substr(0, digits.size() - decimals);
  std::string frac_digits = digits.substr(digits.size() - decimals);
  size_t nz = int_digits.find_first_not_of('0');
  int_digits = nz == std::string::npos ? "0" : int_digits.substr(nz);
  bool zero = int_digits == "0" && frac_digits.find_first_not_of('0') == std::string::npos;
  std::string out = (negative && !zero ? "-" : "") + int_digits;
  if (decimals > 0) out += "." + frac_digits;
  return out;
}

}  // namespace

std::string convert_number(int new_width, int new_decimals, int old_width, int old_decimals,
                           const std::string& old_text) {
  if (new_width <= 0) return std::string();
  std::string text = text_trim(old_text);
  if (text.empty()) return std::string(new_width, ' ');
  if (new_decimals == old_decimals && new_decimals != 0) return right_aligned(text, new_width);
  if (new_decimals == 0) return right_aligned(integer_part(text), new_width);
  std::string value = rescaled(text, new_decimals);
  if (value.empty()) return std::string(new_width, ' ');
  return right_aligned(value, new_width);
}

}  // namespace kovu

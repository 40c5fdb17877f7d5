// Key encoding. See ntx_key.h.
#include "engine/ntx_key.h"

#include <cstring>

#include "base/number_text.h"
#include "engine/expr.h"
#include "engine/ntx_format.h"

namespace kovu {

void ntx_encode_number(double value, int key_size, int decimals, unsigned char* out) {
  int width = key_size > kMaxNumberWidth ? kMaxNumberWidth : key_size;
  if (decimals > 15) decimals = 15;
  if (decimals > width - 1) decimals = width > 1 ? width - 1 : 0;
  const char* text = number_to_text(value, width, decimals);
  size_t length = text ? std::strlen(text) : 0;
  if (length != static_cast<size_t>(key_size)) {
    // Too wide for the key: all asterisks, as a numeric field shows it.
    std::memset(out, '*', key_size);
    if (text && length == static_cast<size_t>(width)) std::memcpy(out, text, length);
  } else {
    std::memcpy(out, text, length);
  }
  bool negative = false;
  for (int i = 0; i < key_size; ++i) {
    if (out[i] == ' ') {
      out[i] = '0';
    } else if (out[i] == '-') {
      out[i] = '0';
      negative = true;
    } else {
      break;
    }
  }
  if (negative)
    for (int i = 0; i < key_size; ++i) out[i] = static_cast<unsigned char>(92 - out[i]);
}

void ntx_encode_value(char type, const unsigned char* value, int length, int key_size,
                      int decimals, unsigned char* out) {
  if (type == 'N' || type == 'F') {
    double x;
    std::memcpy(&x, value, sizeof x);
    ntx_encode_number(x, key_size, decimals, out);
    return;
  }
  int n = length < key_size ? length : key_size;
  if (n > 0) std::memcpy(out, value, n);
  if (n < key_size) std::memset(out + n, ' ', key_size - n);
}

int ntx_evaluate_key(IndexHandle* ix, unsigned char* out) {
  const unsigned char* value = expr_evaluate(ix->key_code);
  if (!value) return -1;
  char type = expr_type();
  if (type == 'F') type = 'N';
  if (type != ix->key_type) return -1;
  ntx_encode_value(type, value, expr_length(), hdr_key_size(ix), hdr_decimals(ix), out);
  return 0;
}

const unsigned char* ntx_current_key(int handle) {
  static unsigned char key[kNtxMaxKeySize + 1];
  IndexHandle* ix = ntx_handle(handle);
  if (!ix || !ix->key_code) return nullptr;
  if (ntx_evaluate_key(ix, key) != 0) return nullptr;
  key[hdr_key_size(ix)] = 0;
  return key;
}

}  // namespace kovu

// Key values of NTX indexes: how an expression's value becomes the key-size bytes that
// the tree compares (unsigned, byte by byte).
//
// 'C' keys are the text, cut or padded with blanks to the key size; 'D' keys the 8
// characters CCYYMMDD; 'N' keys the fixed-point text of the value in the key size with
// the key decimals, leading blanks and a leading '-' turned into '0', and when the
// number was negative every character c replaced by 92 - c, so that negatives sort
// before positives and larger magnitudes of negatives first.
#pragma once

#include "engine/ntx.h"

namespace kovu {

// Writes key_size bytes at out.
void ntx_encode_number(double value, int key_size, int decimals, unsigned char* out);
// Encodes the value of the last evaluation (type letter, bytes, length) into out.
void ntx_encode_value(char type, const unsigned char* value, int length, int key_size,
                      int decimals, unsigned char* out);
// Evaluates the key expression of the index on its area's record buffer, encoded into
// out (key-size bytes). 0, or -1 when the expression fails or has another type.
int ntx_evaluate_key(IndexHandle* ix, unsigned char* out);

}  // namespace kovu

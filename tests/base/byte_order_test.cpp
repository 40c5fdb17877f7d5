// Numbers as files hold them: both byte orders, every width, read back from what was
// written, and independent of where the bytes start.
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kovu {
namespace {

TEST(ByteOrder, BothOrdersReadWhatTheyWriteAtAnyOffset) {
  const unsigned char bytes[9] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  const unsigned char* p = bytes + 1;  // not aligned
  EXPECT_EQ(get_le16(p), 0x0201u);
  EXPECT_EQ(get_le32(p), 0x04030201u);
  EXPECT_EQ(get_le64(p), 0x8807060504030201ull);
  EXPECT_EQ(get_be16(p), 0x0102u);
  EXPECT_EQ(get_be32(p), 0x01020304u);
  EXPECT_EQ(get_be64(p), 0x0102030405060788ull);

  unsigned char out[10] = {};
  put_le64(out + 1, 0x8807060504030201ull);
  EXPECT_EQ(0, std::memcmp(out + 1, p, 8));
  put_be64(out + 1, 0x0102030405060788ull);
  EXPECT_EQ(0, std::memcmp(out + 1, p, 8));
  put_le32(out, 0xA1B2C3D4u);
  EXPECT_EQ(get_le32(out), 0xA1B2C3D4u);
  EXPECT_EQ(get_be32(out), 0xD4C3B2A1u);
  put_be16(out, 0xFFFF1234u);  // only the low 16 bits are written
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  EXPECT_EQ(out[2], 0xB2);
  put_le16(out, 0x5678u);
  EXPECT_EQ(get_le16(out), 0x5678u);
}

}  // namespace
}  // namespace kovu

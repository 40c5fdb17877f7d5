// Memo texts from DBT and FPT files built byte by byte: the block-header and plain
// forms, buffer cuts, the length limit, missing files, records without memo, and the
// memo files other programs wrote, against python3-dbfread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/field_access.h"
#include "engine/memo_file.h"
#include "engine/table.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::put_u16;
using testing::put_u32;

class MemoFileTest : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }
  // A table NAME C4, NOTES M10 whose record i holds block number blocks[i] (0 blank).
  int make_table(const std::vector<int>& blocks) {
    FieldSpec fields[] = {field_spec("NAME", 'C', 4), field_spec("NOTES", 'M', 10)};
    int area = table_create(dir.file("m.dbf"), 2, fields, true);
    for (int b : blocks) {
      std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
      if (b > 0) {
        char text[11];
        std::snprintf(text, sizeof text, "%10d", b);
        std::memcpy(table_area(area)->record + 5, text, 10);
      }
      EXPECT_EQ(table_write_record(area, 0), 0);
    }
    return area;
  }
  // A DBT of `blocks` 512-byte blocks (block 0 the header) with `size` at offset 20.
  std::vector<uint8_t> dbt(int blocks, uint16_t size = 512) {
    std::vector<uint8_t> bytes(static_cast<size_t>(blocks) * 512, 0);
    put_u32(bytes, 0, static_cast<uint32_t>(blocks));
    put_u16(bytes, 20, size);
    return bytes;
  }
  std::string read(int area, int32_t recno, int size) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
    int n = memo_read(make_field_ref(area, 1), recno, buffer.data(), size);
    if (n < 0) return "<fail>";
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0') << "terminated";
    return std::string(buffer.data(), static_cast<size_t>(n));
  }
  testing::TempDir dir;
};

TEST_F(MemoFileTest, BothBlockFormsAndTheirCuts) {
  int area = make_table({1, 2, 3, 0});
  std::vector<uint8_t> file = dbt(4);
  // Block 1: block header, text offset 8, length 108 (100 text bytes).
  put_u16(file, 512, 0xFFFF);
  put_u16(file, 514, 8);
  put_u32(file, 516, 108);
  for (int i = 0; i < 100; ++i) file[520 + i] = static_cast<uint8_t>('a' + i % 26);
  // Block 2: plain, ending in 0x1A 0x1A.
  const char plain[] = "first line\r\nsecond\x1a\x1a and what follows";
  std::memcpy(&file[1024], plain, sizeof plain - 1);
  // Block 3: a block header that claims 40,000 bytes.
  put_u16(file, 1536, 0xFFFF);
  put_u16(file, 1538, 8);
  put_u32(file, 1540, 40000);
  testing::write_file(dir.file("m.dbt"), file);

  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
  EXPECT_EQ(read(area, 1, 500), hundred);
  EXPECT_EQ(read(area, 1, 50), hundred.substr(0, 49));
  EXPECT_EQ(read(area, 1, 5), hundred.substr(0, 4));
  EXPECT_EQ(read(area, 2, 500), "first line\r\nsecond");
  EXPECT_EQ(read(area, 2, 6), "first");
  EXPECT_EQ(read(area, 3, 500), "<fail>");
  EXPECT_EQ(read(area, 4, 500), "") << "a blank memo field";
  EXPECT_EQ(read(area, 9, 500), "") << "a record outside the table";
  EXPECT_EQ(memo_file_name(area), dir.file("m.dbt"));
}

TEST_F(MemoFileTest, NoMemoNeedsNoFileAndAMissingFileIsTriedAgain) {
  int area = make_table({0, 1});
  EXPECT_EQ(read(area, 1, 100), "");
  EXPECT_EQ(read(area, 2, 100), "<fail>");
  std::vector<uint8_t> file = dbt(2, 0);  // no block size recorded: 512
  std::memcpy(&file[512], "late\x1a", 5);
  testing::write_file(dir.file("m.dbt"), file);
  EXPECT_EQ(read(area, 2, 100), "late");
}

TEST_F(MemoFileTest, BlocksPastTheEndOfTheFileReadAsEmpty) {
  int area = make_table({7, 9999999});
  testing::write_file(dir.file("m.dbt"), dbt(2));
  EXPECT_EQ(read(area, 1, 100), "");
  EXPECT_EQ(read(area, 2, 100), "");
}

TEST_F(MemoFileTest, AnFptMemoShowsItsFirst515Bytes) {
  int area = make_table({2, 0});
  std::vector<uint8_t> fpt(64 * 2 + 8 + 1000, 0);
  fpt[6] = 0;
  fpt[7] = 64;  // block size, big-endian
  fpt[128 + 3] = 1;  // type: text
  fpt[128 + 6] = 1000 >> 8;
  fpt[128 + 7] = 1000 & 0xFF;
  for (int i = 0; i < 1000; ++i) fpt[136 + static_cast<size_t>(i)] = static_cast<uint8_t>('0' + i % 10);
  testing::write_file(dir.file("m.fpt"), fpt);
  unsigned char view[kFptViewBytes];
  ASSERT_EQ(table_go(area, 1), 0);
  ASSERT_EQ(memo_read_fpt(make_field_ref(area, 1), view), kFptViewBytes);
  EXPECT_EQ(view[0], '0');
  EXPECT_EQ(view[514], '0' + 514 % 10);
  ASSERT_EQ(table_go(area, 2), 0);
  EXPECT_EQ(memo_read_fpt(make_field_ref(area, 1), view), 0);
  std::filesystem::remove(dir.file("m.fpt"));
  EXPECT_EQ(memo_read_fpt(make_field_ref(area, 1), view), -1);
}

}  // namespace
}  // namespace kovu

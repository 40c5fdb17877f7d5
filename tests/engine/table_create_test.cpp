// Creating tables: how field specs are normalised, the exact file image, the limits
// on fields and record length, and creating over a file or a table that is open.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "engine/table.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::get_u16;
using testing::get_u32;
using testing::read_file;

class TableCreateTest : public testing::TableTest {
 protected:
  // The 32 descriptor bytes of a one-field table created from its field spec.
  std::vector<uint8_t> descriptor_of(const FieldSpec& spec) {
    std::string p = path("one.dbf");
    int area = table_create(p, 1, &spec, false);
    EXPECT_GE(area, 0);
    EXPECT_EQ(table_close(area), 0);
    std::vector<uint8_t> image = read_file(p);
    return std::vector<uint8_t>(image.begin() + 32, image.begin() + 64);
  }
};

TEST_F(TableCreateTest, TheEmptyTableImageIsExact) {
  std::vector<FieldSpec> specs{field_spec("NAME", 'C', 20), field_spec("QTY", 'N', 5)};
  std::string p = path("t.dbf");
  int area = table_create(p, 2, specs.data(), true);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_record_count(area), 0);
  EXPECT_EQ(table_current(), area);
  ASSERT_EQ(table_close(area), 0);
  std::vector<uint8_t> want(32 * 2 + 34, 0);
  want[0] = 0x03;
  want[1] = 124;  // 2024 - 1900
  want[2] = 6;
  want[3] = 15;
  want[8] = 97;  // header length 32 * 3 + 1
  want[10] = 26; // record length 1 + 20 + 5
  std::memcpy(&want[32], "NAME", 4);
  want[32 + 11] = 'C';
  want[32 + 16] = 20;
  std::memcpy(&want[64], "QTY", 3);
  want[64 + 11] = 'N';
  want[64 + 16] = 5;
  want[96] = 0x0D;
  want[97] = 0x1A;
  EXPECT_EQ(read_file(p), want);
}

TEST_F(TableCreateTest, VersionTellsWhetherThereIsAMemo) {
  FieldSpec plain[] = {field_spec("A", 'C', 3)};
  FieldSpec memo[] = {field_spec("A", 'C', 3), field_spec("M", 'm', 4)};
  int a = table_create(path("plain"), 1, plain, true);
  int b = table_create(path("memo"), 2, memo, true);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(table_area(a)->header[0], 0x03);
  EXPECT_EQ(table_area(b)->header[0], 0x83);
  EXPECT_EQ(table_area(b)->fields[1].type, 'M');
  EXPECT_EQ(table_area(b)->fields[1].length, 10);
  engine_shutdown();
  EXPECT_EQ(read_file(path("plain.dbf"))[0], 0x03);
  EXPECT_EQ(read_file(path("memo.dbf"))[0], 0x83);
}

struct Normalised {
  const char* what;
  FieldSpec spec;
  const char name[11];
  char type;
  uint8_t byte16, byte17;
};

const Normalised kNormalised[] = {
    {"C 300 keeps 16 bits", field_spec("NAME", 'C', 300, 5), "NAME", 'C', 0x2C, 0x01},
    {"N 25 becomes 19", field_spec("N", 'N', 25, 2), "N", 'N', 19, 2},
    {"F 25 becomes 19", field_spec("F", 'F', 25, 30), "F", 'F', 19, 17},
    {"N 2.1 loses its decimals", field_spec("N", 'N', 2, 1), "N", 'N', 2, 0},
    {"N 1.5 loses its decimals", field_spec("N", 'N', 1, 5), "N", 'N', 1, 0},
    {"N 5.4 gets 3", field_spec("N", 'N', 5, 4), "N", 'N', 5, 3},
    {"N 5.3 keeps 3", field_spec("N", 'N', 5, 3), "N", 'N', 5, 3},
    {"N 0 becomes 1", field_spec("N", 'N', 0, 0), "N", 'N', 1, 0},
    {"C 0 becomes 1", field_spec("C", 'C', 0, 0), "C", 'C', 1, 0},
    {"C 32000 is 16 bits", field_spec("C", 'C', 32000), "C", 'C', 0x00, 0x7D},
    {"MY-NAME is cut at the dash", field_spec("MY-NAME", 'C', 4), "MY", 'C', 4, 0},
    {"lower case is raised", field_spec("abc_9", 'c', 4), "ABC_9", 'C', 4, 0},
    {"a blank cuts the name", field_spec("A B", 'C', 4), "A", 'C', 4, 0},
    {"x becomes C", field_spec("X", 'x', 7, 3), "X", 'C', 7, 0},
    {"L is 1 wide", field_spec("L", 'l', 9, 2), "L", 'L', 1, 2},
    {"D is 8 wide", field_spec("D", 'D', 3), "D", 'D', 8, 0},
    {"M is 10 wide", field_spec("M", 'M', 4), "M", 'M', 10, 0},
};

TEST_F(TableCreateTest, FieldSpecsAreNormalised) {
  for (const Normalised& n : kNormalised) {
    SCOPED_TRACE(n.what);
    std::vector<uint8_t> d = descriptor_of(n.spec);
    std::vector<uint8_t> name(d.begin(), d.begin() + 11);
    std::vector<uint8_t> want_name(11, 0);
    std::memcpy(want_name.data(), n.name, std::strlen(n.name));
    EXPECT_EQ(name, want_name);
    EXPECT_EQ(d[11], static_cast<uint8_t>(n.type));
    EXPECT_EQ(d[16], n.byte16);
    EXPECT_EQ(d[17], n.byte17);
    for (int k : {12, 13, 14, 15, 18, 25, 31}) EXPECT_EQ(d[k], 0) << k;
  }
}

TEST_F(TableCreateTest, ANameOfElevenCharactersKeepsTen) {
  FieldSpec spec{};
  std::memcpy(spec.name, "ABCDEFGHIJK", 11);  // no terminator in the field spec
  spec.type = 'C';
  spec.length = 2;
  std::vector<uint8_t> d = descriptor_of(spec);
  EXPECT_EQ(std::string(d.begin(), d.begin() + 10), "ABCDEFGHIJ");
  EXPECT_EQ(d[10], 0);
}

TEST_F(TableCreateTest, TheRecordLengthAddsTheStoredLengths) {
  FieldSpec specs[] = {field_spec("N", 'N', 40), field_spec("D", 'D', 1), field_spec("C", 'C', 0)};
  int area = table_create(path("t"), 3, specs, true);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_area(area)->record_length, 1 + 19 + 8 + 1);
  EXPECT_EQ(get_u16(read_file(path("t.dbf")), 10), 29);
}

TEST_F(TableCreateTest, At1022FieldsItWorksAt1023ItFails) {
  std::vector<FieldSpec> specs(1023, field_spec("F", 'C', 1));
  int area = table_create(path("wide"), 1022, specs.data(), true);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_area(area)->field_count, 1022);
  EXPECT_EQ(table_area(area)->header_length, 32737);
  ASSERT_EQ(table_close(area), 0);
  std::vector<uint8_t> image = read_file(path("wide.dbf"));
  EXPECT_EQ(image.size(), 32u * 1022 + 34);
  EXPECT_EQ(get_u16(image, 8), 32737);
  EXPECT_EQ(table_create(path("wider"), 1023, specs.data(), true), -1);
  EXPECT_FALSE(std::filesystem::exists(path("wider.dbf")));
}

TEST_F(TableCreateTest, ARecordTooLongIsRefusedBeforeAnyFileIsWritten) {
  FieldSpec specs[] = {field_spec("A", 'C', 30000), field_spec("B", 'C', 2767)};
  EXPECT_EQ(table_create(path("long"), 2, specs, true), -1);
  EXPECT_FALSE(std::filesystem::exists(path("long.dbf")));
  specs[1].length = 2766;
  EXPECT_GE(table_create(path("long"), 2, specs, true), 0);
}

TEST_F(TableCreateTest, MustBeNewRefusesAnExistingFileOtherwiseReplacesIt) {
  FieldSpec spec = field_spec("A", 'C', 3);
  testing::write_file(path("t.dbf"), std::string("keep me"));
  EXPECT_EQ(table_create(path("t"), 1, &spec, true), -1);
  EXPECT_EQ(read_file(path("t.dbf")), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // A name differing only in case counts as the same file.
  EXPECT_EQ(table_create(path("T"), 1, &spec, true), -1);
  EXPECT_FALSE(std::filesystem::exists(path("T.DBF")));
  int area = table_create(path("T"), 1, &spec, false);
  ASSERT_GE(area, 0);
  EXPECT_EQ(std::string(table_area(area)->name), path("t.dbf"));
  EXPECT_EQ(read_file(path("t.dbf")).size(), 66u);
  EXPECT_FALSE(std::filesystem::exists(path("T.DBF")));
}

TEST_F(TableCreateTest, AReadOnlyFileIsNeverReplaced) {
  FieldSpec spec = field_spec("A", 'C', 3);
  testing::write_file(path("ro.dbf"), std::string("protected"));
  ASSERT_EQ(::chmod(path("ro.dbf").c_str(), 0444), 0);
  EXPECT_EQ(table_create(path("ro"), 1, &spec, false), -1);
  EXPECT_EQ(read_file(path("ro.dbf")).size(), 9u);
}

TEST_F(TableCreateTest, CreatingATableThatIsOpen) {
  FieldSpec one = field_spec("A", 'C', 3);
  FieldSpec two[] = {field_spec("A", 'C', 3), field_spec("B", 'N', 4)};
  int area = table_create(path("t"), 1, &one, true);
  ASSERT_GE(area, 0);
  EXPECT_EQ(table_create(path("t"), 2, two, true), -1);
  EXPECT_EQ(table_area(area)->field_count, 1);  // still open, untouched
  int again = table_create(path("t"), 2, two, false);
  ASSERT_GE(again, 0);
  EXPECT_EQ(table_area(again)->field_count, 2);
  EXPECT_EQ(engine().newest_area, again);
  int descriptors = testing::open_descriptor_count();
  engine_shutdown();
  EXPECT_EQ(testing::open_descriptor_count(), descriptors - 1);
}

TEST_F(TableCreateTest, ExtensionsTakeTheCaseOfTheName) {
  FieldSpec spec = field_spec("A", 'C', 3);
  ASSERT_GE(table_create(path("sales"), 1, &spec, true), 0);
  ASSERT_GE(table_create(path("STOCK"), 1, &spec, true), 0);
  ASSERT_GE(table_create(path("given.Dat"), 1, &spec, true), 0);
  EXPECT_TRUE(std::filesystem::exists(path("sales.dbf")));
  EXPECT_TRUE(std::filesystem::exists(path("STOCK.DBF")));
  EXPECT_TRUE(std::filesystem::exists(path("given.Dat")));
}

TEST_F(TableCreateTest, FailsWhereNoFileCanBeMade) {
  FieldSpec spec = field_spec("A", 'C', 3);
  EXPECT_EQ(table_create(path("missing/t"), 1, &spec, false), -1);
  EXPECT_EQ(table_create("", 1, &spec, false), -1);
  EXPECT_EQ(table_create(path("neg"), -1, &spec, false), -1);
  EXPECT_EQ(engine().newest_area, -1);
}

// A full disk or a failing device while the header is written leaves no file behind,
// whether the table was new or replaced one.
TEST_F(TableCreateTest, AHeaderThatCannotBeWrittenLeavesNoFile) {
  FieldSpec spec = field_spec("A", 'C', 3);
  for (bool must_be_new : {true, false}) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE(std::string(must_be_new ? "new" : "replacing") + (torn ? ", torn" : ""));
      if (!must_be_new) {
        ASSERT_GE(table_create(path("t"), 1, &spec, true), 0);
      }
      engine_shutdown();
      file_fault_set({1, 1, ENOSPC, torn, false});
      EXPECT_EQ(table_create(path("t"), 1, &spec, must_be_new), -1);
      file_fault_set(FileFault{});
      EXPECT_FALSE(std::filesystem::exists(path("t.dbf")));
      EXPECT_GE(table_create(path("t"), 1, &spec, true), 0) << "the name is free again";
      engine_shutdown();
      std::filesystem::remove(path("t.dbf"));
    }
  }
}

}  // namespace
}  // namespace kovu

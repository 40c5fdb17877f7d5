// Field lookup, typed reads and field_store on a real table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/field_access.h"
#include "engine/table.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {


class FieldAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    const FieldSpec fields[] = {testing::field_spec("NAME", 'C', 10),  testing::field_spec("NAMEX", 'C', 4),
                                testing::field_spec("LONGTEXT", 'C', 1200), testing::field_spec("AMT", 'N', 6, 2),
                                testing::field_spec("QTY", 'N', 3),    testing::field_spec("FLAG", 'L', 1),
                                testing::field_spec("BORN", 'D', 8),   testing::field_spec("NOTES", 'M', 10),
                                testing::field_spec("ABCDEFGHIJ", 'C', 2), testing::field_spec("RATE", 'F', 8, 3)};
    area = table_create(dir.file("people"), 10, fields, true);
    ASSERT_GE(area, 0);
  }
  void TearDown() override { engine_shutdown(); }
  FieldRef ref(const char* name) { return field_by_name(name); }
  std::string bytes(FieldRef r) {
    return std::string(reinterpret_cast<const char*>(field_data(r)), field_length(r));
  }

  testing::TempDir dir;
  int area = -1;
};

TEST_F(FieldAccess, FindsFieldsByNameAndNumber) {
  struct {
    const char* name;
    int number;
  } cases[] = {
      {"name", 1},  {"NAME", 1},       {"NAME ", 1},      {"NAME  trailing", 1},
      {"NAM", -1},  {"", -1},          {" NAME", -1},     {"NAMEX", 2},
      {"qty", 5},   {"ABCDEFGHIJ", 9}, {"ABCDEFGHIJKL", 9}, {"NOSUCH", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field_number_by_name(c.name), c.number) << "'" << c.name << "'";
    FieldRef r = field_by_name(c.name);
    if (c.number < 0)
      EXPECT_EQ(r, kNoField);
    else
      EXPECT_EQ(r, make_field_ref(area, c.number - 1));
  }
  EXPECT_EQ(field_count(), 10);
  EXPECT_EQ(field_by_number(0), kNoField);
  EXPECT_EQ(field_by_number(11), kNoField);
  EXPECT_EQ(field_by_number(1), make_field_ref(area, 0));
  EXPECT_EQ(record_length(), 1 + 10 + 4 + 1200 + 6 + 3 + 1 + 8 + 10 + 2 + 8);
  EXPECT_EQ(record_buffer(), table_area(area)->record);
}

TEST_F(FieldAccess, BadReferencesGiveNeutralResults) {
  for (FieldRef bad : {kNoField, make_field_ref(area, 10), make_field_ref(area + 1, 0),
                       static_cast<FieldRef>(0x7FFF0000)}) {
    EXPECT_EQ(field_desc(bad), nullptr);
    EXPECT_EQ(field_type(bad), 0);
    EXPECT_EQ(field_length(bad), -1);
    EXPECT_EQ(field_decimals(bad), -1);
    EXPECT_EQ(field_data(bad), nullptr);
    EXPECT_EQ(field_text(bad), nullptr);
    EXPECT_EQ(field_number(bad), 0);
    EXPECT_EQ(field_logical(bad), -1);
    int16_t one = 1;
    EXPECT_NE(field_store(bad, &one), 0);
  }
  table_close(area);
  EXPECT_EQ(field_count(), -1);
  EXPECT_EQ(record_length(), -1);
  EXPECT_EQ(record_buffer(), nullptr);
  EXPECT_EQ(field_by_number(1), kNoField);
}

TEST_F(FieldAccess, DescribesFields) {
  EXPECT_EQ(field_type(ref("AMT")), 'N');
  EXPECT_EQ(field_length(ref("LONGTEXT")), 1200);
  EXPECT_EQ(field_decimals(ref("AMT")), 2);
  EXPECT_EQ(field_decimals(ref("NAME")), 0);
  EXPECT_STREQ(field_desc(ref("BORN"))->name, "BORN");
  EXPECT_EQ(field_data(ref("NAME")), table_area(area)->record + 1);
}

TEST_F(FieldAccess, FieldTextIsCutTo999) {
  std::string text(1200, 'x');
  for (int k = 0; k < 1200; ++k) text[k] = static_cast<char>('a' + k % 26);
  ASSERT_EQ(field_store(ref("LONGTEXT"), text.c_str()), 0);
  EXPECT_EQ(std::string(field_text(ref("LONGTEXT"))), text.substr(0, 999));
  ASSERT_EQ(field_store(ref("NAME"), "Smith"), 0);
  EXPECT_STREQ(field_text(ref("NAME")), "Smith     ");
}

TEST_F(FieldAccess, StoresEveryTypeWithItsResultCodes) {
  struct Case {
    const char* field;
    const char* text;   // for text fields
    double real;        // for fields with decimals
    int16_t integer;    // for fields without decimals and logical fields
    int result;
    const char* stored; // the field bytes afterwards
  };
  const Case cases[] = {
      {"NAME", "Ivanov", 0, 0, 0, "Ivanov    "},
      {"NAMEX", "Petrovich", 0, 0, 0, "Petr"},
      {"BORN", "19991231", 0, 0, 0, "19991231"},
      {"BORN", "19991232", 0, 0, -2, "        "},
      {"BORN", "2000022", 0, 0, -2, "        "},
      {"BORN", "2000022999", 0, 0, 0, "20000229"},  // the text is cut to 8 first
      {"BORN", "abcdefgh", 0, 0, -2, "        "},
      {"QTY", nullptr, 0, 5, 0, "  5"},
      {"QTY", nullptr, 0, -12, 0, "-12"},
      {"QTY", nullptr, 0, 1000, -3, "-12"},       // unchanged
      {"AMT", nullptr, 3.14159, 0, 0, "  3.14"},
      {"AMT", nullptr, -999.99, 0, -3, "  3.14"}, // no room for the sign
      {"RATE", nullptr, 2.5, 0, 0, "   2.500"},
      {"FLAG", nullptr, 0, 7, 0, "Y"},
      {"FLAG", nullptr, 0, 0, 0, "N"},
  };
  for (const auto& c : cases) {
    FieldRef r = ref(c.field);
    int result;
    if (c.text)
      result = field_store(r, c.text);
    else if (field_decimals(r) > 0)
      result = field_store(r, &c.real);
    else
      result = field_store(r, &c.integer);
    EXPECT_EQ(result, c.result) << c.field;
    EXPECT_EQ(bytes(r), c.stored) << c.field;
  }
  std::string before = bytes(ref("NOTES"));
  EXPECT_EQ(field_store(ref("NOTES"), "12"), -5);
  EXPECT_EQ(bytes(ref("NOTES")), before);
  EXPECT_EQ(field_store(ref("NAME"), nullptr), -4);
  EXPECT_EQ(bytes(ref("NAME")), "Ivanov    ");
}

TEST_F(FieldAccess, ReadsNumbersAndLogicalValues) {
  auto set = [&](const char* field, const char* raw) {
    std::memcpy(field_data(ref(field)), raw, std::strlen(raw));
  };
  set("AMT", "  1.50");
  EXPECT_EQ(field_number(ref("AMT")), 1.5);
  set("AMT", "      ");
  EXPECT_EQ(field_number(ref("AMT")), 0);
  set("QTY", "12x");
  EXPECT_EQ(field_number(ref("QTY")), 12);
  set("NAME", "42 apples ");
  EXPECT_EQ(field_number(ref("NAME")), 42);
  EXPECT_EQ(field_logical(ref("NAME")), 1);
  set("NAME", "apples 42 ");
  EXPECT_EQ(field_logical(ref("NAME")), 0);
  for (const char* yes : {"1", "T", "Y", "t", "y"}) {
    set("FLAG", yes);
    EXPECT_EQ(field_logical(ref("FLAG")), 1) << yes;
  }
  for (const char* no : {"0", "F", "N", " ", "?"}) {
    set("FLAG", no);
    EXPECT_EQ(field_logical(ref("FLAG")), 0) << no;
  }
  EXPECT_EQ(field_logical(ref("BORN")), -1);
  EXPECT_EQ(field_logical(ref("NOTES")), -1);
}

TEST_F(FieldAccess, StoredRecordsReadBackFromTheFile) {
  int16_t qty = 42;
  double amt = -12.5;
  ASSERT_EQ(field_store(ref("NAME"), "Kazan"), 0);
  ASSERT_EQ(field_store(ref("QTY"), &qty), 0);
  ASSERT_EQ(field_store(ref("AMT"), &amt), 0);
  ASSERT_EQ(table_write_record(area, 0), 0);
  std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
  ASSERT_EQ(table_go(area, 1), 0);
  EXPECT_STREQ(field_text(ref("NAME")), "Kazan     ");
  EXPECT_EQ(field_number(ref("QTY")), 42);
  EXPECT_EQ(field_number(ref("AMT")), -12.5);
}

}  // namespace
}  // namespace kovu

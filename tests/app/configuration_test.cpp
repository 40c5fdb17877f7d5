// The configuration table: geometry pairs taken only when they fit, colours as the sum
// of their pair, values truncated toward zero, short tables and tables that are not
// configuration tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "app/configuration.h"
#include "engine/table.h"
#include "kit/palette.h"
#include "session/session.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::TempDir;

// Writes a configuration table whose record n holds values[n] (records up to `count`,
// missing ones 0) and sets its version byte.
std::string make_configuration(const TempDir& dir, const std::map<int, double>& values,
                               int count, unsigned char version = 0xDB,
                               const char* field_name = "PAR_VALUE", char type = 'N') {
  FieldSpec fields[2] = {};
  std::strcpy(fields[0].name, "PAR_NAME");
  fields[0].type = 'C';
  fields[0].length = 10;
  std::strcpy(fields[1].name, field_name);
  fields[1].type = type;
  fields[1].length = 12;
  fields[1].decimals = type == 'N' ? 3 : 0;
  std::string path = dir.file("KOVUCFG.DBF");
  int area = table_create(path, 2, fields, true);
  EXPECT_GE(area, 0);
  WorkArea* wa = table_area(area);
  for (int n = 1; n <= count; ++n) {
    std::memset(wa->record, ' ', wa->record_length);
    auto it = values.find(n);
    char text[16];
    std::snprintf(text, sizeof text, "%12.3f", it == values.end() ? 0.0 : it->second);
    std::memcpy(wa->record + wa->fields[1].offset, text, 12);
    EXPECT_EQ(table_write_record(area, 0), 0);
  }
  table_close(area);
  auto bytes = testing::read_file(path);
  bytes[0] = version;
  testing::write_file(path, bytes);
  return path;
}

class Configuration : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_colours();
    main_top = 0;
    main_left = 0;
    main_rows = 20;
    main_width = 79;
    record_name_column = 4;
    record_value_column = 15;
  }
  void TearDown() override {
    reset_colours();
    engine_shutdown();
    read_configuration_from(std::string(), 25, 80);  // no table: forgets the notice
  }
  // Every record present, with the defaults' geometry, plus the given values.
  std::string full_table(std::map<int, double> values) {
    std::map<int, double> all = {{80, 0}, {81, 0}, {82, 79}, {83, 20}, {84, 4}, {85, 15}};
    for (auto& [k, v] : values) all[k] = v;
    return make_configuration(dir, all, 122);
  }
  TempDir dir;
};

TEST_F(Configuration, GeometryPairsAreTakenOnlyWhenTheyFit) {
  struct Case {
    double left, width, top, rows;
    int16_t main_left, main_width, main_top, main_rows;
  } cases[] = {
      {5, 70, 0, 20, 5, 70, 0, 20},   // columns 5 to 75
      {5, 75, 0, 20, 0, 79, 0, 20},   // past column 79: full width stays
      {0, 79, 0, 21, 0, 79, 0, 20},   // key bar would fall below row 24
      {0, 79, 2, 18, 0, 79, 2, 18},
      {-1, 40, 0, 20, 0, 79, 0, 20},
      // Too small to make a usable main screen: refused as well.
      {0, 0, 0, 0, 0, 79, 0, 20},
      {0, 1, 0, 20, 0, 79, 0, 20},
      {10, 2, 0, 20, 0, 79, 0, 20},
      {10, 38, 0, 20, 0, 79, 0, 20},
      {10, 39, 0, 1, 10, 39, 0, 1},  // 40 columns and one data row are enough
  };
  for (const Case& c : cases) {
    SetUp();
    TempDir local;
    std::map<int, double> values = {{80, c.left}, {82, c.width}, {81, c.top}, {83, c.rows},
                                    {84, 4},      {85, 15}};
    std::string path = make_configuration(local, values, 122);
    ASSERT_EQ(read_configuration_from(path, 25, 80), 0);
    EXPECT_EQ(main_left, c.main_left) << c.left << "," << c.width;
    EXPECT_EQ(main_width, c.main_width) << c.left << "," << c.width;
    EXPECT_EQ(main_top, c.main_top) << c.top << "," << c.rows;
    EXPECT_EQ(main_rows, c.main_rows) << c.top << "," << c.rows;
  }
}

TEST_F(Configuration, ColourIsTheSumOfItsPairAndValuesTruncate) {
  std::string path = full_table({{1, 1}, {2, 0x20}, {84, 12.9}, {85, -3.7}, {53, 0x0E},
                                 {54, 0x40}, {90, 2}, {93, 14}});
  ASSERT_EQ(read_configuration_from(path, 25, 80), 0);
  EXPECT_EQ(colour(kColourTitle), 0x21u);
  EXPECT_EQ(record_name_column, 12);
  EXPECT_EQ(record_value_column, -3);
  EXPECT_EQ(colour(kColourFieldListHeading), 0x0Eu);  // record 54 is not used
  EXPECT_EQ(chart_settings.label_decimals, 2);
  EXPECT_EQ(chart_settings.colour[0], 14);
}

TEST_F(Configuration, MissingRecordsReadAsZero) {
  std::string path = make_configuration(dir, {{1, 0x10}, {2, 0x0F}}, 2);
  ASSERT_EQ(read_configuration_from(path, 25, 80), 0);
  EXPECT_EQ(colour(kColourTitle), 0x1Fu);
  EXPECT_EQ(colour(kColourError), 0u);
  EXPECT_EQ(record_name_column, 0);
  // Width 0 and rows 0 would leave no screen to draw on: refused, the defaults stay.
  EXPECT_EQ(main_width, 79);
  EXPECT_EQ(main_rows, 20);
  // What was not of use is told.
  EXPECT_NE(configuration_notice().find("holds 2 of the 122 settings"), std::string::npos)
      << configuration_notice();
  EXPECT_NE(configuration_notice().find("screen 1 x 5 too small"), std::string::npos)
      << configuration_notice();
}

TEST_F(Configuration, ATableOfNoUseIsTold) {
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> make;
    const char* said;  // "" for nothing to say
  } cases[] = {
      {"complete", [this](const TempDir&) { return full_table({}); }, ""},
      {"not marked", [](const TempDir& d) { return make_configuration(d, {}, 122, 0x03); },
       "not marked as a configuration table"},
      {"no PAR_VALUE",
       [](const TempDir& d) { return make_configuration(d, {}, 122, 0xDB, "OTHER"); },
       "has no numeric field PAR_VALUE"},
      {"short", [](const TempDir& d) { return make_configuration(d, {{82, 79}, {83, 20}}, 90); },
       "holds 90 of the 122 settings"},
      {"not a table at all",
       [](const TempDir& d) {
         testing::write_file(d.file("KOVUCFG.DBF"), std::string("no table here"));
         return d.file("KOVUCFG.DBF");
       },
       "not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir local;
    read_configuration_from(c.make(local), 25, 80);
    if (c.said[0] == '\0') EXPECT_EQ(configuration_notice(), "");
    else EXPECT_NE(configuration_notice().find(c.said), std::string::npos) << configuration_notice();
  }
}

TEST_F(Configuration, TablesThatAreNotConfigurationTablesAreIgnored) {
  struct Case {
    unsigned char version;
    const char* field;
    char type;
  } cases[] = {{0x03, "PAR_VALUE", 'N'}, {0xDB, "OTHER", 'N'}, {0xDB, "PAR_VALUE", 'C'}};
  for (const Case& c : cases) {
    TempDir local;
    std::string path = make_configuration(local, {{1, 0}, {2, 0}, {84, 9}}, 90, c.version,
                                          c.field, c.type);
    EXPECT_EQ(read_configuration_from(path, 25, 80), -1);
    EXPECT_EQ(colour(kColourTitle), 0x30u);
    EXPECT_EQ(record_name_column, 4);
    EXPECT_EQ(engine().newest_area, -1) << "the table is closed again";
  }
  EXPECT_EQ(read_configuration_from(dir.file("NONE.DBF"), 25, 80), -1);
}

TEST_F(Configuration, FoundBesideTheProgramWhateverTheCase) {
  testing::write_file(dir.file("kovucfg.dbf"), std::string("x"));
  EXPECT_EQ(configuration_path(dir.file("kovu")), dir.file("kovucfg.dbf"));
}

}  // namespace
}  // namespace kovu

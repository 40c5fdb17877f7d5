// The companion program on the headless screen, run as its entry runs it (argument
// vector in, exit code out): no table or one that cannot be opened; the index name
// and the file it stands for; creating an index from tags typed in the tag list (two
// tags, one with a FOR condition, one without) and what the file then holds; Esc
// creating nothing; the tag editor over an index's own tags recreating it whole (its
// unique and descending tags too), with a tag taken out; a reindex after records
// changed behind the index; the tag dialog's refusals; the 75 tags the editor stops
// at; memo compression with its texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "companion/index_work.h"
#include "companion/memo_compress.h"
#include "companion/tag_dialog.h"
#include "companion/tag_list.h"
#include "companion/tag_rows.h"
#include "engine/cdx.h"
#include "engine/fpt_write.h"
#include "engine/lock_wait.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/input_field.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "support/cdx_tables.h"
#include "support/fpt_files.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/ntx_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::field_spec;
using testing::keys;
using testing::screen_shows;
using testing::Step;
using testing::type_text;

constexpr uint16_t kF2 = function_key(2, 0);
constexpr uint16_t kCtrlY = 25;

const char* const kNames[] = {"Mike", "alpha", "Zulu", "Bravo", "echo", "Charlie", "Oscar", "delta"};

Step press(std::initializer_list<uint16_t> k) {
  std::vector<uint16_t> list = k;
  return [list] {
    for (uint16_t key : list) headless_push_key(key);
  };
}
// Checks that the screen shows the text, then presses the keys.
Step expect_shown(const std::string& text, std::initializer_list<uint16_t> k) {
  std::vector<uint16_t> list = k;
  return [text, list] {
    EXPECT_TRUE(screen_shows(text)) << text << "\n" << testing::screen_dump();
    for (uint16_t key : list) headless_push_key(key);
  };
}
// One tag typed in the tag dialog, opened with Enter on the current row.
Step type_tag(const std::string& alias, const std::string& key, const std::string& filter) {
  return [=] {
    keys({kKeyEnter});
    type_text(alias);
    keys({kKeyEnter});
    type_text(key);
    keys({kKeyEnter});
    type_text(filter);
    keys({kKeyEnter});
  };
}

struct Entry {
  int32_t recno;
  bool operator==(const Entry&) const = default;
};

class Companion : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::fresh_headless_screen();
    insert_mode = 0;
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    cwd_ = here;
    // A name without a directory lies in the current directory.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    make_people("t.dbf");
  }
  void TearDown() override {
    testing::clear_steps();
    engine_shutdown();
    form_companion_keys = false;
    message_box_full_text = false;
    lock_wait_install(nullptr);
    kit_set_termination_hook(nullptr);
    ASSERT_EQ(::chdir(cwd_.c_str()), 0);
  }
  void make_people(const std::string& name) {
    int area = testing::make_table(dir.file(name), {field_spec("NAME", 'C', 20), field_spec("QTY", 'N', 5)});
    ASSERT_GE(area, 0);
    int qty = 1;
    for (const char* n : kNames) ASSERT_EQ(testing::put_record(area, {n, std::to_string(qty++)}), 0);
    table_unlock(area, -1);
    table_close(area);
  }
  // Runs the companion with the arguments; every step must run and no more input be
  // asked for. Returns the exit code.
  int run(std::vector<std::string> args, std::vector<Step> steps) {
    size_t n = steps.size();
    std::vector<std::string> texts = {"kovu.ovl"};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    testing::set_steps(std::move(steps));
    int code = companion_main(static_cast<int>(texts.size()), argv.data());
    EXPECT_EQ(testing::steps_run(), n) << "every step ran";
    EXPECT_EQ(headless_starved(), 0) << "asked for more input than scripted\n" << testing::screen_dump();
    testing::clear_steps();
    return code;
  }
  // The tags of an index file: "NAME|key|for|u|d" each, and every tag checked whole.
  std::vector<std::string> tags_of(const std::string& index, const std::string& table = "t.dbf") {
    std::vector<std::string> out;
    int area = table_open(dir.file(table));
    EXPECT_GE(area, 0);
    int file = cdx_open(index);
    EXPECT_GE(file, 0) << index;
    if (file < 0) return out;
    std::string problem;
    EXPECT_EQ(cdx_verify(file, &problem), 0) << problem;
    for (int i = 0; i < cdx_tag_count(file); ++i) {
      CdxTagSpec s = cdx_tag_spec(cdx_tag(file, i));
      out.push_back(s.name + "|" + s.expression + "|" + s.filter + "|" + (s.unique ? "u" : "") + "|" +
                    (s.descending ? "d" : ""));
    }
    table_close(area);
    return out;
  }
  // The record numbers of a tag in its order.
  std::vector<int32_t> order_of(const std::string& index, const std::string& tag) {
    std::vector<int32_t> out;
    int area = table_open(dir.file("t.dbf"));
    int file = cdx_open(index);
    if (area < 0 || file < 0) return out;
    for (const auto& e : testing::cdx_engine_entries(cdx_tag_by_name(file, tag))) out.push_back(static_cast<int32_t>(e.recno));
    table_close(area);
    return out;
  }
  testing::TempDir dir;

 private:
  std::string cwd_;
};

TEST_F(Companion, NoTableOrOneThatCannotBeOpenedSaysSoAndEndsWithZero) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;
    const char* reason;
  } cases[] = {{{}, "No table named.", "Start it as: kovu.ovl TABLE [COMPRESS]"},
               {{""}, "No table named.", "Start it as: kovu.ovl TABLE [COMPRESS]"},
               {{"Missing.dbf"}, "Error opening Missing.dbf!", "No such file or directory"},
               {{"Missing.dbf", "compress"}, "Error opening Missing.dbf!", "No such file or directory"}};
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args, {expect_shown(c.shown, {}), expect_shown(c.reason, {kKeyEnter})}), 0);
  }
  EXPECT_FALSE(file_exists(dir.file("Missing.cdx")));
  EXPECT_FALSE(file_exists(dir.file("missing.cdx")));
}

TEST(CompanionNames, IndexNameForTheInput) {
  struct Case {
    const char* typed;
    const char* table;
    const char* index;
  } cases[] = {
      {"t.cdx", "t.dbf", "t.cdx"},
      {"  SALES.IDX  ", "t.dbf", "SALES.CDX"},
      {"sales.idx", "t.dbf", "sales.cdx"},
      {"sales", "t.dbf", "sales.cdx"},
      {"SALES", "t.dbf", "SALES.CDX"},
      // An emptied input names the file next to the table.
      {"", "data/ORDERS.DBF", "data/ORDERS.CDX"},
      {"", "data/Orders.DBF", "data/Orders.cdx"},
      {"   ", "/srv/db/people.dbf", "/srv/db/people.cdx"},
      // The extension is the part after the name's last ".", never a directory's.
      {"v1.2/idx", "t.dbf", "v1.2/idx.cdx"},
      {"my.sales.dbf", "t.dbf", "my.sales.cdx"},
  };
  for (const Case& c : cases) EXPECT_EQ(index_name_for_input(c.typed, c.table), c.index) << c.typed;
  EXPECT_EQ(index_name_default("/srv/db/people.dbf"), "people.cdx");
  EXPECT_EQ(index_name_default("data/ORDERS.DBF"), "ORDERS.CDX");
  EXPECT_EQ(index_name_default("Notes"), "Notes.cdx");
}

// The whole path of a new index: the default name, the question (Cancel first), the
// tag list with two tags typed, F2, the result box and exit code 1.
TEST_F(Companion, CreatesAnIndexFromTwoTypedTagsOneWithAForCondition) {
  int code = run({"t.dbf"},
                 {expect_shown("Enter index filename to update:", {}), expect_shown("t.cdx", {kKeyEnter}),
                  expect_shown("Index not found. CREATE T.CDX?", {kKeyLeft, kKeyEnter}),
                  expect_shown(" Input tag info ", {}),
                  expect_shown("Alias       Expression            Filter", {}),
                  type_tag("byname", "upper(name)", ""),
                  type_tag("big", "qty", "qty > 3 .and. name <> \"echo\""),
                  expect_shown("BYNAME      UPPER(NAME)", {}),
                  expect_shown("BIG         QTY                   QTY > 3 .\032", {kF2}),
                  expect_shown("Index file sucessesfuly created!", {kKeyEnter})});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(tags_of("t.cdx"), (std::vector<std::string>{"BYNAME|UPPER(NAME)|||",
                                                        "BIG|QTY|QTY > 3 .AND. NAME <> \"echo\"||"}));
  // alpha Bravo Charlie delta echo Mike Oscar Zulu; and 4 6 7 8 (echo, 5, is left out).
  EXPECT_EQ(order_of("t.cdx", "BYNAME"), (std::vector<int32_t>{2, 4, 6, 8, 5, 1, 7, 3}));
  EXPECT_EQ(order_of("t.cdx", "BIG"), (std::vector<int32_t>{4, 6, 7, 8}));
}

TEST_F(Companion, TypedNamesAndTheEmptiedInput) {
  ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0755), 0);
  make_people("data/t.dbf");
  // SALES.IDX stands for SALES.CDX in the current directory.
  EXPECT_EQ(run({"data/t.dbf"}, {press({kCtrlY}), [] { type_text("SALES.IDX"); keys({kKeyEnter}); },
                                 expect_shown("CREATE SALES.CDX?", {kKeyLeft, kKeyEnter}),
                                 type_tag("n", "name", ""), press({kF2}),
                                 expect_shown("sucessesfuly created!", {kKeyEnter})}),
            1);
  EXPECT_TRUE(file_exists(dir.file("SALES.CDX")));
  // An emptied input: the table's own path with ".cdx", next to the table.
  EXPECT_EQ(run({"data/t.dbf"}, {press({kCtrlY, kKeyEnter}), expect_shown("CREATE T.CDX?", {kKeyLeft, kKeyEnter}),
                                 type_tag("n", "name", ""), press({kF2}),
                                 expect_shown("sucessesfuly created!", {kKeyEnter})}),
            1);
  EXPECT_TRUE(file_exists(dir.file("data/t.cdx")));
  EXPECT_FALSE(file_exists(dir.file("t.cdx")));
}

TEST_F(Companion, EscapesCreateNothingAndEndWithZero) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  std::vector<Case> cases;
  cases.push_back({"Esc on the name", {press({kKeyEsc})}});
  cases.push_back({"Cancel on the question", {press({kKeyEnter}), expect_shown("Index not found.", {kKeyEnter})}});
  cases.push_back({"Esc in the tag list after typing tags",
                   {press({kKeyEnter}), press({kKeyLeft, kKeyEnter}), type_tag("a", "name", ""),
                    type_tag("b", "qty", "qty > 1"), expect_shown("QTY > 1", {kKeyEsc})}});
  for (Case& c : cases) {
    EXPECT_EQ(run({"t.dbf"}, c.steps), 0) << c.name;
    EXPECT_FALSE(file_exists(dir.file("t.cdx"))) << c.name;
  }
}

// A file made by the engine, with a unique and a descending tag: the editor shows its
// tags, F2 on the list as it is recreates the file with the same tags (exit code 1),
// and a tag taken out with Del is gone from the new file.
TEST_F(Companion, EditRecreatesTheFileFromTheList) {
  int area = table_open(dir.file("t.dbf"));
  ASSERT_GE(area, 0);
  int file = cdx_create(dir.file("t.cdx"),
                        {{"NAME", "NAME", "", false, false},
                         {"QTYDOWN", "QTY", "QTY < 6", false, true},
                         {"FIRST", "SUBSTR(UPPER(NAME), 1, 1)", "", true, false}},
                        false);
  ASSERT_GE(file, 0);
  table_close(area);
  FileIdentity before;
  ASSERT_TRUE(file_identity(dir.file("t.cdx"), &before));
  const std::vector<std::string> tags = {"NAME|NAME|||", "QTYDOWN|QTY|QTY < 6||d", "FIRST|SUBSTR(UPPER(NAME), 1, 1)||u|"};
  ASSERT_EQ(tags_of("t.cdx"), tags);

  // The two-way question starts on its second choice, Edit.
  EXPECT_EQ(run({"t.dbf"}, {press({kKeyEnter}), expect_shown("Index file", {kKeyEnter}),
                            expect_shown(" Edit tag info ", {}), expect_shown("QTYDOWN     QTY                   QTY < 6", {}),
                            expect_shown("FIRST       SUBSTR(UPPER(NAME),\032", {kF2}),
                            expect_shown("Index file sucessesfuly created!", {kKeyEnter})}),
            1);
  EXPECT_EQ(tags_of("t.cdx"), tags);
  FileIdentity after;
  ASSERT_TRUE(file_identity(dir.file("t.cdx"), &after));
  EXPECT_FALSE(after == before) << "the file is made anew";
  EXPECT_EQ(order_of("t.cdx", "QTYDOWN"), (std::vector<int32_t>{5, 4, 3, 2, 1}));

  EXPECT_EQ(run({"t.dbf"}, {press({kKeyEnter}), press({kKeyEnter}), press({kKeyDown, kKeyDel, kF2}),
                            expect_shown("Index file sucessesfuly created!", {kKeyEnter})}),
            1);
  EXPECT_EQ(tags_of("t.cdx"), (std::vector<std::string>{"NAME|NAME|||", "FIRST|SUBSTR(UPPER(NAME), 1, 1)||u|"}));
}

// Records written while the index was not open leave it behind them; a reindex brings
// it up to date and ends with exit code 0.
TEST_F(Companion, ReindexCatchesUpWithTheRecords) {
  int area = table_open(dir.file("t.dbf"));
  ASSERT_GE(area, 0);
  int file = cdx_create(dir.file("t.cdx"), {{"NAME", "UPPER(NAME)", "", false, false}}, false);
  ASSERT_GE(file, 0);
  cdx_close(file);
  table_unlock(area, -1);
  ASSERT_EQ(testing::put_record(area, {"Aaron", "9"}), 0);
  ASSERT_EQ(testing::put_record(area, {"bob", "3"}, 1), 0);
  table_unlock(area, -1);
  table_close(area);
  EXPECT_EQ(run({"t.dbf"}, {press({kKeyEnter}), expect_shown("Reindex", {kKeyLeft, kKeyEnter}),
                            expect_shown("Reindex sucessesfuly completed", {kKeyEnter})}),
            0);
  // Aaron alpha bob Bravo Charlie delta echo Oscar Zulu.
  EXPECT_EQ(order_of("t.cdx", "NAME"), (std::vector<int32_t>{9, 2, 1, 4, 6, 8, 5, 7, 3}));
}

TEST(CompanionTags, AliasChecks) {
  TagRows rows;
  rows.rows = {TagRow{"BYNAME", "NAME", "", false, false}, TagRow{}};
  struct Case {
    const char* alias;
    int row;
    int check;
  } cases[] = {
      {"abc", 2, kTagOk},          {"  A_1 ", 2, kTagOk},       {"_X", 2, kTagOk},
      {"", 2, kAliasBlank},        {"     ", 2, kAliasBlank},    {"1ST", 2, kAliasFirstDigit},
      {"A.B", 2, kAliasCharacter}, {"A-B", 2, kAliasCharacter}, {"A B", 2, kAliasCharacter},
      {"A~", 2, kAliasCharacter},  {"A\\B", 2, kAliasCharacter}, {"ABCDEFGHIJK", 2, kAliasTooLong},
      {"byname", 2, kAliasDuplicate},
      // A row keeps its own alias.
      {"byname", 1, kTagOk},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_alias_check(c.alias, rows, c.row), c.check) << c.alias;
}

TEST(CompanionTags, TextsAsStoredAndAsShown) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"  upper(name)  ", "UPPER(NAME)"},
      {"name = \"ny\" .or. name = 'ca'", "NAME = \"ny\" .OR. NAME = 'ca'"},
      {"'it''s' + name", "'it''s' + NAME"},
      {"\"a'b\" $ name", "\"a'b\" $ NAME"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tag_text_normal(c.typed), c.stored) << c.typed;

  EXPECT_EQ(tag_row_text({"A", "NAME", "", false, false}), "A           NAME" + std::string(28, ' '));
  std::string row = tag_row_text({"LONGALIAS", "123456789012345678901", "12345678901", false, false});
  EXPECT_EQ(row, std::string("LONGALIAS   1234567890123456789\032  123456789\032"));
  EXPECT_EQ(tag_row_text({"X", "12345678901234567890", "1234567890", false, false}),
            "X           12345678901234567890  1234567890");
}

class CompanionDialog : public Companion {
 protected:
  void SetUp() override {
    Companion::SetUp();
    form_companion_keys = true;
    message_box_full_text = true;
    area = table_open(dir.file("t.dbf"));
    ASSERT_GE(area, 0);
  }
  int list(TagRows& rows, std::vector<Step> steps) {
    size_t n = steps.size();
    testing::set_steps(std::move(steps));
    int r = tag_list(rows, " Input tag info ", area);
    EXPECT_EQ(testing::steps_run(), n);
    EXPECT_EQ(headless_starved(), 0) << testing::screen_dump();
    testing::clear_steps();
    return r;
  }
  int area = -1;
};

// A refused alias rings the bell and keeps the cursor in its input, where a new one
// can be typed; a key the index cannot use is refused with its reason; Esc leaves the
// rows as they were.
TEST_F(CompanionDialog, RefusalsKeepTheCursorAndEscChangesNothing) {
  TagRows rows;
  int bells = headless_bells();
  int r = list(rows, {press({kKeyEnter}), [] { type_text("1st"); keys({kKeyEnter}); },
                      [&] {
                        EXPECT_EQ(headless_bells(), bells + 1);
                        EXPECT_TRUE(screen_shows(" Tag number 1 "));
                        // Still in the alias: a fresh text typed over it.
                        keys({kKeyHome, kCtrlY});
                        type_text("first");
                        keys({kKeyEnter});
                        type_text("nosuch");
                        keys({kKeyEnter});
                      },
                      expect_shown("This key expression cannot be used", {}),
                      expect_shown("the key expression cannot be evaluated", {kKeyEnter}),
                      [&] {
                        EXPECT_EQ(headless_bells(), bells + 2);
                        keys({kKeyEsc});
                      },
                      expect_shown(" Input tag info ", {kKeyEsc})});
  EXPECT_EQ(r, -1);
  ASSERT_EQ(rows.count(), 1);
  EXPECT_EQ(rows.row(1).alias, "");

  // A FOR condition that is no logical value, then an empty one: no condition.
  r = list(rows, {type_tag("q", "qty", "name"), expect_shown("This FOR condition cannot be used", {kKeyEnter}),
                  press({kKeyHome, kCtrlY, kKeyEnter}), expect_shown("Q           QTY", {kF2})});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(rows.row(1).filter, "");
  EXPECT_EQ(rows.row(1).alias, "Q");
}

// Esc in the dialog of a row already in use leaves that row as it was.
TEST_F(CompanionDialog, EscOnARowInUseKeepsIt) {
  TagRows rows;
  rows.rows = {TagRow{"KEEP", "NAME", "QTY > 1", true, false}, TagRow{}};
  int r = list(rows, {press({kKeyEnter}), [] {
                        keys({kCtrlY});
                        type_text("other");
                        keys({kKeyEnter, kCtrlY});
                        type_text("qty");
                        keys({kKeyEsc});
                      },
                      press({kF2})});
  EXPECT_EQ(r, 1);
  EXPECT_EQ(rows.row(1).alias, "KEEP");
  EXPECT_EQ(rows.row(1).expression, "NAME");
  EXPECT_TRUE(rows.row(1).unique);
}

// The list stops the user at the 75 tags an index is made from: the empty row takes
// no 76th, Ins adds none; Del and Enter on a row in use still work.
TEST_F(CompanionDialog, StopsAtSeventyFiveTags) {
  TagRows rows;
  rows.rows.clear();
  for (int i = 1; i <= kMostTags; ++i) rows.rows.push_back(TagRow{"T" + std::to_string(i), "NAME", "", false, false});
  rows.rows.push_back(TagRow{});
  int r = list(rows, {press({kKeyEnd, kKeyEnter}), expect_shown("No more than 75 tags!", {kKeyEnter}),
                      press({kKeyHome, kKeyIns}), expect_shown("T1 ", {kF2})});
  EXPECT_EQ(r, kMostTags);
  EXPECT_EQ(rows.count(), kMostTags + 1);
  EXPECT_EQ(rows.row(1).alias, "T1");
  r = list(rows, {press({kKeyDel, kKeyEnd}), type_tag("last", "qty", ""), press({kF2})});
  EXPECT_EQ(r, kMostTags);
  EXPECT_EQ(rows.row(1).alias, "T2");
  EXPECT_EQ(rows.row(kMostTags).alias, "LAST");
}

class CompanionMemo : public Companion {
 protected:
  void SetUp() override {
    Companion::SetUp();
    int area = testing::make_table(dir.file("m.dbf"), {field_spec("ID", 'N', 4), field_spec("TEXT", 'M', 10)});
    ASSERT_GE(area, 0);
    table_close(area);
    std::vector<uint8_t> bytes = testing::read_file(dir.file("m.dbf"));
    bytes[0] = 0xF5;  // a FoxPro table, its memos in an FPT file
    testing::write_file(dir.file("m.dbf"), bytes);
    area = table_open(dir.file("m.dbf"));
    ASSERT_GE(area, 0);
    for (int i = 0; i < 12; ++i) {
      std::string text = "memo number " + std::to_string(i) + std::string(static_cast<size_t>(i * 37), 'x');
      std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
      ASSERT_EQ(fpt_store_memo(area, 1, text.data(), text.size()), 0);
      ASSERT_EQ(table_write_record(area, 0), 0);
    }
    table_unlock(area, -1);
    // Garbage: new texts for some records, the old blocks left unreferenced.
    testing::rewrite_memos(area, 8, 5);
    table_unlock(area, -1);
    table_close(area);
  }
};

TEST_F(CompanionMemo, CompressesWithItsTextsAndEndsWithZero) {
  std::vector<std::string> before = testing::dbfread_memos(dir.file("m.dbf"));
  int64_t size_before = static_cast<int64_t>(testing::read_file(dir.file("m.fpt")).size());
  EXPECT_EQ(run({"m.dbf", "x"}, {[] {
                                   EXPECT_TRUE(screen_shows(kCompressDoneText)) << testing::screen_dump();
                                   keys({kKeyEnter});
                                 }}),
            0);
  EXPECT_EQ(testing::dbfread_memos(dir.file("m.dbf")), before);
  EXPECT_LT(static_cast<int64_t>(testing::read_file(dir.file("m.fpt")).size()), size_before);
}

TEST_F(CompanionMemo, ARefusedCompressionSaysWhyAndEndsWithZero) {
  std::vector<uint8_t> memo = testing::read_file(dir.file("m.fpt"));
  // Another program has the table open: its reads would go through the new pointers
  // into the old file.
  testing::Child holder({testing::helper_path("table_lock_holder"), dir.file("m.dbf"), "open"});
  ASSERT_EQ(holder.read_line(), "locked");
  EXPECT_EQ(run({"m.dbf", "x"}, {[] {
                                   EXPECT_TRUE(screen_shows(kCompressFailedText)) << testing::screen_dump();
                                   EXPECT_TRUE(screen_shows(kOpenElsewhereText)) << testing::screen_dump();
                                   keys({kKeyEnter});
                                 }}),
            0);
  holder.close_input();
  holder.wait();
  EXPECT_EQ(testing::read_file(dir.file("m.fpt")), memo);
  // A read-only table is not compressed either.
  chmod(dir.file("m.dbf").c_str(), 0444);
  EXPECT_EQ(run({"m.dbf", "x"}, {[] {
                                   EXPECT_TRUE(screen_shows(kCompressFailedText));
                                   keys({kKeyEnter});
                                 }}),
            0);
  chmod(dir.file("m.dbf").c_str(), 0644);
  EXPECT_EQ(testing::read_file(dir.file("m.fpt")), memo);
}

}  // namespace
}  // namespace kovu

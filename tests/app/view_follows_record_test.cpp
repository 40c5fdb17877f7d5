// The main screen follows its current record while another program changes the
// table between two key presses: keys added ahead of it in index order, records
// inserted or packed away before it, the record itself renamed, marked and packed
// away, records appended; in natural order, in index order and under a filter, in
// both views. The other program is a real second process (test-helpers/
// table_changer). After each change a key that works on the current record (F3 and an
// edit, Del) must work on exactly the record the screen showed when it was pressed,
// found by its number and bytes in the file afterwards; when that record changed or
// went, the key is not taken and the screen first shows the record it would act on.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ntx.h"
#include "engine/table.h"
#include "kit/screen.h"
#include "platform/display.h"
#include "platform/key_codes.h"
#include "session/ordered_positions.h"
#include "session/session.h"
#include "session/visible_positions.h"
#include "support/main_screen_driver.h"
#include "support/ntx_check.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::keys;
using testing::row_text;

constexpr uint16_t kF2 = function_key(2, 0);
constexpr uint16_t kF3 = function_key(3, 0);
constexpr uint16_t kShiftF10 = function_key(10, 1);
constexpr int kRecords = 12;

// Record r (from 1) is NAME names[r - 1], NUM 100 + r. Key order of NAME: alpha 4,
// bravo 6, charlie 8, delta 10, echo 2, foxtrot 12, golf 5, hotel 11, india 9,
// juliet 7, kilo 1, lima 3.
const char* const kNames[kRecords] = {"kilo",   "echo",    "lima",  "alpha", "golf",  "bravo",
                                      "juliet", "charlie", "india", "delta", "hotel", "foxtrot"};

testing::TableSpec names_table() {
  testing::TableSpec spec;
  spec.fields = {testing::field("NAME", 'C', 10), testing::field("NUM", 'N', 4)};
  spec.records = kRecords;
  spec.value = [](int r, int f) -> std::string {
    return f == 0 ? kNames[r] : std::to_string(100 + r + 1);
  };
  return spec;
}

// A record as the screen shows it current: its number from the title's counter and
// the NUM it shows (browse: the highlighted row; record view: the second field line).
struct Shown {
  int recno = 0;
  std::string num;
};

int counter_record() {
  std::string row = row_text(0);
  size_t slash = row.rfind('/');
  if (slash == std::string::npos) return -1;
  size_t start = slash;
  while (start > 0 && row[start - 1] >= '0' && row[start - 1] <= '9') --start;
  return std::atoi(row.c_str() + start);
}

int highlighted_row() {
  for (int k = 1; k <= 20; ++k)
    if (scr_attr(2 + k, 1) == 0x30) return k;
  return 0;
}

Shown shown_now() {
  Shown s;
  s.recno = counter_record();
  if (record_view) {
    s.num = row_text(3, 16, 4);
  } else {
    int k = highlighted_row();
    s.num = k > 0 ? row_text(2 + k, 13, 4) : std::string("?");
  }
  return s;
}

// Keys typed ahead of the screen: marks on every record, then the text of a name.
void type_ahead() {
  for (char k : std::string("+ZZ9")) headless_push_key(static_cast<unsigned char>(k));
}

// True while the record form is up: its key bar offers "Save" on F2.
bool form_up() { return row_text(24, 9, 4) == "Save"; }

// The stored records: delete flag, NAME, NUM.
struct Stored {
  char flag;
  std::string name, num;
};
std::vector<Stored> stored(const std::string& path) {
  std::vector<uint8_t> bytes = testing::read_file(path);
  std::vector<Stored> out;
  size_t header = bytes[8] | (bytes[9] << 8);
  size_t length = bytes[10] | (bytes[11] << 8);
  for (size_t at = header; at + length <= bytes.size(); at += length) {
    const char* r = reinterpret_cast<const char*>(bytes.data() + at);
    out.push_back({r[0], std::string(r + 1, 10), std::string(r + 11, 4)});
  }
  return out;
}

enum class Order { kNatural, kIndex };

struct Case {
  const char* name;
  int view;                        // 1 record view, 0 browse view
  Order order;
  const char* filter;              // "" none
  std::vector<uint16_t> moves;     // to the record the test works on
  // The other program's operations, given the number of the record shown.
  std::function<std::vector<std::string>(int recno)> changes;
  uint16_t key;                    // F3 (then an edit) or Del
  bool refused;                    // the first press is not taken
  const char* lands_on;            // NUM shown after the change ("" the same record)
};

std::vector<uint16_t> times(uint16_t key, int n) { return std::vector<uint16_t>(n, key); }

using Ops = std::vector<std::string>;
const std::vector<Case> kCases = {
    {"keys ahead in index order, browse", 0, Order::kIndex, "", times(kKeyDown, 4),
     [](int) { return Ops{"append=AAA1", "append=AAA2", "append=AAA3"}; }, kF3, false, ""},
    {"keys ahead in index order, record view", 1, Order::kIndex, "", times(kKeyPgDn, 4),
     [](int) { return Ops{"append=AAA1", "append=Bbb", "append=AAA3"}; }, kF3, false, ""},
    {"keys ahead and behind in index order, Del", 0, Order::kIndex, "", times(kKeyDown, 6),
     [](int) { return Ops{"append=AAA1", "append=zulu", "append=AAA3"}; }, kKeyDel, false, ""},
    {"appends in natural order, record view", 1, Order::kNatural, "", times(kKeyPgDn, 4),
     [](int) { return Ops{"append=mike", "append=nove"}; }, kF3, false, ""},
    {"a record inserted before it", 0, Order::kNatural, "", times(kKeyDown, 4),
     [](int) { return Ops{"insert=2:new"}; }, kF3, false, ""},
    {"a record inserted before it in index order", 0, Order::kIndex, "", times(kKeyDown, 4),
     [](int r) { return Ops{"insert=" + std::to_string(r - 1) + ":AAA"}; }, kF3, false, ""},
    {"a record before it packed away", 0, Order::kNatural, "", times(kKeyDown, 4),
     [](int) { return Ops{"delete=2", "delete=3", "pack"}; }, kF3, false, ""},
    {"a record before it packed away in index order", 1, Order::kIndex, "",
     times(kKeyPgDn, 4), [](int) { return Ops{"delete=1", "pack"}; }, kF3, false, ""},
    {"it is packed away: the record that took its number", 0, Order::kNatural, "",
     times(kKeyDown, 4), [](int r) { return Ops{"delete=" + std::to_string(r), "pack"}; }, kF3,
     true, "106 "},
    {"it is packed away, Del", 1, Order::kNatural, "", times(kKeyPgDn, 4),
     [](int r) { return Ops{"delete=" + std::to_string(r), "pack"}; }, kKeyDel, true, "106 "},
    {"it is packed away in index order: the next key", 0, Order::kIndex, "",
     times(kKeyDown, 4), [](int r) { return Ops{"delete=" + std::to_string(r), "pack"}; }, kF3,
     true, "112 "},
    {"packed away and as many appended: the record that took its number", 0, Order::kNatural,
     "", times(kKeyDown, 4),
     [](int r) { return Ops{"append=AAA", "delete=" + std::to_string(r), "pack"}; }, kF3, true,
     "106 "},
    {"a record before it packed away and one appended, in index order", 0, Order::kIndex, "",
     times(kKeyDown, 4), [](int) { return Ops{"append=AAA", "delete=1", "pack"}; }, kF3, false,
     ""},
    {"it is renamed: its key moves and the view follows", 0, Order::kIndex, "",
     times(kKeyDown, 4), [](int r) { return Ops{"rename=" + std::to_string(r) + ":zzz"}; }, kF3,
     true, ""},
    {"it is marked deleted by the other program", 1, Order::kNatural, "", times(kKeyPgDn, 2),
     [](int r) { return Ops{"delete=" + std::to_string(r)}; }, kF3, true, ""},
    {"a record before it packed away under a filter", 0, Order::kNatural, "NUM > 101",
     times(kKeyDown, 3), [](int) { return Ops{"delete=1", "pack"}; }, kF3, false, ""},
    {"renamed so that it no longer passes the filter", 0, Order::kNatural, "NAME <> 'QQQ'",
     times(kKeyDown, 4), [](int r) { return Ops{"rename=" + std::to_string(r) + ":QQQ"}; }, kF3,
     true, "106 "},
    {"keys ahead under a filter in index order", 0, Order::kIndex, "NUM > 101",
     times(kKeyDown, 3), [](int) { return Ops{"append=AAA1", "append=AAA2"}; }, kF3, false, ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ViewFollowsRecord : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    table = dir.file("t.dbf");
    index = dir.file("t.ntx");
    ASSERT_EQ(testing::make_table(table, names_table()), 0);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    ASSERT_GE(ntx_create(index, "NAME", false, false), 0);
    table_close(area);
    filter_off();
  }
  void TearDown() override { filter_off(); }

  // Runs the other program; the record lock this program still holds on the record it
  // shows is given up first, as it is not what these tests are about.
  void other_program(const Ops& ops) {
    table_unlock(current_area, 1);
    std::string command = "timeout 60 " + std::string(KOVU_BINARY_DIR) +
                          "/test-helpers/table_changer " + table + " " +
                          (GetParam().order == Order::kIndex ? index : std::string("-"));
    for (const std::string& op : ops) command += " '" + op + "'";
    std::string out;
    ASSERT_EQ(testing::run_command(command + " 2>&1", &out), 0) << command << "\n" << out;
  }

  testing::TempDir dir;
  std::string table, index;
};

TEST_P(ViewFollowsRecord, KeysWorkOnTheRecordShown) {
  const Case& c = GetParam();
  Shown before, acted;  // the record shown before the change, and when the key acted
  bool first_taken = false, done = false;
  int phase = 0, bells = 0;
  size_t marked_by_other = 0;
  // Each wait of the program runs the next phase; every phase scripts a key.
  auto step = [&] {
    switch (phase++) {
      case 0:
        if (c.order == Order::kIndex) {
          table_select(current_area);
          int handle = ntx_open(index);
          ASSERT_GE(handle, 0);
          ntx_select(handle);
          ordered_positions_forget();
          table_unlock(current_area, -1);
        }
        keys({kKeyCtrlPgUp});
        if (*c.filter) {
          keys({kShiftF10, kKeySpace});
          for (const char* p = c.filter; *p; ++p) headless_push_key(static_cast<unsigned char>(*p));
          keys({kKeyEnter});
        }
        break;
      case 1:
        for (uint16_t k : c.moves) headless_push_key(k);
        break;
      case 2:
        before = shown_now();
        ASSERT_GT(before.recno, 0);
        other_program(c.changes(before.recno));
        for (const Stored& r : stored(table)) marked_by_other += r.flag == '*';
        bells = headless_bells();
        headless_push_key(c.key);
        // Typed ahead: the form's text, had it opened. A key that is not taken drops
        // it, or '+' would mark every record.
        if (c.refused) type_ahead();
        break;
      case 3: {
        Shown now = shown_now();
        if (c.key == kF3) {
          first_taken = form_up();
        } else {
          // Taken when the record still shown is the one marked in the file.
          std::vector<Stored> records = stored(table);
          first_taken = now.recno >= 1 && now.recno <= static_cast<int>(records.size()) &&
                        records[static_cast<size_t>(now.recno - 1)].flag == '*' &&
                        now.num == before.num;
        }
        EXPECT_EQ(first_taken, !c.refused) << testing::screen_dump();
        EXPECT_EQ(headless_bells() - bells, first_taken ? 0 : 1) << "a key not taken rings";
        acted = now;
        if (first_taken) {
          EXPECT_EQ(now.num, before.num) << testing::screen_dump();
          if (c.key == kF3) {
            keys({kKeySpace, 'Z', 'Z', '1', kF2});
          } else {
            keys({kKeyF10});
            done = true;
          }
          phase = 5;
          break;
        }
        // Not taken: the screen shows the record the key would act on; pressed again,
        // the key acts on it.
        EXPECT_EQ(now.num, *c.lands_on ? std::string(c.lands_on) : before.num)
            << testing::screen_dump();
        headless_push_key(c.key);
        break;
      }
      case 4:
        if (c.key == kF3) {
          ASSERT_TRUE(form_up()) << testing::screen_dump();
          keys({kKeySpace, 'Z', 'Z', '1', kF2});
        } else {
          keys({kKeyF10});
          done = true;
        }
        break;
      default:
        keys({kKeyF10});
        done = true;
        break;
    }
  };
  std::vector<testing::Step> steps(8, step);
  auto run = testing::run_main_screen(table, c.view, steps);
  ASSERT_TRUE(done) << "the script ran to its end";
  EXPECT_EQ(run.starved, 0);

  std::vector<Stored> records = stored(table);
  ASSERT_GE(acted.recno, 1);
  ASSERT_LE(acted.recno, static_cast<int>(records.size()));
  const Stored& target = records[static_cast<size_t>(acted.recno - 1)];
  EXPECT_EQ(target.num, acted.num) << c.name << ": the record acted on is the one shown";
  int touched = 0;
  for (const Stored& r : records) {
    if (c.key == kF3 && r.name == "ZZ1       ") ++touched;
    if (c.key == kKeyDel && r.flag == '*') ++touched;
  }
  if (c.key == kF3) EXPECT_EQ(target.name, "ZZ1       ") << c.name;
  else EXPECT_EQ(target.flag, '*') << c.name;
  EXPECT_EQ(touched, 1) << c.name << ": no other record was changed";
  if (c.key == kF3) {
    size_t marked = 0;
    for (const Stored& r : records) marked += r.flag == '*';
    EXPECT_EQ(marked, marked_by_other) << c.name << ": the keys typed ahead did nothing";
  }
  if (c.order == Order::kIndex) {
    testing::NtxReport report = testing::ntx_check_file(index);
    ASSERT_TRUE(report.valid) << report.problem;
    EXPECT_EQ(report.entries.size(), records.size());
  }
}

class CommandsOnTheRecordShown : public ::testing::Test {
 protected:
  void SetUp() override {
    table = dir.file("t.dbf");
    index = dir.file("t.ntx");
    ASSERT_EQ(testing::make_table(table, names_table()), 0);
    int area = table_open(table);
    ASSERT_GE(area, 0);
    ASSERT_GE(ntx_create(index, "NAME", false, false), 0);
    table_close(area);
    filter_off();
  }
  // The first step: the index controls the order, and the view goes to echo (record 2,
  // position 5).
  testing::Step to_echo() {
    return [this] {
      table_select(current_area);
      int handle = ntx_open(index);
      ASSERT_GE(handle, 0);
      ntx_select(handle);
      ordered_positions_forget();
      table_unlock(current_area, -1);
      keys({kKeyCtrlPgUp, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
    };
  }
  testing::TempDir dir;
  std::string table, index;
};

// Insert record's Current copies the record shown and inserts it at that record's
// number, after another program put keys before it.
TEST_F(CommandsOnTheRecordShown, InsertCopiesTheRecordShown) {
  int shown = 0;
  testing::run_main_screen(
      table, 0,
      {to_echo(),
       [&] {
         shown = counter_record();
         table_unlock(current_area, 1);
         std::string out;
         ASSERT_EQ(testing::run_command("timeout 60 " + std::string(KOVU_BINARY_DIR) +
                                            "/test-helpers/table_changer " + table + " " + index +
                                            " append=AAA1 append=AAA2 2>&1",
                                        &out),
                   0)
             << out;
         keys({function_key(4, 1), kKeyLeft, kKeyEnter, kKeyRight, kKeyEnter});  // before, a copy
       },
       [&] { keys({kKeyF10}); }});
  EXPECT_EQ(shown, 2);
  std::vector<Stored> records = stored(table);
  ASSERT_EQ(records.size(), 15u);
  EXPECT_EQ(records[1].name, "echo      ");
  EXPECT_EQ(records[2].name, "echo      ");
  EXPECT_EQ(records[2].num, "102 ");
  EXPECT_EQ(records[3].name, "lima      ");
}

// Zap a range offers the record shown, by its number, as the range to remove.
TEST_F(CommandsOnTheRecordShown, ZapRangeOffersTheRecordShown) {
  std::string dialog;
  testing::run_main_screen(table, 0,
                           {to_echo(), [&] { keys({function_key(8, 2)}); },
                            [&] {
                              dialog = testing::screen_dump();
                              keys({kKeyEsc});
                            },
                            [&] { keys({kKeyF10}); }});
  size_t at = dialog.find("Enter start record number:");
  ASSERT_NE(at, std::string::npos) << dialog;
  EXPECT_EQ(std::atoi(dialog.c_str() + at + 26), 2) << dialog;
  at = dialog.find("Enter  end  record number:");
  ASSERT_NE(at, std::string::npos) << dialog;
  EXPECT_EQ(std::atoi(dialog.c_str() + at + 26), 2) << dialog;
  EXPECT_EQ(stored(table).size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(Changes, ViewFollowsRecord, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
}  // namespace kovu

// The header check: the questions when the main screen opens a table (Yes corrects,
// No opens it as it is, Cancel leaves), a correction that meets a failing disk or
// another program on the table, headers damaged beyond the two values (a clear open
// error or a table that opens, never a crash), and the batch check "/R" through the
// real program over a directory of tables broken on purpose, checked by their bytes
// and by python3-dbfread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/table.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "structure/header_check.h"
#include "support/headless_screen.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/table_files.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu {
namespace {

using testing::Child;
using testing::field_spec;
using testing::get_u16;
using testing::get_u32;
using testing::keys;
using testing::put_u16;
using testing::put_u32;
using testing::read_file;
using testing::screen_shows;
using testing::Step;
using testing::TempDir;
using testing::write_file;

// NAME C10, QTY N5 (record length 16), `records` records "name<i>" / i.
std::vector<uint8_t> table_image(int records) {
  std::vector<std::string> rows;
  for (int i = 0; i < records; ++i) {
    char row[32];
    std::snprintf(row, sizeof row, " %-10s%5d", ("name" + std::to_string(i)).c_str(), i);
    rows.push_back(row);
  }
  return testing::dbf_image({field_spec("NAME", 'C', 10), field_spec("QTY", 'N', 5)}, rows);
}

std::string make(const TempDir& dir, const std::string& name, int records, uint32_t stored_count,
                 uint16_t stored_length = 16) {
  std::vector<uint8_t> bytes = table_image(records);
  put_u32(bytes, 4, stored_count);
  put_u16(bytes, 10, stored_length);
  std::string path = dir.file(name);
  write_file(path, bytes);
  return path;
}

// `after` is `before` but for the bytes at `at` (n of them), which hold `value`.
void expect_only(std::vector<uint8_t> before, const std::vector<uint8_t>& after, size_t at, size_t n,
                 uint32_t value) {
  ASSERT_EQ(before.size(), after.size());
  if (n == 4) put_u32(before, at, value);
  else put_u16(before, at, static_cast<uint16_t>(value));
  EXPECT_EQ(before, after);
}

const std::string kTitle = " WARNING! t.dbf header is corrupted! ";

// The question on the screen: its title, its message and the three answers.
void expect_question(const std::string& message) {
  EXPECT_TRUE(screen_shows(kTitle)) << testing::screen_dump();
  EXPECT_TRUE(screen_shows(message)) << testing::screen_dump();
  EXPECT_TRUE(screen_shows("Correct this problem?"));
  EXPECT_TRUE(screen_shows(" Yes          No            Cancel"));
}

class HeaderCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    testing::clear_steps();
    file_fault_set(FileFault{});
    engine_shutdown();
  }
  TempDir dir;
};

// A header saying 10 records over a file of 12: Yes corrects it to 12, No and Esc open
// the table with the header left at 10, Cancel leaves before the main screen shows.
TEST_F(HeaderCheckTest, TheCountQuestionAndItsAnswers) {
  struct Case {
    const char* name;
    std::vector<uint16_t> answer;
    uint32_t stored_after;
    bool screen_shown;
  } cases[] = {
      {"Yes", {kKeyEnter}, 12, true},
      {"No", {kKeyRight, kKeyEnter}, 10, true},
      {"Esc", {kKeyEsc}, 10, true},
      {"Cancel", {kKeyRight, kKeyRight, kKeyEnter}, 10, false},
  };
  for (const Case& c : cases) {
    std::string path = make(dir, "t.dbf", 12, 10);
    std::vector<uint8_t> before = read_file(path);
    bool shown = false;
    std::vector<Step> steps = {
        [&] {
          expect_question("Header contains 10 records instead of 12.");
          for (uint16_t k : c.answer) keys({k});
        },
        [&] {
          shown = screen_shows("1/12");
          keys({function_key(10, 0)});
        },
    };
    testing::LoopRun run = testing::run_main_screen(path, 1, steps);
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_EQ(shown, c.screen_shown) << c.name;
    std::vector<uint8_t> after = read_file(path);
    for (size_t i = 1; i <= 3; ++i) before[i] = after[i];  // the update date is the close's
    expect_only(before, after, 4, 4, c.stored_after);
  }
}

TEST_F(HeaderCheckTest, TheRecordSizeQuestionFollowsTheCountQuestion) {
  std::string path = make(dir, "t.dbf", 3, 1, 17);
  std::vector<uint8_t> before = read_file(path);
  std::vector<Step> steps = {
      [&] {
        expect_question("Header contains 1 records instead of 3.");
        keys({kKeyRight, kKeyEnter});  // No
      },
      [&] {
        expect_question("Record size really 16. In header 17.");
        keys({kKeyEnter});  // Yes
      },
      [&] {
        EXPECT_TRUE(screen_shows("1/3"));
        keys({function_key(10, 0)});
      },
  };
  EXPECT_EQ(testing::run_main_screen(path, 1, steps).steps_run, 3u);
  std::vector<uint8_t> after = read_file(path);
  for (size_t i = 1; i <= 3; ++i) before[i] = after[i];
  expect_only(before, after, 10, 2, 16);
  EXPECT_EQ(get_u32(after, 4), 1u) << "No left the count";
}

// Yes over a disk that fails the write: the handler's box names the device error, the
// next box says the header was not corrected and why, and the table opens as it is.
TEST_F(HeaderCheckTest, ACorrectionThatMeetsAFailingDiskSaysSo) {
  struct Case {
    int error;
    const char* device_words;
    const char* reason;
  } cases[] = {
      {EIO, "Error: write fault on ", "Input/output error"},
      {ENOSPC, "Error: disk full on ", "No space left on device"},
      {EROFS, "Error: write protect on ", "Read-only file system"},
  };
  for (const Case& c : cases) {
    std::string path = make(dir, "t.dbf", 4, 9);
    std::vector<uint8_t> before = read_file(path);
    std::vector<Step> steps = {
        [&] {
          FileFault fault;
          fault.first = 1;
          fault.count = 0;  // every write from now on
          fault.error_number = c.error;
          fault.torn = true;
          file_fault_set(fault);
          keys({kKeyEnter});
        },
        [&] {
          EXPECT_TRUE(screen_shows(" ERROR ")) << testing::screen_dump();
          EXPECT_TRUE(screen_shows(c.device_words)) << testing::screen_dump();
          EXPECT_TRUE(screen_shows(c.reason));
          keys({kKeyEnter});
        },
        [&] {
          EXPECT_TRUE(screen_shows("The header could not be corrected")) << testing::screen_dump();
          EXPECT_TRUE(screen_shows(c.reason));
          keys({kKeyEnter});
        },
        [&] {
          EXPECT_TRUE(screen_shows("1/4")) << "the table opens all the same";
          file_fault_set(FileFault{});
          keys({function_key(10, 0)});
        },
    };
    EXPECT_EQ(testing::run_main_screen(path, 1, steps).steps_run, 4u) << c.reason;
    EXPECT_EQ(read_file(path), before) << c.reason;
  }
}

// Another program has the table open: the count is corrected beside it, the record
// length is refused with the reason.
TEST_F(HeaderCheckTest, AnotherProgramOnTheTable) {
  std::string path = make(dir, "t.dbf", 5, 2, 18);
  Child holder({testing::helper_path("table_lock_holder"), path, "open"});
  ASSERT_EQ(holder.read_line(), "locked");
  std::vector<uint8_t> before = read_file(path);
  std::vector<Step> steps = {
      [&] { keys({kKeyEnter}); },
      [&] {
        expect_question("Record size really 16. In header 18.");
        keys({kKeyEnter});
      },
      [&] {
        EXPECT_TRUE(screen_shows("The header could not be corrected")) << testing::screen_dump();
        EXPECT_TRUE(screen_shows("The table is open in another program"));
        keys({kKeyEnter});
      },
      [&] { keys({function_key(10, 0)}); },
  };
  EXPECT_EQ(testing::run_main_screen(path, 1, steps).steps_run, 4u);
  std::vector<uint8_t> after = read_file(path);
  for (size_t i = 1; i <= 3; ++i) before[i] = after[i];
  expect_only(before, after, 4, 4, 5);
  holder.close_input();
  EXPECT_EQ(holder.read_line(), "released");
  EXPECT_EQ(holder.wait(), 0);
}

// Headers damaged beyond the two values that still read as a table open on the main
// screen, which shows them and is left as usual. (Those that do not read as a table
// give their open error with its reason: startup_test.cpp goes through each.)
TEST_F(HeaderCheckTest, HeadersDamagedBeyondTheTwoValuesStillOpen) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"no fields at all", [](std::vector<uint8_t>& b) { b[32] = 0x0D; }},
      {"a field of length 0", [](std::vector<uint8_t>& b) { b[64 + 16] = 0; }},
      {"every field of length 0", [](std::vector<uint8_t>& b) { b[32 + 16] = b[32 + 17] = b[64 + 16] = 0; }},
      {"garbage field names and types", [](std::vector<uint8_t>& b) {
         for (int i = 0; i < 12; ++i) b[32 + i] = static_cast<uint8_t>(0x01 + i * 21);
       }},
      {"a record count of -1", [](std::vector<uint8_t>& b) { put_u32(b, 4, 0xFFFFFFFF); }},
      {"a record length of 0", [](std::vector<uint8_t>& b) { put_u16(b, 10, 0); }},
      {"a header length into the records", [](std::vector<uint8_t>& b) { put_u16(b, 8, 113); }},
      {"decimals beyond the length", [](std::vector<uint8_t>& b) { b[64 + 17] = 40; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = table_image(3);
    c.damage(bytes);
    std::string path = dir.file("t.dbf");
    write_file(path, bytes);
    // Each wait: a question is answered No; the main screen gets its keys, then F10.
    bool shown = false;
    int screen_waits = 0;
    auto act = [&] {
      if (screen_shows("header is corrupted!")) {
        keys({kKeyRight, kKeyEnter});
        return;
      }
      if (screen_waits++ > 0) {
        keys({function_key(10, 0)});
        return;
      }
      shown = screen_shows("Kovu Pro 1.93");
      for (uint16_t k : {kKeyEnter, kKeyEnd, kKeyHome, kKeyPgDn, kKeyRight, kKeyEnd, kKeyEnter, kKeyDown})
        keys({k});
    };
    std::vector<Step> steps(5, act);
    testing::LoopRun run = testing::run_main_screen(path, 1, steps);
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(run.starved, 0) << c.name;
  }
}

// "/R" through the real program over a directory of tables broken on purpose.
class BatchCheck : public ::testing::Test {
 protected:
  int run(const std::string& arguments, std::string* out, const std::string& where = "") {
    return testing::run_command("cd '" + (where.empty() ? dir.path() : where) + "' && XDG_CONFIG_HOME='" +
                                    dir.path() + "' '" + testing::kovu_binary() + "' /R " + arguments +
                                    " 2>&1 </dev/null",
                                out);
  }
  // What python3-dbfread reads: its number of live records and the first field of each.
  std::string dbfread(const std::string& path) {
    std::string out;
    testing::run_command("/usr/bin/python3 -c \"import dbfread,sys\n"
                         "t=dbfread.DBF(sys.argv[1])\n"
                         "print(len(t), ' '.join(r['NAME'] for r in t))\" '" + path + "' 2>&1",
                         &out);
    return out;
  }
  TempDir dir;
};

TEST_F(BatchCheck, ChecksEveryTableOfTheDirectoryAndCorrectsTheCount) {
  std::string tables = dir.file("tables");
  std::filesystem::create_directory(tables);
  auto put = [&](const std::string& name, int records, uint32_t count, uint16_t length = 16) {
    std::vector<uint8_t> bytes = table_image(records);
    put_u32(bytes, 4, count);
    put_u16(bytes, 10, length);
    write_file(tables + "/" + name, bytes);
    return bytes;
  };
  std::vector<uint8_t> high = put("high.dbf", 3, 7);
  std::vector<uint8_t> low = put("LOW.DBF", 6, 2);
  std::vector<uint8_t> length = put("length.Dbf", 2, 2, 19);
  std::vector<uint8_t> sound = put("sound.dbf", 4, 4);
  write_file(tables + "/junk.dbf", std::string("this is no table at all"));
  write_file(tables + "/empty.dbf", std::string());
  write_file(tables + "/other.txt", table_image(1));
  std::string out;
  EXPECT_EQ(run("tables", &out), 0);
  EXPECT_EQ(out,
            "WARNING! LOW.DBF header is corrupted! \n"
            "Header contains 2 records instead of 6.Correct this problem... \n"
            "LOW.DBF header is OK! Contains 6 records. \n"
            "WARNING! high.dbf header is corrupted! \n"
            "Header contains 7 records instead of 3.Correct this problem... \n"
            "high.dbf header is OK! Contains 3 records. \n"
            "length.Dbf header is OK! Contains 2 records. \n"
            "sound.dbf header is OK! Contains 4 records. \n"
            "Check 4 files.\n");
  expect_only(high, read_file(tables + "/high.dbf"), 4, 4, 3);
  expect_only(low, read_file(tables + "/LOW.DBF"), 4, 4, 6);
  EXPECT_EQ(read_file(tables + "/length.Dbf"), length) << "the record length is not checked in batch";
  EXPECT_EQ(read_file(tables + "/sound.dbf"), sound);
  const std::string junk = "this is no table at all";
  EXPECT_EQ(read_file(tables + "/junk.dbf"), std::vector<uint8_t>(junk.begin(), junk.end()));
  // dbfread reads as many records as the corrected headers say, every one of them.
  EXPECT_EQ(dbfread(tables + "/high.dbf"), "3 name0 name1 name2\n");
  EXPECT_EQ(dbfread(tables + "/LOW.DBF"), "6 name0 name1 name2 name3 name4 name5\n");
  EXPECT_EQ(dbfread(tables + "/sound.dbf"), "4 name0 name1 name2 name3\n");

  // A second run finds nothing more to correct.
  EXPECT_EQ(run("tables/", &out), 0);
  EXPECT_EQ(out,
            "LOW.DBF header is OK! Contains 6 records. \n"
            "high.dbf header is OK! Contains 3 records. \n"
            "length.Dbf header is OK! Contains 2 records. \n"
            "sound.dbf header is OK! Contains 4 records. \n"
            "Check 4 files.\n");
}

TEST_F(BatchCheck, TheArgumentNamesADirectoryATableOrAMask) {
  std::string tables = dir.file("tables");
  std::filesystem::create_directory(tables);
  write_file(tables + "/DATA.dbf", table_image(1));
  write_file(tables + "/data2.dbf", table_image(2));
  write_file(tables + "/x.dbf", table_image(3));
  struct Case {
    std::string argument;
    std::string where;
    std::string out;
  } cases[] = {
      {"", tables, "DATA.dbf header is OK! Contains 1 records. \ndata2.dbf header is OK! Contains 2 records. \n"
                   "x.dbf header is OK! Contains 3 records. \nCheck 3 files.\n"},
      {"tables/DATA.XYZ", dir.path(), "DATA.dbf header is OK! Contains 1 records. \nCheck 1 files.\n"},
      {"tables/data", dir.path(), "DATA.dbf header is OK! Contains 1 records. \nCheck 1 files.\n"},
      {"'" + tables + "/data*.ntx'", "/", "DATA.dbf header is OK! Contains 1 records. \n"
                                          "data2.dbf header is OK! Contains 2 records. \nCheck 2 files.\n"},
      {"'" + tables + "'", "/", "DATA.dbf header is OK! Contains 1 records. \ndata2.dbf header is OK! Contains 2 records. \n"
                               "x.dbf header is OK! Contains 3 records. \nCheck 3 files.\n"},
      {"tables/missing", dir.path(), "No find .dbf file(s)!\n"},
      {"nowhere/x.dbf", dir.path(), "No find .dbf file(s)!\n"},
      {"", dir.path(), "No find .dbf file(s)!\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run(c.argument, &out, c.where), 0) << c.argument;
    EXPECT_EQ(out, c.out) << "/R " << c.argument << " in " << c.where;
  }
}

// A table that cannot be corrected is never reported as OK: read-only, or held by
// another program's append while the wait runs out.
TEST_F(BatchCheck, ATableThatCannotBeCorrectedSaysWhy) {
  std::string path = make(dir, "ro.dbf", 2, 5);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  std::vector<uint8_t> before = read_file(path);
  std::string out;
  EXPECT_EQ(run("", &out), 0);
  EXPECT_EQ(out,
            "WARNING! ro.dbf header is corrupted! \n"
            "Header contains 5 records instead of 2.Correct this problem... \n"
            "ro.dbf header is not corrected: the table is read-only. \n"
            "Check 1 files.\n");
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace kovu

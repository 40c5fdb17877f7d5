// The record commands in the real program under tmux: search and continue, a filter
// switched on and off with Ctrl-T, two records marked with Del and packed away (read
// back by python3-dbfread), and an insert into a large table killed with SIGKILL,
// after which the next open finishes it and no record is lost or doubled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char kWriter[] = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'NAME C(12); CITY C(10); QTY N(5,0)', codepage='cp866')
t.open(dbf.READ_WRITE)
cities = ['Tallinn', 'Kazan', 'Riga', 'Oslo']
for i in range(1, 41):
    t.append(('Person %02d' % i, cities[i % 4], i))
t.close()
)";

const char kReader[] = R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1], encoding='cp866', load=True)
print('deleted', len(t.deleted), 'live', len(t.records))
print(' '.join(str(r['QTY']) for r in t.records))
)";

// A table of NUM N(8) and NAME C(12), written byte by byte: record i holds i.
void write_numbered_table(const std::string& path, int records) {
  const int length = 1 + 8 + 12, header = 32 + 2 * 32 + 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(header), 0);
  bytes[0] = 0x03;
  bytes[1] = 126;
  bytes[2] = 1;
  bytes[3] = 1;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>((records >> (8 * i)) & 0xFF);
  bytes[8] = header & 0xFF;
  bytes[9] = header >> 8;
  bytes[10] = length;
  const char* names[2] = {"NUM", "NAME"};
  const char types[2] = {'N', 'C'};
  const int lengths[2] = {8, 12};
  for (int f = 0; f < 2; ++f) {
    uint8_t* d = bytes.data() + 32 + 32 * f;
    std::memcpy(d, names[f], std::strlen(names[f]));
    d[11] = static_cast<uint8_t>(types[f]);
    d[16] = static_cast<uint8_t>(lengths[f]);
  }
  bytes[header - 1] = 0x0D;
  bytes.reserve(bytes.size() + static_cast<size_t>(records) * length + 1);
  char record[32];
  for (int i = 1; i <= records; ++i) {
    std::snprintf(record, sizeof record, " %8d%-12s", i, "person");
    bytes.insert(bytes.end(), record, record + length);
  }
  bytes.push_back(0x1A);
  write_file(path, bytes);
}

class RecordCommandsTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (run_command("/usr/bin/python3 -c 'import dbf, dbfread'", nullptr) != 0)
      GTEST_SKIP() << "python3-dbf or python3-dbfread missing";
  }
  std::string start_command(const std::string& table) {
    return "cd " + dir.path() + " && XDG_CONFIG_HOME=" + dir.path() + " sh -c 'echo $$ > " +
           dir.file("pid") + "; exec " + kovu_binary() + " " + table + "'; echo EXIT=$? > " +
           dir.file("after") + "; sleep 30";
  }
  TempDir dir;
};

TEST_F(RecordCommandsTerminal, SearchFilterMarksAndPack) {
  write_file(dir.file("writer.py"), std::string(kWriter));
  write_file(dir.file("reader.py"), std::string(kReader));
  std::string table = dir.file("people.dbf");
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("writer.py") + " " + table, nullptr), 0);
  TmuxSession tmux(start_command("people.dbf"), "xterm-256color");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("Person 01")) << tmux.capture();

  // F7: the first Kazan is record 1 (1 % 4 = 1), Shift-F7 the next, record 5.
  tmux.send_keys("F7");
  ASSERT_TRUE(tmux.wait_for_text("Enter data to search for:")) << tmux.capture();
  tmux.send_keys("Space");
  tmux.send_keys("-l kaz");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("1/40")) << tmux.capture();
  tmux.send_keys("S-F7");
  ASSERT_TRUE(tmux.wait_for_text("5/40")) << tmux.capture();

  // Shift-F10: only the Oslo records (3, 7, ...), the F state letter; Ctrl-T ends it.
  tmux.send_keys("S-F10");
  ASSERT_TRUE(tmux.wait_for_text("Enter expression:")) << tmux.capture();
  tmux.send_keys("Space");
  tmux.send_keys("-l \"CITY = 'Oslo'\"");
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text("3/40")) << tmux.capture();
  std::string screen = tmux.capture();
  EXPECT_EQ(screen.find("Person 01"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Person 07"), std::string::npos) << screen;
  std::string title = screen.substr(0, screen.find('\n'));
  ASSERT_GT(title.size(), 15u);
  EXPECT_EQ(title[15], 'F') << "the filter's state letter: " << title;
  tmux.send_keys("C-t");
  ASSERT_TRUE(tmux.wait_for_text("Person 01")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text("1/40")) << tmux.capture();
  title = tmux.capture().substr(0, 20);
  EXPECT_EQ(title[15], ' ') << title;

  // Del on records 2 and 4, F9 with Ok: 38 records remain.
  tmux.send_keys("Down DC Down Down DC");
  ASSERT_TRUE(tmux.wait_for_text("Deleted       4/40")) << tmux.capture();
  tmux.send_keys("F9");
  ASSERT_TRUE(tmux.wait_for_text("PACK")) << tmux.capture();
  tmux.send_keys("Left Enter");
  ASSERT_TRUE(tmux.wait_for_text("/38")) << tmux.capture();
  tmux.send_keys("F10");
  ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();

  std::string after;
  ASSERT_EQ(run_command("/usr/bin/python3 " + dir.file("reader.py") + " " + table, &after), 0);
  std::string expected = "deleted 0 live 38\n1 3";
  for (int i = 5; i <= 40; ++i) expected += " " + std::to_string(i);
  EXPECT_EQ(after, expected + "\n");
}

TEST_F(RecordCommandsTerminal, InsertKilledLosesNoRecord) {
  const int records = 1500000;
  std::string table = dir.file("big.dbf");
  write_numbered_table(table, records);
  {
    TmuxSession tmux(start_command("big.dbf"), "xterm-256color");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("1/1500000")) << tmux.capture();
    ASSERT_TRUE(wait_for_file_text(dir.file("pid"), "\n"));
    // Before record 1, a blank record: every record moves.
    tmux.send_keys("S-F4");
    ASSERT_TRUE(tmux.wait_for_text("Before current record")) << tmux.capture();
    tmux.send_keys("Left Enter");
    ASSERT_TRUE(tmux.wait_for_text("What record insert?")) << tmux.capture();
    tmux.send_keys("Enter");
    tmux.wait_for_text("Inserting in");
    ASSERT_EQ(run_command("kill -KILL " + slurp(dir.file("pid")), nullptr), 0);
    ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=")) << tmux.capture();
    // Whether the kill came while records were moving: the journal is then left.
    std::printf("journal left by the kill: %s\n",
                read_file(table + ".pkj").empty() ? "no" : "yes");
  }
  // The next open finishes (or finds nothing to do for) the insert.
  std::remove(dir.file("after").c_str());
  {
    TmuxSession tmux(start_command("big.dbf"), "xterm-256color");
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("1/150000")) << tmux.capture();
    tmux.send_keys("F10");
    ASSERT_TRUE(wait_for_file_text(dir.file("after"), "EXIT=0")) << tmux.capture();
  }
  std::vector<uint8_t> bytes = read_file(table);
  const size_t header = bytes[8] | (bytes[9] << 8), length = 21;
  uint32_t count = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
  ASSERT_TRUE(count == records || count == records + 1) << count;
  ASSERT_EQ(bytes.size(), header + count * length + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  std::vector<int> seen(records + 1, 0);
  int blanks = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::string num(reinterpret_cast<const char*>(bytes.data()) + header + i * length + 1, 8);
    int n = std::atoi(num.c_str());
    if (num.find_first_not_of(' ') == std::string::npos) ++blanks;
    else if (n >= 1 && n <= records) ++seen[n];
  }
  EXPECT_EQ(blanks, static_cast<int>(count) - records);
  int once = 0;
  for (int n = 1; n <= records; ++n) once += seen[n] == 1;
  EXPECT_EQ(once, records) << "every record stands exactly once";
  if (count == static_cast<uint32_t>(records) + 1) {
    std::string first(reinterpret_cast<const char*>(bytes.data()) + header + 1, 8);
    EXPECT_EQ(first, "        ") << "the blank record is record 1";
  }
}

}  // namespace
}  // namespace kovu::testing

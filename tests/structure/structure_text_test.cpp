// Reading structure descriptions: the lexical rules, the statements that are skipped,
// the output path, and every line the "/S" job prints.
#include "structure/structure_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/table.h"
#include "support/memo_readers.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::TempDir;

// "NAME:T:length:decimals" per field, joined by blanks.
std::string fields_of(const StructureDescription& d) {
  std::string out;
  for (const FieldDesc& f : d.fields) {
    if (!out.empty()) out += ' ';
    out += std::string(f.name) + ":" + f.type + ":" + std::to_string(f.length) + ":" +
           std::to_string(f.decimals);
  }
  return out;
}

StructureDescription parse(const std::string& text) {
  return structure_parse(text.data(), text.size());
}

struct ParseCase {
  const char* what;
  std::string text;
  std::string fields;
  std::string path;
};

TEST(StructureParse, LexicalRulesAndSkippedStatements) {
  const std::string long_word(1016, 'z');  // "A C 5 " + this = 1022 characters
  const ParseCase cases[] = {
      {"every type", "NAME C 10; AMT N 8 2; BORN D; OK L; NOTE M; RATE F 9 3",
       "NAME:C:10:0 AMT:N:8:2 BORN:D:8:0 OK:L:1:0 NOTE:M:10:0 RATE:F:9:3", ""},
      {"blanks and line breaks inside a statement",
       "  \r\n\t NAME\r\n   C \n\n  10 \r\n ;\r\n\r\n  QTY   N\t5 ", "NAME:C:10:0 QTY:N:5:0", ""},
      {"NUL bytes and extra semicolons before statements",
       std::string("\0\0;;; A C 3 ;;\0 B N 4", 21), "A:C:3:0 B:N:4:0", ""},
      {"a statement cut at 1,022 characters, its rest skipped",
       "A C 5 " + long_word + " B C 7; C C 9", "A:C:5:0 C:C:9:0", ""},
      {"row numbers skipped, a first word not a letter or digit ignored",
       "1. NAME C 10; x. OTHER N 5; #1 BAD C 3; _X C 3; 12.5 LAST L",
       "NAME:C:10:0 OTHER:N:5:0 LAST:L:1:0", ""},
      {"widths outside 1..999 (998 for C, as in the field dialog) and unknown types ignored",
       "A C 0; B C 1000; C C 998; K C 999; D N 5 2; E F 20 3; G X 5; H C abc; I C; J N -3",
       "C:C:998:0 D:N:5:2 E:F:20:3", ""},
      {"fixed widths of D, L and M; types in lower case; missing decimals",
       "a d 3; b l; c m 99; d n 8", "A:D:8:0 B:L:1:0 C:M:10:0 D:N:8:0", ""},
      {"names cut to ten characters, cut where the table could not hold them, no twice",
       "ABCDEFGHIJKL C 3; MY-NAME C 2; abc C 1; ABC N 3; 1. -X C 4",
       "ABCDEFGHIJ:C:3:0 MY:C:2:0 ABC:C:1:0", ""},
      {"more than seven words: the rest ignored", "1. A N 8 2 x y z", "A:N:8:2", ""},
      {"the path statement as written, the word Structure falling into the extension",
       "\n  =  /data/NEW.DBF Structure ;\n\n    1. A  C   5    ;", "A:C:5:0", "/data/NEW"},
      {"the last path statement counts", "= /a/one.dbf; A C 1; =  /b/two.txt; B C 2",
       "A:C:1:0 B:C:2:0", "/b/two"},
      {"a path right after the equals sign keeps its first character", "=/abs/p.dbf; A C 1",
       "A:C:1:0", "/abs/p"},
      {"a path without a file name is no path", "= /dir/; A C 1", "A:C:1:0", ""},
      {"a path over several lines", "=\r\n  /x/y/multi\r\n.dbf Structure; A C 1", "A:C:1:0",
       "/x/y/multi"},
  };
  for (const ParseCase& c : cases) {
    StructureDescription d = parse(c.text);
    EXPECT_EQ(fields_of(d), c.fields) << c.what;
    EXPECT_EQ(d.path, c.path) << c.what;
  }
}

TEST(StructureParse, OutputPathBesideTheDescriptionOrFromThePathStatement) {
  StructureDescription none;
  EXPECT_EQ(description_output_path(none, "/x/CLIENTS.TXT"), "/x/CLIENTS.DBF");
  EXPECT_EQ(description_output_path(none, "/x/clients.txt"), "/x/clients.dbf");
  EXPECT_EQ(description_output_path(none, "desc"), "desc.dbf");
  StructureDescription with_path;
  with_path.path = "/data/NEW";
  EXPECT_EQ(description_output_path(with_path, "/x/clients.txt"), "/data/NEW.DBF");
}

// Runs the job with the answer given on its input; returns what it printed.
std::string run_job(const std::string& description, const char* answer, std::string* created) {
  std::FILE* in = answer ? fmemopen(const_cast<char*>(answer), std::strlen(answer), "r")
                         : fmemopen(const_cast<char*>(""), 0, "r");
  ::testing::internal::CaptureStdout();
  *created = create_from_description_file(description, in);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::fclose(in);
  return out;
}

class DescriptionJob : public ::testing::Test {
 protected:
  void TearDown() override { engine_shutdown(); }
  TempDir dir;
};

TEST_F(DescriptionJob, CreatesTheTableBesideTheDescription) {
  testing::write_file(dir.file("clients.txt"), std::string("NAME C 20; AMT N 10 2; D D"));
  std::string created;
  EXPECT_EQ(run_job(dir.file("clients.txt"), nullptr, &created), "Database succesfully created.\n");
  EXPECT_EQ(created, dir.file("clients.dbf"));
  int area = table_open(created);
  ASSERT_GE(area, 0);
  WorkArea* wa = table_area(area);
  ASSERT_EQ(wa->field_count, 3);
  EXPECT_STREQ(wa->fields[1].name, "AMT");
  EXPECT_EQ(wa->fields[1].length, 10);
  EXPECT_EQ(wa->fields[1].decimals, 2);
  EXPECT_EQ(table_record_count(area), 0);
}

TEST_F(DescriptionJob, AsksBeforeReplacingAnExistingTable) {
  testing::write_file(dir.file("t.txt"), std::string("A C 5"));
  testing::write_file(dir.file("t.dbf"), std::string("keep me"));
  const std::string question = "Base already create. Overwrite? (Y/N) ";
  std::string created;
  for (const char* no : {"n\n", "N\n", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(run_job(dir.file("t.txt"), no, &created), question + "Operation canceled!\n");
    EXPECT_EQ(created, "");
    auto kept = testing::read_file(dir.file("t.dbf"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
  }
  EXPECT_EQ(run_job(dir.file("t.txt"), "y\n", &created),
            question + "Database succesfully created.\n");
  EXPECT_EQ(created, dir.file("t.dbf"));
  EXPECT_EQ(testing::read_file(dir.file("t.dbf")).size(), 32u * 2 + 2);
}

TEST_F(DescriptionJob, ReportsEveryFailureOnTheConsole) {
  // Each failure says why on the line after its own text.
  std::string created;
  EXPECT_EQ(run_job(dir.file("missing.txt"), nullptr, &created),
            "Error opening description file.\nNo such file or directory\n");
  EXPECT_EQ(run_job(dir.path(), nullptr, &created),
            "Error opening description file.\nIs a directory\n");

  testing::write_file(dir.file("bad.txt"),
                      "= " + dir.path() + "/no/such/dir/x.dbf Structure; A C 5");
  EXPECT_EQ(run_job(dir.file("bad.txt"), nullptr, &created),
            "Error creating database from structure description file.\n"
            "No such file or directory\n");

  testing::write_file(dir.file("empty.txt"), std::string("#only; X C 0; ;;"));
  EXPECT_EQ(run_job(dir.file("empty.txt"), nullptr, &created),
            "Error creating database from structure description file.\n"
            "no field statement in the description\n");
  EXPECT_FALSE(testing::read_file(dir.file("empty.dbf")).size());

  std::string many;
  for (int i = 1; i <= 256; ++i) many += "F" + std::to_string(i) + " C 1;";
  testing::write_file(dir.file("many.txt"), many);
  EXPECT_EQ(run_job(dir.file("many.txt"), nullptr, &created),
            "Too many fields in structure description file (at most 255).\n");
  many.resize(many.rfind("F256"));
  testing::write_file(dir.file("many.txt"), many);
  EXPECT_EQ(run_job(dir.file("many.txt"), nullptr, &created), "Database succesfully created.\n");
  EXPECT_EQ(created, dir.file("many.dbf"));
  EXPECT_EQ(engine().selected_area, -1) << "the job leaves no table open";
}

// A memo field brings its memo file, which the independent readers open; a memo file
// standing there alone is asked about as the table is; one that cannot be made leaves
// no table and says why.
TEST_F(DescriptionJob, AMemoFieldBringsItsMemoFile) {
  testing::write_file(dir.file("m.txt"), std::string("NAME C 8; NOTES M"));
  std::string created;
  EXPECT_EQ(run_job(dir.file("m.txt"), nullptr, &created), "Database succesfully created.\n");
  EXPECT_EQ(testing::read_file(created)[0], 0x83);
  EXPECT_EQ(testing::memo_readers_view(created), testing::memo_readers_expect(0, ""));

  // The memo file alone, after its table went: asked about, kept on "N".
  std::remove(created.c_str());
  testing::write_file(dir.file("m.dbt"), std::string("someone's memos"));
  const std::string question = "Memo already create. Overwrite? (Y/N) ";
  EXPECT_EQ(run_job(dir.file("m.txt"), "n\n", &created), question + "Operation canceled!\n");
  EXPECT_EQ(testing::read_file(dir.file("m.dbt")).size(), 15u);
  EXPECT_TRUE(testing::read_file(dir.file("m.dbf")).empty());
  EXPECT_EQ(run_job(dir.file("m.txt"), "y\n", &created),
            question + "Database succesfully created.\n");
  EXPECT_EQ(testing::read_file(dir.file("m.dbt")).size(), 512u);

  // A directory where the memo file would go.
  std::remove(dir.file("m.dbf").c_str());
  std::remove(dir.file("m.dbt").c_str());
  ASSERT_EQ(mkdir(dir.file("m.dbt").c_str(), 0755), 0);
  EXPECT_EQ(run_job(dir.file("m.txt"), nullptr, &created),
            "Error creating database from structure description file.\nIs a directory\n");
  EXPECT_TRUE(testing::read_file(dir.file("m.dbf")).empty()) << "no table without its memo file";
}

// A full disk at the table's write or at the memo file's: neither file is left, and the
// message says why.
TEST(DescriptionProgram, AFullDiskLeavesNeitherFile) {
  if (testing::run_command("command -v strace >/dev/null 2>&1", nullptr) != 0)
    GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  testing::write_file(dir.file("m.txt"), std::string("NAME C 8; NOTES M"));
  const char* b = std::getenv("KOVU_BINARY");
  std::string binary = b ? b : std::string(KOVU_BINARY_DIR) + "/src/kovu";
  for (int write = 1; write <= 2; ++write) {
    SCOPED_TRACE(write == 1 ? "the table's write" : "the memo file's write");
    std::string out;
    int status = testing::run_command(
        // The leak checker of a sanitized build cannot work under ptrace.
        "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" + dir.path() +
            "' strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:error=ENOSPC:when=" +
            std::to_string(write) + " '" + binary + "' /S m.txt 2>&1 </dev/null",
        &out);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out,
              "Error creating database from structure description file.\n"
              "No space left on device\n");
    struct stat st;
    EXPECT_NE(stat(dir.file("m.dbf").c_str(), &st), 0);
    EXPECT_NE(stat(dir.file("m.dbt").c_str(), &st), 0);
  }
}

TEST(DescriptionProgram, SwitchCreatesTheTable) {
  TempDir dir;
  testing::write_file(dir.file("orders.txt"), std::string("1. ID N 6; 2. CUSTOMER C 30;"));
  const char* b = std::getenv("KOVU_BINARY");
  std::string binary = b ? b : std::string(KOVU_BINARY_DIR) + "/src/kovu";
  std::string out;
  // No terminal at all (a session of its own): the table is made, and the screen that
  // would show it next cannot be, which the program says before it ends with 1.
  int status = testing::run_command("cd '" + dir.path() + "' && XDG_CONFIG_HOME='" + dir.path() +
                                        "' setsid -w '" + binary +
                                        "' /s orders.txt 2>&1 </dev/null",
                                    &out);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "Database succesfully created.\n"
            "kovu: there is no terminal to show the screen on (standard output is not a "
            "terminal and the program has no controlling terminal).\n");
  EXPECT_EQ(testing::read_file(dir.file("orders.dbf")).size(), 32u * 3 + 2);

  // Run again: the question on standard output, the answer read from standard input.
  status = testing::run_command("cd '" + dir.path() + "' && echo n | XDG_CONFIG_HOME='" +
                                    dir.path() + "' setsid -w '" + binary + "' /S orders.txt 2>&1",
                                &out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Base already create. Overwrite? (Y/N) Operation canceled!\n");
}

}  // namespace
}  // namespace kovu

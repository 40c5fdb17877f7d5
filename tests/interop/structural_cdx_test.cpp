// The structural CDX files another engine wrote (orders.cdx: four tags, one with a FOR
// condition, one unique; notes.cdx), opened with their tables as the main program opens
// them, then kept right through every kind of write: edits, appends, deletion marks,
// pack, zap, insertion, range removal and structure change. Afterwards every tag is
// read by an independent reader, Perl's XBase::Index, and must hold exactly the keys
// the records give (the FOR condition applied, a unique tag holding the first record
// of each key); and a tag rebuilt here from the same records must hold the same
// entries, checked by the test's own reader of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bulk_marks.h"
#include "engine/cdx.h"
#include "engine/expr.h"
#include "engine/index_order.h"
#include "engine/record_filter.h"
#include "base/lock_wait_hook.h"
#include "engine/structural_cdx.h"
#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_order.h"
#include "engine/table_pack.h"
#include "export/table_export.h"
#include "platform/failure_reason.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/cdx_check.h"
#include "support/cdx_tables.h"
#include "support/ntx_tables.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::CdxEntryCopy;

std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class StructuralCdx : public ::testing::Test {
 public:
  void SetUp() override {
    if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
  }
  void TearDown() override { engine_shutdown(); }

  void copy(const std::string& table) {
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
      std::string name = table + ext;
      if (testing::file_exists_for_test(testing::fixture_path(name)))
        testing::copy_file(testing::fixture_path(name), dir.file(name));
    }
    table_path = dir.file(table + ".dbf");
    index_path = dir.file(table + ".cdx");
  }

  // Opens the table and its structural index as the main screen does.
  void open() {
    area = table_open(table_path);
    ASSERT_GE(area, 0);
    std::string message;
    ASSERT_EQ(structural_cdx_open(area, &message), kStructuralOpened) << message;
    file = structural_cdx_file(area);
    ASSERT_GE(file, 0);
  }

  int field_index(const char* name) {
    WorkArea* wa = table_area(area);
    for (int i = 0; i < wa->field_count; ++i)
      if (std::strcmp(wa->fields[i].name, name) == 0) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
  }

  // Sets a field of the current record buffer: numbers right-aligned.
  void set(const char* name, const std::string& value) {
    WorkArea* wa = table_area(area);
    const FieldDesc& f = wa->fields[field_index(name)];
    std::memset(wa->record + f.offset, ' ', f.length);
    size_t n = std::min<size_t>(value.size(), f.length);
    size_t at = f.type == 'N' ? f.length - n : 0;
    std::memcpy(wa->record + f.offset + at, value.data(), n);
  }

  std::string get(const char* name) {
    WorkArea* wa = table_area(area);
    const FieldDesc& f = wa->fields[field_index(name)];
    return std::string(reinterpret_cast<const char*>(wa->record + f.offset), f.length);
  }

  std::vector<std::string> perl_lines(const std::string& path, const std::string& tag, char type) {
    std::string out;
    int rc = testing::run_command(std::string("/usr/bin/perl ") + KOVU_SOURCE_DIR +
                                      "/tests/interop/cdx_dump.pl '" + path + "' " + tag + " " + type,
                                  &out);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Every tag as the records give it, against Perl's reading of the file (or, without
  // `with_perl`, the test's own reader's), and against the same tags rebuilt here into
  // another file.
  void expect_right(const std::string& when, bool with_perl = true) {
    ASSERT_EQ(cdx_flush_all(area), 0) << when;
    table_unlock(area, -1);
    std::vector<CdxTagSpec> specs;
    std::vector<std::string> zero_padded;
    for (int i = 0; i < cdx_tag_count(file); ++i) {
      int tag = cdx_tag(file, i);
      specs.push_back(cdx_tag_spec(tag));
      if (cdx_key_type(tag) == 'N' || cdx_key_type(tag) == 'D') zero_padded.push_back(specs.back().name);
    }
    testing::CdxReport kept = testing::cdx_check_file(index_path, zero_padded);
    ASSERT_TRUE(kept.valid) << when << ": " << kept.problem;
    const int32_t count = table_record_count(area);
    for (int i = 0; i < cdx_tag_count(file); ++i) {
      int tag = cdx_tag(file, i);
      const CdxTagSpec& spec = specs[static_cast<size_t>(i)];
      char type = cdx_key_type(tag);
      std::vector<CdxEntryCopy> want;
      std::set<std::string> seen;
      for (int32_t r = 1; r <= count; ++r) {
        std::string key;
        bool in = false;
        ASSERT_TRUE(testing::cdx_expected_key(area, r, spec.expression, spec.filter, type,
                                              cdx_key_length(tag), &key, &in));
        if (in && (!spec.unique || seen.insert(key).second))
          want.push_back({key, static_cast<uint32_t>(r)});
      }
      std::sort(want.begin(), want.end(), [&](const CdxEntryCopy& a, const CdxEntryCopy& b) {
        int c = a.key.compare(b.key);
        if (spec.descending) c = -c;
        return c != 0 ? c < 0 : a.recno < b.recno;
      });
      std::vector<std::string> ours;
      char line[80];
      for (const CdxEntryCopy& e : want) {
        if (type == 'N' || type == 'D') {
          std::snprintf(line, sizeof line, "%u %.6f", e.recno, testing::cdx_key_number(e.key));
          ours.push_back(line);
        } else {
          std::string k = e.key;
          while (!k.empty() && k.back() == ' ') k.pop_back();
          ours.push_back(std::to_string(e.recno) + " " + hex(k));
        }
      }
      std::vector<std::string> theirs;
      if (with_perl) {
        theirs = perl_lines(index_path, spec.name, type == 'L' ? 'C' : type);
      } else {
        for (const CdxEntryCopy& e : kept.tags[static_cast<size_t>(i)].entries) {
          if (type == 'N' || type == 'D') {
            std::snprintf(line, sizeof line, "%u %.6f", e.recno, testing::cdx_key_number(e.key));
            theirs.push_back(line);
          } else {
            std::string k = e.key;
            while (!k.empty() && k.back() == ' ') k.pop_back();
            theirs.push_back(std::to_string(e.recno) + " " + hex(k));
          }
        }
      }
      ASSERT_EQ(theirs.size(), ours.size()) << when << ", tag " << spec.name;
      for (size_t j = 0; j < ours.size(); ++j)
        ASSERT_EQ(theirs[j], ours[j]) << when << ", tag " << spec.name << " entry " << j;
    }
    // The same tags built here from the records: entry for entry the same.
    const std::string rebuilt_path = dir.file("rebuilt.cdx");
    std::remove(rebuilt_path.c_str());
    table_select(area);
    int rebuilt = cdx_create(rebuilt_path, specs, true);
    ASSERT_GE(rebuilt, 0) << when;
    table_unlock(area, -1);
    ASSERT_EQ(cdx_close(rebuilt), 0);
    testing::CdxReport fresh = testing::cdx_check_file(rebuilt_path, zero_padded);
    ASSERT_TRUE(fresh.valid) << fresh.problem;
    ASSERT_EQ(fresh.tags.size(), kept.tags.size());
    for (size_t i = 0; i < kept.tags.size(); ++i)
      EXPECT_TRUE(fresh.tags[i].entries == kept.tags[i].entries)
          << when << ", tag " << kept.tags[i].name << ": " << kept.tags[i].entries.size()
          << " entries kept, " << fresh.tags[i].entries.size() << " rebuilt";
    std::remove(rebuilt_path.c_str());
  }

  testing::TempDir dir;
  std::string table_path, index_path;
  int area = -1;
  int file = -1;
};

// What a change does to orders.dbf, through the engine's record operations (the ones
// the main screen's commands call).
struct Change {
  const char* name;
  std::function<void(StructuralCdx&)> run;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class StructuralCdxChanges : public StructuralCdx, public ::testing::WithParamInterface<Change> {};

// Rewrites record r with keys that move in every tag: customer, amount, date, paid
// and a code no record has.
void move_keys(StructuralCdx& t, int32_t r, int salt) {
  ASSERT_EQ(table_go(t.area, r), kMoved);
  t.set("CUSTOMER", "moved customer " + std::to_string(salt));
  t.set("AMOUNT", std::to_string(-salt) + ".25");
  t.set("ODATE", salt % 2 ? "19991231" : "20240229");
  t.set("PAID", salt % 3 ? "T" : "F");
  t.set("CODE", "Z" + std::to_string(salt));
  ASSERT_EQ(table_write_record(t.area, r), kRecordWritten) << "record " << r;
}

TEST_P(StructuralCdxChanges, EveryTagRightAfterwards) {
  copy("orders");
  open();
  if (HasFatalFailure()) return;
  GetParam().run(*this);
  if (HasFatalFailure()) return;
  expect_right(GetParam().name);
  // And a new session opens it as right, writable.
  table_close(area);
  open();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(table_read_only(area));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StructuralCdxChanges,
    ::testing::Values(
        Change{"Edits",
               [](StructuralCdx& t) {
                 for (int32_t r : {1, 2, 3, 500, 9999, 20000}) move_keys(t, r, r);
                 // The record a unique tag holds for a code takes another code: the
                 // next record of that code takes its place.
                 ASSERT_EQ(table_go(t.area, 7), kMoved);
                 std::string code = t.get("CODE");
                 int32_t twin = 0;
                 for (int32_t r = 8; r <= table_record_count(t.area) && !twin; ++r) {
                   ASSERT_EQ(table_go(t.area, r), kMoved);
                   if (t.get("CODE") == code) twin = r;
                 }
                 move_keys(t, 7, 70007);
                 if (twin > 0) {
                   // A record sharing a held code may still be written when its key stays.
                   ASSERT_EQ(table_go(t.area, twin), kMoved);
                   t.set("QTY", "42");
                   EXPECT_EQ(table_write_record(t.area, twin), kRecordWritten);
                 }
                 // A code another record holds is refused, and changes nothing.
                 ASSERT_EQ(table_go(t.area, 1), kMoved);
                 t.set("CODE", "Z500");
                 EXPECT_EQ(table_write_record(t.area, 1), kRecordDuplicateKey);
               }},
        Change{"Appends",
               [](StructuralCdx& t) {
                 for (int i = 0; i < 40; ++i) {
                   ASSERT_EQ(table_go(t.area, 5), kMoved);
                   t.set("ID", std::to_string(900000 + i));
                   t.set("CUSTOMER", i % 2 ? "appended" : "Appended Too");
                   t.set("AMOUNT", std::to_string(i * 7) + ".50");
                   t.set("PAID", i % 2 ? "T" : "F");
                   t.set("CODE", "A" + std::to_string(i));
                   ASSERT_EQ(table_write_record(t.area, 0), kRecordWritten) << i;
                 }
                 ASSERT_EQ(table_go(t.area, 5), kMoved);
                 t.set("CODE", "A1");
                 EXPECT_EQ(table_write_record(t.area, 0), kRecordDuplicateKey);
                 EXPECT_EQ(table_record_count(t.area), 20040);
               }},
        Change{"DeletionMarks",
               [](StructuralCdx& t) {
                 std::vector<int32_t> some = {1, 2, 23, 46, 100, 19999};
                 EXPECT_GE(table_mark_records(t.area, kInvertAll, &some, nullptr), 0);
                 ASSERT_EQ(table_go(t.area, 300), kMoved);
                 table_area(t.area)->record[0] = '*';
                 EXPECT_EQ(table_write_record(t.area, 300), kRecordWritten);
               }},
        Change{"Pack",
               [](StructuralCdx& t) {
                 move_keys(t, 10, 10);
                 ASSERT_EQ(table_pack(t.area, nullptr), 0);
                 EXPECT_LT(table_record_count(t.area), 20000);
               }},
        Change{"Zap",
               [](StructuralCdx& t) {
                 ASSERT_EQ(table_truncate(t.area, 0), 0);
                 EXPECT_EQ(table_record_count(t.area), 0);
               }},
        Change{"Insert",
               [](StructuralCdx& t) {
                 ASSERT_EQ(table_go(t.area, 3), kMoved);
                 t.set("CUSTOMER", "inserted");
                 t.set("CODE", "INS");
                 std::vector<unsigned char> bytes(table_area(t.area)->record,
                                                  table_area(t.area)->record + table_area(t.area)->record_length);
                 ASSERT_EQ(table_insert_record(t.area, 10, bytes.data(), nullptr), 0);
                 EXPECT_EQ(table_record_count(t.area), 20001);
               }},
        Change{"RangeRemoval",
               [](StructuralCdx& t) {
                 ASSERT_EQ(table_remove_range(t.area, 100, 2600, nullptr), 0);
                 EXPECT_EQ(table_record_count(t.area), 20000 - 2501);
               }}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// A structure change rewrites every record: the index is made anew for the new fields
// (CUSTOMER wider, so its tag's keys are longer; CODE dropped, so its tag goes).
TEST_F(StructuralCdx, StructureChangeMakesTheIndexAnew) {
  copy("orders");
  open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(field_table_fill(area), 7);
  struct Row { const char* name; char type; int length, decimals, source; };
  const Row rows[] = {{"ID", 'N', 7, 0, 0},     {"CUSTOMER", 'C', 30, 0, 1}, {"ODATE", 'D', 8, 0, 2},
                      {"AMOUNT", 'N', 12, 2, 3}, {"QTY", 'N', 5, 0, 4},      {"PAID", 'L', 1, 0, 5}};
  const int n = sizeof rows / sizeof rows[0];
  WorkArea* wa = table_area(area);
  field_table_reset();
  for (int i = 0; i < n; ++i) {
    field_table_set(i + 1, rows[i].name, rows[i].type, rows[i].length, rows[i].decimals);
    field_origin[i + 1] = FieldOrigin{field_changes(field_table[i + 1], wa->fields[rows[i].source]),
                                      static_cast<int16_t>(rows[i].source)};
  }
  std::vector<CdxTagSpec> tags = structural_cdx_before_restructure(area);
  ASSERT_EQ(tags.size(), 4u);
  ASSERT_EQ(rebuild_table(area, n, RebuildObserver{}), kRebuilt);
  area = table_open(table_path);
  ASSERT_GE(area, 0);
  EXPECT_EQ(testing::read_file(table_path)[28], 1) << "the table still marks its index";
  std::string message;
  ASSERT_EQ(structural_cdx_after_restructure(area, tags, &message), kStructuralOpened);
  EXPECT_NE(message.find("CODE"), std::string::npos) << message;
  file = structural_cdx_file(area);
  ASSERT_GE(file, 0);
  ASSERT_EQ(cdx_tag_count(file), 3);
  EXPECT_EQ(cdx_key_length(cdx_tag_by_name(file, "CUST")), 30);
  ASSERT_EQ(table_go(area, 4), kMoved);
  set("CUSTOMER", "a customer with a longer name");
  ASSERT_EQ(table_write_record(area, 4), kRecordWritten);
  expect_right("after the structure change");
}

// A write that moves keys in every tag, killed (or failed with EIO, or with a full
// disk) at each change it makes to a file, by a separate process: afterwards every
// other record is as it was, the written one is its old or its new self, and once the
// table is opened again (the index rebuilt when the write was cut short between the
// record and its keys) every tag is right.
TEST_F(StructuralCdx, WriteCutShortAtEveryChangeLeavesNothingWrong) {
  copy("orders");
  const std::string helper = std::string(KOVU_BINARY_DIR) + "/test-helpers/structural_cdx_writer";
  const std::string original_table = table_path, original_index = index_path;
  const std::vector<uint8_t> before = testing::read_file(original_table);
  const int32_t recno = 5000;
  std::string out;
  ASSERT_EQ(testing::run_command(helper + " none 0 " + dir.file("orders.dbf") + " 5000 77 2>&1", &out), 0) << out;
  long long changes = 0;
  int result = -9;
  ASSERT_EQ(std::sscanf(out.c_str(), "result %d changes %lld", &result, &changes), 2) << out;
  ASSERT_EQ(result, kRecordWritten);
  ASSERT_GT(changes, 2);
  // The clean run changed the table: start every run from the fixture again.
  for (const char* fault : {"kill", "eio", "full"}) {
    for (long long n = 1; n <= changes; ++n) {
      SCOPED_TRACE(std::string(fault) + " at change " + std::to_string(n));
      engine_shutdown();
      testing::copy_file(testing::fixture_path("orders.dbf"), original_table);
      testing::copy_file(testing::fixture_path("orders.cdx"), original_index);
      std::remove(cdx_marker_path(original_index).c_str());
      out.clear();
      int status = testing::run_command("ASAN_OPTIONS=detect_leaks=0 " + helper + " " + fault + " " +
                                            std::to_string(n) + " " + original_table + " 5000 77 2>&1",
                                        &out);
      if (std::string(fault) == "kill") EXPECT_NE(status, 0) << out;
      else EXPECT_EQ(status, 0) << out;
      area = table_open(original_table);
      ASSERT_GE(area, 0);
      std::string message;
      StructuralOpen opened = structural_cdx_open(area, &message);
      if (std::string(fault) == "kill") EXPECT_EQ(opened, kStructuralRebuilt) << message;
      else EXPECT_TRUE(opened == kStructuralRebuilt || opened == kStructuralOpened) << message;
      ASSERT_FALSE(table_read_only(area)) << message;
      file = structural_cdx_file(area);
      ASSERT_GE(file, 0);
      // Every record but the one written as it was; that one old or new.
      const std::vector<uint8_t> after = testing::read_file(original_table);
      ASSERT_EQ(after.size(), before.size());
      WorkArea* wa = table_area(area);
      const size_t start = wa->header_length + static_cast<size_t>(recno - 1) * wa->record_length;
      EXPECT_TRUE(std::equal(before.begin() + 32, before.begin() + static_cast<long>(start),
                             after.begin() + 32));
      EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(start + wa->record_length), before.end(),
                             after.begin() + static_cast<long>(start + wa->record_length)));
      ASSERT_EQ(table_go(area, recno), kMoved);
      const std::string customer = get("CUSTOMER");
      const bool old_self = std::equal(before.begin() + static_cast<long>(start),
                                       before.begin() + static_cast<long>(start + wa->record_length),
                                       after.begin() + static_cast<long>(start));
      EXPECT_TRUE(old_self || customer.rfind("moved customer 77", 0) == 0) << customer;
      // Perl reads the files the kills left; the failed writes' files the test's reader.
      expect_right(std::string(fault) + " at change " + std::to_string(n), std::string(fault) == "kill");
      if (HasFatalFailure()) return;
    }
  }
}

// A pack killed part-way (records moving, or the index being rebuilt): the next open
// finishes or undoes the records' work from its journal and rebuilds the index, whose
// tags are right afterwards.
TEST_F(StructuralCdx, PackKilledPartWayLeavesTheIndexToBeRebuilt) {
  copy("orders");
  const std::string helper = std::string(KOVU_BINARY_DIR) + "/test-helpers/structural_cdx_writer";
  std::string out;
  ASSERT_EQ(testing::run_command(helper + " none 0 " + table_path + " pack 2>&1", &out), 0) << out;
  long long changes = 0;
  int result = -9;
  ASSERT_EQ(std::sscanf(out.c_str(), "result %d changes %lld", &result, &changes), 2) << out;
  ASSERT_EQ(result, 0);
  ASSERT_GT(changes, 4);
  for (long long n : {1LL, 2LL, changes / 3, changes / 2, changes - 2, changes - 1}) {
    SCOPED_TRACE("kill at change " + std::to_string(n) + " of " + std::to_string(changes));
    engine_shutdown();
    testing::copy_file(testing::fixture_path("orders.dbf"), table_path);
    testing::copy_file(testing::fixture_path("orders.cdx"), index_path);
    std::remove(cdx_marker_path(index_path).c_str());
    out.clear();
    int status = testing::run_command("ASAN_OPTIONS=detect_leaks=0 " + helper + " kill " +
                                          std::to_string(n) + " " + table_path + " pack 2>&1",
                                      &out);
    EXPECT_NE(status, 0) << out;
    area = table_open(table_path);
    ASSERT_GE(area, 0);
    std::string message;
    EXPECT_EQ(structural_cdx_open(area, &message), kStructuralRebuilt) << message;
    ASSERT_FALSE(table_read_only(area)) << message;
    file = structural_cdx_file(area);
    ASSERT_GE(file, 0);
    const int32_t count = table_record_count(area);
    EXPECT_TRUE(count == 20000 || count == 20000 - 869) << count;
    expect_right("pack killed at change " + std::to_string(n), n == changes / 2);
    if (HasFatalFailure()) return;
  }
}

// Another engine reading or changing the index holds its index lock (FoxPro's byte, or
// the Clipper-scheme byte): a write here waits for it, and given up it changes
// nothing; while this program holds the index, the other engine is refused both.
TEST_F(StructuralCdx, OtherEnginesIndexLocksHoldTheWriteBack) {
  copy("orders");
  open();
  if (HasFatalFailure()) return;
  const std::string holder_path = std::string(KOVU_BINARY_DIR) + "/test-helpers/other_engine_holder";
  for (const char* lock : {"foxpro-index", "clipper-index"}) {
    SCOPED_TRACE(lock);
    const std::vector<uint8_t> table_before = testing::read_file(table_path);
    const std::vector<uint8_t> index_before = testing::read_file(index_path);
    {
      testing::Child holder({holder_path, index_path, lock});
      ASSERT_EQ(holder.read_line(), "locked");
      lock_wait_install([](const char*, int64_t) { return false; });
      ASSERT_EQ(table_go(area, 11), kMoved);
      set("CUSTOMER", "held back");
      EXPECT_EQ(table_write_record(area, 11), kRecordNotWritten);
      lock_wait_install(nullptr);
      EXPECT_EQ(testing::read_file(table_path), table_before);
      EXPECT_EQ(testing::read_file(index_path), index_before);
      holder.close_input();
      EXPECT_EQ(holder.read_line(), "released");
      EXPECT_EQ(holder.wait(), 0);
    }
    ASSERT_EQ(table_go(area, 11), kMoved);
    set("CUSTOMER", std::string("written after ") + lock);
    EXPECT_EQ(table_write_record(area, 11), kRecordWritten);
    // Held here: refused to the other engine.
    ASSERT_EQ(cdx_lock(file, true), kLockGranted);
    testing::Child refused({holder_path, index_path, lock});
    EXPECT_EQ(refused.read_line(), "refused");
    EXPECT_EQ(refused.wait(), 1);
    ASSERT_EQ(cdx_flush(file), 0);
  }
  expect_right("after the locks");
}

// A tag in charge of the order: top, bottom and skip follow it, and a filter built in
// that order lists the passing records in the tag's order, as Perl reads the tag.
TEST_F(StructuralCdx, TagOrdersMovesAndTheFilter) {
  copy("orders");
  open();
  if (HasFatalFailure()) return;
  std::vector<int32_t> cust;
  for (const std::string& line : perl_lines(index_path, "CUST", 'C')) cust.push_back(std::stoi(line));
  ASSERT_EQ(cust.size(), 20000u);
  table_select(area);
  order_select(order_of_cdx_tag(cdx_tag_by_name(file, "CUST")));
  ASSERT_TRUE(order_is_cdx(table_area(area)->order));
  ASSERT_EQ(table_top(area), kMoved);
  EXPECT_EQ(table_recno(area), cust.front());
  ASSERT_EQ(table_skip(area, 1), kMoved);
  EXPECT_EQ(table_recno(area), cust[1]);
  ASSERT_EQ(table_skip(area, 999), kMoved);
  EXPECT_EQ(table_recno(area), cust[1000]);
  ASSERT_EQ(table_skip(area, -500), kMoved);
  EXPECT_EQ(table_recno(area), cust[500]);
  ASSERT_EQ(table_bottom(area), kMoved);
  EXPECT_EQ(table_recno(area), cust.back());
  EXPECT_EQ(table_skip(area, 1), kPastEnd);
  // From a record reached by number, a skip starts at its entry.
  ASSERT_EQ(table_go(area, cust[7000]), kMoved);
  ASSERT_EQ(table_skip(area, 1), kMoved);
  EXPECT_EQ(table_recno(area), cust[7001]);
  // The filter in the tag's order.
  unsigned char* form = nullptr;
  ASSERT_GE(expr_compile("PAID .AND. QTY > 100", &form), 0);
  std::vector<int32_t> listed;
  ASSERT_EQ(filter_build(area, form, &listed, nullptr), kFilterBuilt);
  expr_free(form);
  std::vector<int32_t> want;
  for (int32_t r : cust) {
    ASSERT_EQ(table_go(area, r), kMoved);
    if (get("PAID") == "T" && std::stoi(get("QTY")) > 100) want.push_back(r);
  }
  EXPECT_EQ(listed, want);
  order_select(-1);
}

// A tag whose condition names the delete flag (FoxPro's common FOR !DELETED()): marking
// records, one by one or all at once, takes them out of it and puts them back.
TEST_F(StructuralCdx, MarksMoveRecordsOutOfATagOnTheDeleteFlag) {
  table_path = dir.file("marks.dbf");
  index_path = dir.file("marks.cdx");
  area = testing::make_table(table_path, {testing::field_spec("NAME", 'C', 12)});
  ASSERT_GE(area, 0);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(testing::put_record(area, {"name " + std::to_string(i * 7919 % 500)}), 0);
  table_select(area);
  ASSERT_GE(cdx_create(index_path, {{"LIVE", "NAME", "!DELETED()", false, false},
                                    {"ALL", "UPPER(NAME)", "", false, true}},
                       true),
            0);
  table_unlock(area, -1);
  ASSERT_EQ(table_set_header_flags(area, kTableHasStructuralIndex), 0);
  table_close(area);
  open();
  if (HasFatalFailure()) return;
  std::vector<int32_t> some = {1, 2, 3, 250, 499, 500};
  EXPECT_GE(table_mark_records(area, kMarkAll, &some, nullptr), 0);
  expect_right("some marked");
  if (HasFatalFailure()) return;
  EXPECT_GE(table_mark_records(area, kInvertAll, nullptr, nullptr), 0);
  expect_right("every mark turned over");
  if (HasFatalFailure()) return;
  EXPECT_GE(table_mark_records(area, kUnmarkAll, nullptr, nullptr), 0);
  expect_right("every mark taken off");
}

// Saving records to a table (Shift-F2 to an existing table) whose header names its
// structural CDX: the index is opened with it and every new record's keys go into
// every tag; duplicate codes are kept out as any append keeps them out.
TEST_F(StructuralCdx, SavedRecordsTakeTheirKeys) {
  copy("orders");
  const std::string source_path = dir.file("source.dbf");
  testing::copy_file(testing::fixture_path("orders.dbf"), source_path);
  int source = table_open(source_path);
  ASSERT_GE(source, 0);
  // Codes no record of the target has, so that the unique tag takes every record.
  for (int32_t r = 1; r <= 60; ++r) {
    ASSERT_EQ(table_go(source, r), kMoved);
    WorkArea* wa = table_area(source);
    const FieldDesc& code = wa->fields[6];
    std::string value = "S" + std::to_string(r);
    std::memset(wa->record + code.offset, ' ', code.length);
    std::memcpy(wa->record + code.offset, value.data(), value.size());
    ASSERT_EQ(table_write_record(source, r), kRecordWritten);
  }
  RecordChoice choice;
  choice.start = 1;
  choice.end = 60;
  TableExport target;
  target.path = table_path;
  target.mode = kTargetModify;
  for (int i = 0; i < table_area(source)->field_count; ++i) target.fields.push_back(i);
  TableExportOutcome outcome;
  failure_clear();
  ASSERT_EQ(export_table(source, choice, target, nullptr, &outcome), kExportDone) << failure_reason();
  EXPECT_EQ(outcome.written, 60);
  table_close(source);
  open();
  if (HasFatalFailure()) return;
  EXPECT_EQ(table_record_count(area), 20060);
  expect_right("after records saved into it");
}

// notes.cdx (one tag over a table with a memo file) through edits and appends.
TEST_F(StructuralCdx, NotesKeptRight) {
  copy("notes");
  open();
  if (HasFatalFailure()) return;
  ASSERT_EQ(cdx_tag_count(file), 1);
  CdxTagSpec spec = cdx_tag_spec(cdx_tag(file, 0));
  const char* field = nullptr;
  WorkArea* wa = table_area(area);
  // The field the tag's key is made of.
  for (int i = 0; i < wa->field_count && !field; ++i)
    if (wa->fields[i].type == 'C' && spec.expression.find(wa->fields[i].name) != std::string::npos)
      field = wa->fields[i].name;
  ASSERT_NE(field, nullptr);
  for (int32_t r : {1, 2, 5}) {
    ASSERT_EQ(table_go(area, r), kMoved);
    set(field, "zz edited " + std::to_string(r));
    ASSERT_EQ(table_write_record(area, r), kRecordWritten);
  }
  ASSERT_EQ(table_go(area, 3), kMoved);
  set(field, "aa appended");
  ASSERT_EQ(table_write_record(area, 0), kRecordWritten);
  expect_right("notes after edits");
}

}  // namespace
}  // namespace kovu

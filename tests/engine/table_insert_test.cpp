// Inserting a record: where it lands for every kind of position, in small and large
// steps; the file afterwards (count, end mark, length); stopping; read-only tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/table.h"
#include "engine/table_insert.h"
#include "engine/table_pack.h"
#include "support/identity_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

using testing::identity_record;
using testing::kIdentityRecordLength;

const std::string kNew = "*" + std::string(kIdentityRecordLength - 1, 'N');

class TableInsertTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_set_removal_block_bytes(0);
    engine_shutdown();
  }
  std::vector<std::string> originals(int count) {
    std::vector<std::string> out;
    for (int id = 1; id <= count; ++id) out.push_back(identity_record(id, id % 5 == 0));
    return out;
  }
  std::string path() { return dir.file("i.dbf"); }
  void check_file(const std::vector<std::string>& expected) {
    testing::TableImage image = testing::read_table_image(path());
    EXPECT_EQ(image.records, expected);
    EXPECT_EQ(image.stored_count, static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(image.ends_with_mark);
    EXPECT_EQ(image.file_length,
              image.header_length + static_cast<int64_t>(expected.size()) * kIdentityRecordLength + 1);
  }
  testing::TempDir dir;
};

TEST_F(TableInsertTest, TheRecordLandsWhereAsked) {
  const int count = 23;
  struct Case {
    int32_t n;
    size_t lands_at;  // 0-based position in the result
  } cases[] = {{1, 0}, {2, 1}, {12, 11}, {23, 22}, {24, 23}, {0, 0}, {-7, 0}, {500, 23}};
  for (int64_t block_records : {1, 4, 1000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("n " + std::to_string(c.n) + ", steps of " + std::to_string(block_records));
      engine_set_removal_block_bytes(block_records * kIdentityRecordLength);
      testing::make_identity_table(path(), count, [](int i) { return i % 5 == 0; });
      int area = table_open(path());
      ASSERT_GE(area, 0);
      EXPECT_EQ(table_insert_record(area, c.n, reinterpret_cast<const unsigned char*>(kNew.data()),
                                    nullptr),
                kInserted);
      EXPECT_EQ(table_recno(area), 0);
      EXPECT_EQ(table_record_count(area), count + 1);
      table_close(area);
      std::vector<std::string> expected = originals(count);
      expected.insert(expected.begin() + static_cast<long>(c.lands_at), kNew);
      check_file(expected);
    }
  }
}

TEST_F(TableInsertTest, IntoAnEmptyTable) {
  testing::make_identity_table(path(), 0, [](int) { return false; });
  int area = table_open(path());
  EXPECT_EQ(table_insert_record(area, 1, reinterpret_cast<const unsigned char*>(kNew.data()), nullptr),
            kInserted);
  table_close(area);
  check_file({kNew});
}

TEST_F(TableInsertTest, StoppingFinishesTheInsertAndSaysSo) {
  engine_set_removal_block_bytes(3 * kIdentityRecordLength);
  testing::make_identity_table(path(), 40, [](int i) { return i % 5 == 0; });
  int area = table_open(path());
  int asked = 0;
  Progress progress;
  progress.context = &asked;
  progress.stop_requested = [](void* c) {
    ++*static_cast<int*>(c);
    return true;
  };
  EXPECT_EQ(table_insert_record(area, 2, reinterpret_cast<const unsigned char*>(kNew.data()),
                                &progress),
            kInsertStoppedButDone);
  EXPECT_EQ(asked, 1) << "asked once, then finished without asking again";
  table_close(area);
  std::vector<std::string> expected = originals(40);
  expected.insert(expected.begin() + 1, kNew);
  check_file(expected);
}

TEST_F(TableInsertTest, AReadOnlyTableIsLeftAlone) {
  testing::make_identity_table(path(), 5, [](int) { return false; });
  ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
  int area = table_open(path());
  EXPECT_EQ(table_insert_record(area, 1, reinterpret_cast<const unsigned char*>(kNew.data()), nullptr),
            kInsertFailed);
  table_close(area);
  testing::TableImage image = testing::read_table_image(path());
  EXPECT_EQ(image.records.size(), 5u);
}

}  // namespace
}  // namespace kovu

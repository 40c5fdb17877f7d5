// Helpers for tests of the table layer: field specs, raw DBF images built byte by
// byte (so that broken headers can be made), the descriptors a process holds open,
// and the child processes that hold locks or append from outside.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/table.h"
#include "support/temp_dir.h"

namespace kovu::testing {

FieldSpec field_spec(const char* name, char type, int length, int decimals = 0);

// Number of entries in /proc/self/fd.
int open_descriptor_count();

// A DBF file image: header, descriptors, 0x0D, the records as given, 0x1A.
std::vector<uint8_t> dbf_image(const std::vector<FieldSpec>& fields,
                               const std::vector<std::string>& records);

uint16_t get_u16(const std::vector<uint8_t>& bytes, size_t at);
uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at);
void put_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

// The current record of an area as text (delete flag and fields).
std::string record_text(int area);
// Puts text into the record buffer of an area, padded with blanks to its length.
void set_record(int area, const std::string& text);

// True when a lock on the region, held by any other open file description (this
// process's engine included), would conflict with a write lock of `path`'s new one.
bool region_locked(const std::string& path, int64_t offset, int64_t length);

// A test on real table files in a temporary directory with a fixed date. Every test
// ends with the engine shut down and no descriptor left open that it did not find.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_.file(name); }
  // Creates a table of the given fields and records (raw record text) and closes it.
  std::string make_table(const std::string& name, const std::vector<FieldSpec>& fields,
                         const std::vector<std::string>& records);
  int descriptors_at_start() const { return descriptors_; }

 private:
  TempDir dir_;
  int descriptors_ = 0;
};

// Where the test helper programs live.
std::string helper_path(const std::string& name);

// A program started with a pipe to its standard input and one from its standard
// output; closing its input is how a test tells it to finish.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Reads one line of its output (without the newline); "" at end of output.
  std::string read_line();
  void close_input();
  // Waits for it to end; its exit status, or -1 when it did not exit normally.
  int wait();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
};

// Another program that holds record `recno` of `path` locked (table_lock_holder) and,
// while this process waits for that lock, writes `text` over the record's bytes from
// `offset` on, then lets the lock go. Installed as the lock-wait function while it lives;
// `changed()` tells whether the wait came and the change was made.
class ChangeWhileWaiting {
 public:
  ChangeWhileWaiting(const std::string& path, int32_t recno, int64_t file_offset,
                     const std::string& text);
  ~ChangeWhileWaiting();
  ChangeWhileWaiting(const ChangeWhileWaiting&) = delete;
  ChangeWhileWaiting& operator=(const ChangeWhileWaiting&) = delete;
  bool changed() const { return changed_; }

 private:
  static bool on_wait(const char* what, int64_t waited_ms);
  std::string path_;
  int64_t offset_;
  std::string text_;
  Child holder_;
  bool changed_ = false;
};

}  // namespace kovu::testing

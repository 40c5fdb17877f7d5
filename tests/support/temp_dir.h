// A temporary directory for one test, removed with everything in it afterwards, and
// small helpers for reading and writing whole files in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovu::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void write_file(const std::string& path, const std::string& text);
// Copies a file; the copy is writable whatever the source's mode.
void copy_file(const std::string& from, const std::string& to);
// A file of the shared fixtures folder.
std::string fixture_path(const std::string& name);
bool fixtures_present();
// Runs a shell command, returning its exit status and collecting its standard output.
int run_command(const std::string& command, std::string* output);

}  // namespace kovu::testing

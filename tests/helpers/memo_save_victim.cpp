// Saves one memo text, for the crash tests that kill it part-way.
//
//   memo_save_victim <table> <field index> <record> <file holding the new text>
//
// Writes one byte "R" to standard output just before the save, then exits 0 when the
// memo was saved, 1 when the save failed, 2 on bad arguments or when the table did not
// open. With KOVU_KILL_AT_WRITE=n in the environment the process kills itself at the
// n-th write-like file call of the save.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/memo_save.h"
#include "engine/table.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"

int main(int argc, char** argv) {
  using namespace kovu;
  if (argc < 5) return 2;
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) return 2;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int area = table_open(argv[1]);
  if (area < 0) return 2;
  ssize_t ignored = write(1, "R", 1);
  (void)ignored;
  if (const char* at = std::getenv("KOVU_KILL_AT_WRITE")) {
    FileFault fault;
    fault.first = std::atoll(at);
    fault.kill = true;
    fault.torn = at[0] && at[std::strlen(at) - 1] == 't';
    file_fault_set(fault);
  }
  int rc = memo_save(area, std::atoi(argv[2]), std::atoi(argv[3]), text.data(), text.size());
  file_fault_set(FileFault{});
  engine_shutdown();
  return rc == kMemoSaved ? 0 : 1;
}

// Rebuilds the table named by argument 1 with a fixed change of structure (a field
// widened, decimals dropped, the last field removed, a new field added) and kills
// itself with SIGKILL at the event numbered by argument 2: events are each block of
// records copied, then each step of the swap. -1 never kills. Exit code 0 after a completed
// rebuild; argument 3, when given, names a file that receives the number of events.
// With KOVU_KILL_AT_WRITE=n in the environment it is killed at the n-th write-like file
// call of the rebuild instead. KOVU_REBUILD_BLOCK_RECORDS=n copies n records per block
// instead of the default.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "engine/table.h"
#include "platform/file_faults.h"
#include "platform/file_io.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"

namespace {

long events = 0, kill_at = -1;

void event() {
  if (++events == kill_at) std::raise(SIGKILL);
}
int on_block(void*, int32_t, int32_t) {
  event();
  return 0;
}
void on_step(void*, const char*) { event(); }

}  // namespace

int main(int argc, char** argv) {
  using namespace kovu;
  if (argc < 3) return 2;
  kill_at = std::atol(argv[2]);
  int area = table_open(argv[1]);
  if (area < 0) return 3;
  int n = field_table_fill(area);
  if (n < 3) return 4;
  field_table[2].length = static_cast<uint16_t>(field_table[2].length + 6);
  field_origin[2].changes = kLengthChanged;
  field_table[n - 1].decimals = 0;
  field_origin[n - 1].changes = kDecimalsChanged;
  field_table_set(n, "FRESH", 'C', 3, 0);
  field_origin[n] = {kNewField, 0};
  RebuildObserver observer;
  observer.records_copied = on_block;
  observer.step = on_step;
  if (const char* block = std::getenv("KOVU_REBUILD_BLOCK_RECORDS"))
    rebuild_set_records_per_block(std::atoi(block));
  if (const char* at = std::getenv("KOVU_KILL_AT_WRITE")) {
    FileFault fault;
    fault.first = std::atoll(at);
    fault.kill = true;
    file_fault_set(fault);
  }
  int result = rebuild_table(area, n, observer);
  if (argc >= 4) {
    if (std::FILE* f = std::fopen(argv[3], "w")) {
      std::fprintf(f, "%ld\n", events);
      std::fclose(f);
    }
  }
  engine_shutdown();
  return result == kRebuilt ? 0 : 1;
}

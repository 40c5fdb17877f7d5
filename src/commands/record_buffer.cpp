// The one-record buffer: Put (Shift-F5, I, i) copies the current record, deletion
// flag included; Place (Shift-F6, K, k) inserts it before or after the current record
// or writes it over it. The buffer keeps its contents for the whole run. The current
// record is the one the screen shows, taken by its number.
//
// The buffer holds a record of the table it was taken from; placed into a table with
// another record length it is cut or padded with blanks to fit.
#include <cstring>
#include <new>

#include "commands/record_buffer.h"
#include "base/owned_buffer.h"
#include "commands/record_insert.h"
#include "commands/write_report.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"
#include "platform/failure_reason.h"
#include "session/session.h"
#include "session/visible_positions.h"

namespace kovu {

namespace {

OwnedArray<unsigned char> buffer_bytes;
int buffer_length = 0;

}  // namespace

bool buffer_full() { return buffer_bytes != nullptr; }

void buffer_clear() {
  buffer_bytes.reset();
  buffer_length = 0;
}

void run_buffer_put(CommandCall& call) {
  int area = current_area;
  if (call.recno < 1 || table_go(area, call.recno) != kMoved) return;
  WorkArea* wa = table_area(area);
  OwnedArray<unsigned char> bytes = owned_array<unsigned char>(wa->record_length);
  if (!bytes) {
    message_box(10, 15, 15, 60, colour(kColourError), "!Out of memory!",
                "Don't put current record to buffer");
    return;
  }
  std::memcpy(bytes.get(), wa->record, wa->record_length);
  buffer_bytes = std::move(bytes);
  buffer_length = wa->record_length;
  message_box(10, 15, 15, 60, colour(kColourInformation), "", "Put current record to buffer");
  call.done = true;
}

void run_buffer_place(CommandCall& call) {
  int area = current_area;
  if (!buffer_bytes) {
    message_box(10, 15, 15, 60, colour(kColourInformation), "", "Buffer is empty");
    return;
  }
  int answer = ask_three_way(11, 10, colour(kColourInformation), "",
                             "Where to place record from buffer",
                             "corresponding to current record?", 3, 1);
  if (answer == 0) return;
  const int32_t current = call.recno;
  if (current < 1 || table_go(area, current) != kMoved) return;
  WorkArea* wa = table_area(area);
  OwnedArray<unsigned char> record = owned_array<unsigned char>(wa->record_length);
  if (!record) return;
  std::memset(record.get(), ' ', wa->record_length);
  std::memcpy(record.get(), buffer_bytes.get(),
              buffer_length < wa->record_length ? buffer_length : wa->record_length);
  if (answer == 2) {
    std::memcpy(wa->record, record.get(), wa->record_length);
    int rc = table_write_record(area, current);
    if (rc < 0) show_failure("Record not written");
    else if (rc == kRecordWrittenIndexStale) show_index_set_aside(area, "Record written");
  } else {
    record_insert(answer == 1 ? current : current + 1, record.get());
  }
  call.done = true;
}

}  // namespace kovu

// Opening, creating and closing table files; the list of open areas.
//
// An open area owns its descriptor, its name, its field array and its record buffers;
// every failure path of open releases all of them, and the append-lock region too.
// One file is open in at most one area: a second open of the same file, under any
// spelling of its name, returns the existing area (one process must not hold two
// descriptions of a file, or its own locks would shut itself out).
//
// An open area holds the shared form of the share mode from the moment its file is
// opened; a file another program holds in the exclusive form is not opened at all.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/owned_buffer.h"
#include "base/slot_buffers.h"
#include "base/text_routines.h"
#include "engine/lock_wait.h"
#include "engine/table.h"

#include "engine/cdx.h"
#include "engine/table_pack.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_share.h"
#include "platform/work_file.h"

namespace kovu {

const IndexHooks& engine_index_hooks();

namespace {

constexpr int kDefaultAreas = 10, kDefaultIndexHandles = 10, kDefaultPageBuffers = 12,
              kDefaultWorkBuffer = 3000;

int ensure_engine() {
  return engine().started ? 0
                          : engine_start(kDefaultAreas, kDefaultIndexHandles,
                                         kDefaultPageBuffers, kDefaultWorkBuffer);
}

constexpr const char* kEndsInHeader = "not a table: the file ends in its header";

// The blocks the area records point at (name, fields, record buffers), owned per area.
SlotBuffers area_blocks;
enum AreaBlock { kNameBlock, kFieldsBlock, kRecordsBlock };

void release_area_memory(int slot, WorkArea* wa) {
  area_blocks.drop_all(slot);
  wa->old_record = wa->record = nullptr;
  wa->fields = nullptr;
  wa->name = nullptr;
}

// Frees the slot of an area that never became visible (a failed open).
void abandon_slot(int slot) {
  WorkArea* wa = pool_get<WorkArea>(engine().areas, slot);
  release_area_memory(slot, wa);
  pool_free(engine().areas, slot);
}

// Builds the field array from the header image. On a header the format does not allow
// it notes why and gives false: no terminator after the descriptors, or a record longer
// than the format can address.
bool build_fields(int slot, WorkArea* wa, const unsigned char* image, int header_length) {
  int terminator = -1;
  for (int pos = 32; pos < header_length; pos += 32) {
    if (image[pos] == 0x0D) {
      terminator = pos;
      break;
    }
  }
  if (terminator < 0) {
    failure_note("not a table: its field list has no end");
    return false;
  }
  int count = terminator / 32 - 1;
  wa->fields = reinterpret_cast<FieldDesc*>(area_blocks.make(
      slot, kFieldsBlock, static_cast<size_t>(count > 0 ? count : 1) * sizeof(FieldDesc)));
  if (!wa->fields) {
    failure_note_errno(ENOMEM);
    return false;
  }
  int offset = 1;
  for (int i = 0; i < count; ++i) {
    const unsigned char* d = image + 32 + 32 * i;
    FieldDesc& f = wa->fields[i];
    std::memcpy(f.name, d, 11);
    f.name[10] = '\0';
    f.type = static_cast<char>(d[11]);
    if (f.type == 'C') {
      f.length = get_le16(d + 16);
      f.decimals = 0;
    } else {
      f.length = d[16];
      f.decimals = d[17];
    }
    f.offset = static_cast<uint16_t>(offset);
    offset += f.length;
    if (offset > kMaxRecordLength) {
      failure_note("not a table: fields add up past 32,767");
      return false;
    }
  }
  wa->field_count = static_cast<int16_t>(count);
  wa->record_length = static_cast<uint16_t>(offset);
  return true;
}

// Why the first bytes of a file, `got` of them read, are no table header: "" when
// they may be one. The smallest header is 32 bytes and the terminator of an empty field
// list. Each text fits the line a message box gives a reason.
std::string header_fault(int64_t got, int header_length) {
  if (got == 0) return "not a table: the file is empty";
  if (got < 12) return kEndsInHeader;
  std::string length = "not a table: header length " + std::to_string(header_length);
  if (header_length < 33) return length + " too small";
  if (header_length > kMaxHeaderLength) return length + " too big";
  return std::string();
}

int find_by_identity(const FileIdentity& id) {
  for (int a = engine().newest_area; a >= 0;) {
    WorkArea* wa = table_area(a);
    if (!wa) break;
    if (wa->file_device == id.device && wa->file_inode == id.inode) return a;
    a = wa->links.prev;
  }
  return -1;
}

int find_by_name(const std::string& path) {
  for (int a = engine().newest_area; a >= 0;) {
    WorkArea* wa = table_area(a);
    if (!wa) break;
    if (names_equal_ignoring_case(wa->name, path)) return a;
    a = wa->links.prev;
  }
  return -1;
}

std::string table_path_for(const std::string& name) {
  return resolve_name_case(name_with_extension(name, ".DBF"));
}

}  // namespace

int file_open_shared(const std::string& path, int mode, bool* read_only) {
  if (read_only) *read_only = false;
  if (mode == kOpenExisting) {
    int fd = file_open_existing(path, read_only);
    return fd < 0 ? -2 : fd;
  }
  int fd = mode == kCreateNew ? file_create_new(path) : file_create_fresh(path);
  return fd < 0 ? -1 : fd;
}

int table_find(const std::string& name) {
  if (!engine().started) return -1;
  std::string path = table_path_for(name);
  FileIdentity id;
  if (file_identity(path, &id)) {
    int area = find_by_identity(id);
    if (area >= 0) return area;
  }
  return find_by_name(path);
}

int table_current() { return engine().selected_area; }

int table_select(int area) {
  int previous = engine().selected_area;
  if (table_area(area)) engine().selected_area = area;
  return previous;
}

namespace {

// Makes an area of the table open on `fd` (the area owns it from here on, and closes it
// when this fails): the shared form of the share mode taken, the header read under the
// append lock, the fields built, and any half-done rewrite a journal beside the table
// describes finished first. Every failure notes why, unless the call that failed noted
// it already; the clearing up keeps that reason.
int open_on_descriptor(const std::string& path, int fd, bool read_only) {
  int slot = pool_alloc(engine().areas, engine().newest_area);
  if (slot < 0) {
    failure_note_errno(ENOMEM);
    file_close(fd);
    return -1;
  }
  WorkArea* wa = pool_get<WorkArea>(engine().areas, slot);
  wa->handle = -1;
  wa->memo_handle = -1;
  wa->first_index = wa->order = -1;
  wa->compound_files = 0;
  wa->known_count = -1;
  wa->name = area_blocks.copy_text(slot, kNameBlock, path);
  if (!wa->name) {
    failure_note_errno(ENOMEM);
    file_close(fd);
    abandon_slot(slot);
    return -1;
  }

  LockResult share = file_share_open(fd);
  if (share != kLockGranted) {
    if (share == kLockRefused) failure_note(kExclusiveElsewhereText);
    file_close(fd);
    abandon_slot(slot);
    return -1;
  }
  FileIdentity id;
  file_identity(fd, &id);
  wa->handle = fd;
  wa->read_only = read_only;
  wa->file_device = id.device;
  wa->file_inode = id.inode;

  auto fail = [&]() {
    std::string reason = failure_reason();
    unlock_region(fd, kLockBase, 1);
    file_close(fd);
    abandon_slot(slot);
    failure_note(reason);
    return -1;
  };
  if (lock_region_for(fd, kLockBase, 1, true, LockSubject{kSubjectAppend, wa->name}) != kLockGranted)
    return fail();
  int64_t got = file_read_at(fd, 0, wa->header, 12);
  if (got < 0) return fail();
  int header_length = got == 12 ? get_le16(wa->header + 8) : 0;
  if (std::string fault = header_fault(got, header_length); !fault.empty()) {
    failure_note(fault);
    return fail();
  }
  OwnedArray<unsigned char> image = owned_array<unsigned char>(static_cast<size_t>(header_length));
  if (!image) {
    failure_note_errno(ENOMEM);
    return fail();
  }
  int64_t image_got = file_read_at(fd, 0, image.get(), static_cast<size_t>(header_length));
  bool ok = image_got == header_length && build_fields(slot, wa, image.get(), header_length);
  wa->language_driver = ok && header_length > 29 ? image[29] : 0;
  image.reset();
  if (image_got >= 0 && image_got < header_length) failure_note(kEndsInHeader);
  if (!ok) return fail();
  wa->header_length = static_cast<uint16_t>(header_length);
  // A pack, range removal, truncation or insertion that a dead process left half-done
  // is finished before anything reads the records; it rewrites the stored count.
  std::string reason_before = failure_reason();
  if (removal_recover(wa) != 0) {
    if (failure_reason() == reason_before)
      failure_note("an interrupted pack could not be finished");
    return fail();
  }
  if (file_read_at(fd, 0, wa->header, 12) != 12) return fail();

  size_t buffer_size = 2 * static_cast<size_t>(wa->record_length) + 1;
  wa->old_record = area_blocks.make(slot, kRecordsBlock, buffer_size);
  if (!wa->old_record) {
    failure_note_errno(ENOMEM);
    return fail();
  }
  std::memset(wa->old_record, ' ', buffer_size - 1);
  wa->old_record[buffer_size - 1] = '\0';
  wa->record = wa->old_record + wa->record_length;

  engine().selected_area = slot;
  engine().newest_area = slot;
  unlock_region(fd, kLockBase, 1);
  return slot;
}


// The file image of a new, empty table with these fields (header, descriptors, 0x0D,
// 0x1A), as table_create writes it; false, noting why, when the format cannot hold it.
bool new_table_image(int field_count, const FieldSpec* fields, std::vector<unsigned char>* out) {
  if (field_count < 0 || 32 * field_count + 34 > kMaxHeaderLength) {
    failure_note("a table holds at most 1,022 fields");
    return false;
  }
  size_t image_size = 32 * static_cast<size_t>(field_count) + 34;
  out->assign(image_size, 0);
  unsigned char* image = out->data();
  bool has_memo = false;
  long record_length = 1;
  for (int i = 0; i < field_count; ++i) {
    unsigned char* d = image + 32 + 32 * i;
    const FieldSpec& spec = fields[i];
    std::memcpy(d, spec.name, 11);
    char type = spec.type;
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
    long length = spec.length < 1 ? 1 : spec.length;
    long decimals = spec.decimals;
    bool cut = false;
    for (int k = 0; k < 10; ++k) {
      unsigned char c = d[k];
      c = static_cast<unsigned char>(text_upper(static_cast<char>(c)));
      if (!cut && !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) cut = true;
      d[k] = cut ? 0 : c;
    }
    d[10] = 0;
    if (type != 'D' && type != 'L' && type != 'N' && type != 'M' && type != 'F') type = 'C';
    if (type == 'L') length = 1;
    if (type == 'D') length = 8;
    if (type == 'M') {
      length = 10;
      has_memo = true;
    }
    if (type == 'N' || type == 'F') {
      if (length > 19) length = 19;
      if (length <= 2)
        decimals = 0;
      else if (decimals >= length - 1)
        decimals = length - 2;
    }
    d[11] = static_cast<unsigned char>(type);
    if (type == 'C') {
      put_le16(d + 16, static_cast<uint32_t>(length));
    } else {
      d[16] = static_cast<unsigned char>(length & 0xFF);
      d[17] = static_cast<unsigned char>(decimals & 0xFF);
    }
    record_length += length;
  }
  // A record the format cannot address would leave a file nobody can open.
  if (record_length > kMaxRecordLength) {
    failure_note("fields add up past 32,767");
    return false;
  }
  image[32 + 32 * field_count] = 0x0D;
  image[33 + 32 * field_count] = 0x1A;

  CalendarDate today = platform_today();
  int header_length = 32 * (field_count + 1) + 1;
  image[0] = has_memo ? 0x83 : 0x03;
  image[1] = static_cast<unsigned char>(today.year - 1900);
  image[2] = static_cast<unsigned char>(today.month);
  image[3] = static_cast<unsigned char>(today.day);
  put_le16(image + 8, static_cast<uint32_t>(header_length));
  put_le16(image + 10, static_cast<uint32_t>(record_length));
  return true;
}

}  // namespace

int table_open(const std::string& name) {
  if (ensure_engine() != 0) return -1;
  std::string path = table_path_for(name);
  if (path.empty()) {
    failure_note("no table name given");
    return -1;
  }
  if (path.size() > static_cast<size_t>(kMaxTableName)) {
    failure_note_errno(ENAMETOOLONG);
    return -1;
  }
  int existing = table_find(path);
  if (existing >= 0) return existing;
  bool read_only = false;
  int fd = file_open_shared(path, kOpenExisting, &read_only);
  if (fd < 0) return -1;
  int area = open_on_descriptor(path, fd, read_only);
  // Work files that a run killed beside this table left behind go now.
  if (area >= 0) work_files_sweep(directory_of(path));
  return area;
}

int table_create_on(int fd, const std::string& path, int field_count, const FieldSpec* fields) {
  if (ensure_engine() != 0 || path.empty() || path.size() > static_cast<size_t>(kMaxTableName)) {
    file_close(fd);
    return -1;
  }
  std::vector<unsigned char> image;
  if (!new_table_image(field_count, fields, &image) ||
      file_write_at(fd, 0, image.data(), image.size()) != static_cast<int64_t>(image.size())) {
    file_close(fd);
    return -1;
  }
  return open_on_descriptor(path, fd, false);
}

int table_create(const std::string& name, int field_count, const FieldSpec* fields,
                 bool must_be_new) {
  if (ensure_engine() != 0) return -1;
  std::string path = name_with_extension(name, ".DBF");
  if (path.empty()) {
    failure_note("no table name given");
    return -1;
  }
  std::vector<unsigned char> image;
  if (!new_table_image(field_count, fields, &image)) return -1;
  std::string existing_path = resolve_name_case(path);
  int open_area = table_find(existing_path);
  if (open_area >= 0) {
    if (must_be_new) {
      failure_note_errno(EEXIST);
      return -1;
    }
    if (table_close(open_area) != 0) return -1;
  }

  // A fresh table replaces a file of the same name under whatever case it has, and a
  // new one may not stand beside one that differs only in case (sales.dbf, SALES.DBF).
  std::string target = existing_path;
  // Replacing a table nobody may write would destroy what its owner protected.
  if (!must_be_new && file_is_read_only(target)) {
    failure_note("the table there is read-only");
    return -1;
  }
  if (must_be_new && existing_path != path) {
    failure_note_errno(EEXIST);
    return -1;
  }
  int fd = file_open_shared(target, must_be_new ? kCreateNew : kCreateOrOverwrite);
  if (fd < 0) return -1;
  bool written = file_write_at(fd, 0, image.data(), image.size()) ==
                 static_cast<int64_t>(image.size());
  if (file_close(fd) != 0) written = false;
  if (!written) {
    // A header cut short is no table: nothing is left under the name (on a full disk,
    // a file that stays would take the name from the next attempt).
    std::string reason = failure_reason();
    file_delete(target);
    failure_note(reason.empty() ? std::string(std::strerror(EIO)) : reason);
    return -1;
  }
  return table_open(target);
}

int table_close(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  engine().selected_area = area;
  int result = 0;
  const IndexHooks& hooks = engine_index_hooks();
  if (area_has_indexes(wa) && hooks.close_all && hooks.close_all(area) != 0) result = -1;
  // Compound indexes go with their table, so that no handle outlives its area.
  if (cdx_close_all(area) != 0) result = -1;
  wa = table_area(area);
  if (wa->memo_handle >= 0) {
    file_close(wa->memo_handle);
    wa->memo_handle = -1;
  }
  if (!wa->read_only) {
    unsigned char stored[3];
    // A wait given up leaves the stored date as it is; the table closes all the same.
    if (table_lock(area, 0, true) != kLockGranted || file_read_at(wa->handle, 1, stored, 3) != 3) {
      result = -1;
    } else {
      // YY MM DD, most significant first: the later date compares greater byte by byte.
      bool later = std::memcmp(wa->header + 1, stored, 3) > 0;
      if (later && file_write_at(wa->handle, 1, wa->header + 1, 3) != 3)
        result = -1;
    }
  }
  if (table_unlock(area, -1) != 0) result = -1;
  int handle = wa->handle;
  release_area_memory(area, wa);
  int neighbour = pool_free(engine().areas, area);
  if (engine().newest_area == area) engine().newest_area = neighbour;
  engine().selected_area = engine().newest_area;
  if (file_close(handle) != 0) result = -1;
  return result;
}

}  // namespace kovu

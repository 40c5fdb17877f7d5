// FPT compression and its recovery. See fpt_compress.h for the order of the steps and
// what a kill at each one leaves.
//
// Journal (little-endian): "KOVUFPJ1", the new file's device, inode and length (64
// bits each), the number of changes (32 bits), the changes (record 32 bits, field 16
// bits, width 16 bits, old bytes, new bytes), then "END!" and the number again.
#include "engine/fpt_compress.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/byte_order.h"
#include "engine/fpt_write.h"
#include "engine/memo_file.h"
#include "engine/table.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/file_replace.h"
#include "platform/work_file.h"

namespace kovu {

namespace {

constexpr char kMagic[8] = {'K', 'O', 'V', 'U', 'F', 'P', 'J', '1'};
constexpr size_t kReadBlock = 256 * 1024;

struct Change {
  uint32_t recno;
  uint16_t field;
  std::string old_bytes, new_bytes;
};

struct Journal {
  FileIdentity identity;
  int64_t length = 0;
  std::vector<Change> changes;
};

void put(std::string& out, uint64_t v, int bytes) {
  unsigned char b[8];
  put_le64(b, v);
  out.append(reinterpret_cast<const char*>(b), static_cast<size_t>(bytes));
}
uint64_t get(const std::string& in, size_t& at, int bytes, bool& ok) {
  if (at + bytes > in.size()) {
    ok = false;
    return 0;
  }
  unsigned char b[8] = {};
  std::memcpy(b, in.data() + at, static_cast<size_t>(bytes));
  at += bytes;
  return get_le64(b);
}

std::string encode(const Journal& j) {
  std::string out(kMagic, sizeof kMagic);
  put(out, j.identity.device, 8);
  put(out, j.identity.inode, 8);
  put(out, static_cast<uint64_t>(j.length), 8);
  put(out, j.changes.size(), 4);
  for (const Change& c : j.changes) {
    put(out, c.recno, 4);
    put(out, c.field, 2);
    put(out, c.old_bytes.size(), 2);
    out += c.old_bytes;
    out += c.new_bytes;
  }
  out += "END!";
  put(out, j.changes.size(), 4);
  return out;
}

bool decode(const std::string& in, Journal* j) {
  if (in.size() < sizeof kMagic || in.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) return false;
  size_t at = sizeof kMagic;
  bool ok = true;
  j->identity.device = get(in, at, 8, ok);
  j->identity.inode = get(in, at, 8, ok);
  j->length = static_cast<int64_t>(get(in, at, 8, ok));
  uint64_t count = get(in, at, 4, ok);
  if (!ok || count > in.size()) return false;
  for (uint64_t i = 0; i < count && ok; ++i) {
    Change c;
    c.recno = static_cast<uint32_t>(get(in, at, 4, ok));
    c.field = static_cast<uint16_t>(get(in, at, 2, ok));
    size_t width = static_cast<size_t>(get(in, at, 2, ok));
    if (!ok || at + 2 * width > in.size()) return false;
    c.old_bytes = in.substr(at, width);
    c.new_bytes = in.substr(at + width, width);
    at += 2 * width;
    j->changes.push_back(std::move(c));
  }
  if (!ok || at + 8 != in.size() || in.compare(at, 4, "END!") != 0) return false;
  at += 4;
  return get(in, at, 4, ok) == count && ok;
}

bool read_whole(const std::string& path, std::string* out) {
  bool read_only = false;
  int fd = file_open_existing(path, &read_only);
  if (fd < 0) return false;
  int64_t length = file_length(fd);
  bool ok = length >= 0;
  if (ok) {
    out->resize(static_cast<size_t>(length));
    ok = file_read_at(fd, 0, out->data(), out->size()) == length;
  }
  file_close(fd);
  return ok;
}

// Writes the journal's pointers (new or old) into the table and syncs it.
int apply(WorkArea* wa, const Journal& j, bool new_pointers) {
  for (const Change& c : j.changes) {
    if (c.field >= wa->field_count) return -1;
    const FieldDesc& f = wa->fields[c.field];
    if (c.old_bytes.size() != f.length) return -1;
    int64_t offset = static_cast<int64_t>(wa->header_length) +
                     static_cast<int64_t>(c.recno - 1) * wa->record_length + f.offset;
    const std::string& bytes = new_pointers ? c.new_bytes : c.old_bytes;
    if (file_write_at(wa->handle, offset, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
      return -1;
  }
  return file_sync(wa->handle);
}

std::string memo_path_of(int area) { return memo_fpt_file_name(area); }

// Reads the current record again, so that the area's buffer shows the new pointers.
void refresh_record(int area) {
  WorkArea* wa = table_area(area);
  if (wa && wa->recno > 0) table_go(area, wa->recno);
}

int recover_locked(int area) {
  WorkArea* wa = table_area(area);
  std::string journal_path = fpt_compress_journal_name(wa->name);
  std::string memo_path = memo_path_of(area);
  std::string new_path = fpt_compress_new_name(memo_path);
  std::string directory = directory_of(journal_path);
  std::string bytes;
  Journal j;
  if (!file_exists(journal_path)) {
    // A new file without its journal was never pointed at: the kill came before.
    if (file_exists(new_path)) file_delete(new_path);
    return 0;
  }
  if (!read_whole(journal_path, &bytes) || !decode(bytes, &j)) {
    // The journal appears whole by a rename: one that does not read was never acted on.
    file_delete(journal_path);
    if (file_exists(new_path)) file_delete(new_path);
    directory_sync(directory);
    return 0;
  }
  FileIdentity id;
  bool new_is_there = file_identity(new_path, &id) && id == j.identity;
  bool memo_is_new = !new_is_there && file_identity(memo_path, &id) && id == j.identity;
  if (new_is_there || memo_is_new) {
    if (apply(wa, j, true) != 0) return -1;
    if (new_is_there) {
      if (file_rename(new_path, memo_path) != 0 || directory_sync(directory) != 0) return -1;
    }
  } else {
    // The new file is gone: the old one still holds every memo the old pointers name.
    if (apply(wa, j, false) != 0) return -1;
    if (file_exists(new_path)) file_delete(new_path);
  }
  if (file_delete(journal_path) != 0) return -1;
  directory_sync(directory);
  refresh_record(area);
  return 0;
}

// Step 1: the new memo file as a work file holding every memo still pointed at, and
// the pointer changes. 0, or -1 (the work file removed).
int write_new_file(int area, int old_fd, const FptHeader& old_header, const std::string& directory,
                   std::string* work_path, Journal* j) {
  WorkArea* wa = table_area(area);
  int fd = work_file_create(directory, "FP", work_path);
  if (fd < 0) return -1;
  const uint32_t bs = old_header.block_size;
  uint64_t next = fpt_first_block(bs);
  std::unordered_map<uint32_t, uint32_t> moved;
  int32_t count = table_record_count(area);
  wa = table_area(area);
  std::vector<int> memo_fields;
  for (int f = 0; f < wa->field_count; ++f)
    if (fpt_memo_field(area, f)) memo_fields.push_back(f);
  const size_t length = wa->record_length;
  const size_t per_block = std::max<size_t>(1, kReadBlock / length);
  std::vector<unsigned char> records(per_block * length);
  std::vector<unsigned char> image;
  std::string data;
  std::vector<unsigned char> changed(length);
  int rc = 0;
  for (int32_t recno = 1; recno <= count && rc == 0;) {
    size_t n = std::min<size_t>(per_block, static_cast<size_t>(count - recno + 1));
    int64_t offset = static_cast<int64_t>(wa->header_length) + static_cast<int64_t>(recno - 1) * length;
    if (file_read_at(wa->handle, offset, records.data(), n * length) != static_cast<int64_t>(n * length)) {
      failure_note("the table's records cannot be read");
      rc = -1;
      break;
    }
    for (size_t i = 0; i < n && rc == 0; ++i, ++recno) {
      const unsigned char* record = records.data() + i * length;
      for (int f : memo_fields) {
        uint32_t block = fpt_field_block(area, f, record);
        if (block == 0) continue;
        auto found = moved.find(block);
        uint32_t target;
        if (found != moved.end()) {
          target = found->second;
        } else {
          uint32_t type = 0;
          if (fpt_read_block(old_fd, bs, block, &type, &data) != 0) {
            failure_note("record " + std::to_string(recno) + " points at a memo the memo file does not hold");
            rc = -1;
            break;
          }
          uint64_t blocks = (8 + data.size() + bs - 1) / bs;
          if ((next + blocks) * bs > 0xFFFFFFFFull) {
            rc = -1;
            break;
          }
          image.assign(static_cast<size_t>(blocks * bs), 0);
          for (int b = 0; b < 4; ++b) {
            image[b] = static_cast<unsigned char>(type >> (24 - 8 * b));
            image[4 + b] = static_cast<unsigned char>(static_cast<uint32_t>(data.size()) >> (24 - 8 * b));
          }
          std::memcpy(image.data() + 8, data.data(), data.size());
          if (file_write_at(fd, static_cast<int64_t>(next * bs), image.data(), image.size()) !=
              static_cast<int64_t>(image.size())) {
            rc = -1;
            break;
          }
          target = static_cast<uint32_t>(next);
          moved.emplace(block, target);
          next += blocks;
        }
        if (target == block) continue;
        const FieldDesc& d = table_area(area)->fields[f];
        std::memcpy(changed.data(), record, length);
        fpt_field_store(area, f, target, changed.data());
        j->changes.push_back({static_cast<uint32_t>(recno), static_cast<uint16_t>(f),
                              std::string(reinterpret_cast<const char*>(record + d.offset), d.length),
                              std::string(reinterpret_cast<const char*>(changed.data() + d.offset), d.length)});
      }
    }
    wa = table_area(area);
  }
  if (rc == 0) {
    unsigned char header[kFptHeaderSize] = {};
    put_be32(header, static_cast<uint32_t>(next));
    put_be16(header + 6, static_cast<uint32_t>(bs));
    if (file_write_at(fd, 0, header, sizeof header) != kFptHeaderSize ||
        file_truncate(fd, static_cast<int64_t>(std::max<uint64_t>(next * bs, kFptHeaderSize))) != 0 ||
        file_sync(fd) != 0 || !file_identity(fd, &j->identity))
      rc = -1;
    j->length = file_length(fd);
  }
  file_close(fd);
  if (rc != 0) file_delete(*work_path);
  return rc;
}

// Step 2: the journal, whole or not at all.
int write_journal(const Journal& j, const std::string& journal_path, const std::string& directory) {
  std::string work;
  int fd = work_file_create(directory, "FJ", &work);
  if (fd < 0) return -1;
  std::string bytes = encode(j);
  bool ok = file_write_at(fd, 0, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size()) &&
            file_sync(fd) == 0 && file_rename(work, journal_path) == 0;
  file_close(fd);
  if (!ok) {
    file_delete(work);
    return -1;
  }
  return directory_sync(directory);
}

}  // namespace

std::string fpt_compress_journal_name(const std::string& table_path) {
  return accompanying_name(table_path, ".fpj~");
}

std::string fpt_compress_new_name(const std::string& memo_path) {
  return accompanying_name(memo_path, ".new~");
}

int fpt_compress_recover(int area) {
  WorkArea* wa = table_area(area);
  if (!wa) return -1;
  if (table_lock(area, -1, true) != kLockGranted) return -1;
  int rc = recover_locked(area);
  table_unlock(area, -1);
  return rc;
}

int fpt_compress(int area) {
  WorkArea* wa = table_writable(area);
  if (!wa) return -1;
  if (table_lock(area, -1, true) != kLockGranted) return -1;
  int rc = recover_locked(area);
  std::string memo_path = memo_path_of(area);
  wa = table_area(area);
  std::string table_path = wa->name;
  std::string directory = directory_of(table_path);
  std::string journal_path = fpt_compress_journal_name(table_path);
  std::string new_path = fpt_compress_new_name(memo_path);
  bool read_only = false;
  int old_fd = rc == 0 ? file_open_shared(memo_path, kOpenExisting, &read_only) : -1;
  FptHeader header;
  Journal j;
  std::string work;
  if (old_fd < 0 || fpt_read_header(old_fd, &header) != 0 ||
      write_new_file(area, old_fd, header, directory, &work, &j) != 0) {
    if (old_fd >= 0) file_close(old_fd);
    table_unlock(area, -1);
    return -1;
  }
  file_close(old_fd);
  if (file_copy_permissions(memo_path, work) != 0 || file_rename(work, new_path) != 0 ||
      directory_sync(directory) != 0) {
    file_delete(work);
    file_delete(new_path);
    table_unlock(area, -1);
    return -1;
  }
  if (write_journal(j, journal_path, directory) != 0) {
    file_delete(new_path);
    table_unlock(area, -1);
    return -1;
  }
  // From here on the journal finishes the work if this run does not.
  rc = recover_locked(area);
  table_unlock(area, -1);
  return rc;
}

}  // namespace kovu

// Files on disk: opening under the read-only rule, reading and writing at an offset,
// length, truncation, deletion, rename and sync. Every call that touches a file goes
// through here; the layers above never see errno or a descriptor's flags.
//
// Results are small integers: a descriptor (>= 0) or a byte count on success, -1 on
// failure. A file counts as read-only when it cannot be opened for writing (no write
// permission, a read-only file system, or no write bit for anyone in its mode); it is
// then opened for reading only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kovu {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Opens an existing regular file, for reading and writing when that is allowed, else
// for reading only (*read_only set). Returns the descriptor or -1. A directory, FIFO or
// device is refused ("Is a directory", "not a regular file") without waiting and, when
// it is found before the open, without being opened at all.
int file_open_existing(const std::string& path, bool* read_only);
// Creates a file that must not exist yet (O_EXCL). Returns the descriptor or -1.
int file_create_new(const std::string& path);
// Deletes the file when present, then creates it anew. Returns the descriptor or -1.
int file_create_fresh(const std::string& path);
int file_close(int fd);

int64_t file_length(int fd);
// Full reads and writes at an offset, retried over short transfers and EINTR. They
// return the number of bytes moved (less than asked only at end of file or on error).
int64_t file_read_at(int fd, int64_t offset, void* buffer, size_t count);
int64_t file_write_at(int fd, int64_t offset, const void* buffer, size_t count);
// The same read for a worker thread (platform/parallel_pieces.h): nothing noted and no
// read-ahead; on failure -1 and *error the errno, for the calling thread to note.
int64_t file_read_at_quietly(int fd, int64_t offset, void* buffer, size_t count, int* error);
int file_truncate(int fd, int64_t length);
int file_sync(int fd);

// Read-ahead for a walk that reads a file's small pages mostly in file order (an
// index's leaves): while on for a descriptor, a read is served from a window read at
// once from a little before the first read it missed (a walk steps back now and then). The window grows while its pages
// are used and shrinks to nothing while they are not, so a walk that jumps about reads
// as without it. Nothing stale is ever served: the window goes with every write or
// truncation of the descriptor, and with every unlock of a region of it, after which
// another program may change the file. At most four descriptors at once; off again
// before the descriptor is closed.
void file_read_ahead(int fd, bool on);
// Forgets the descriptor's window (its file may change under it now).
void file_read_ahead_drop(int fd);

int file_delete(const std::string& path);
int file_rename(const std::string& from, const std::string& to);
bool file_exists(const std::string& path);
bool directory_exists(const std::string& path);
// True when the file exists and counts as read-only by the rule above.
bool file_is_read_only(const std::string& path);
// Device and inode of a path or of an open descriptor; false when it cannot be read.
bool file_identity(const std::string& path, FileIdentity* identity);
bool file_identity(int fd, FileIdentity* identity);

// The last system error as text, for messages that name it.
std::string last_error_text();

// Tests make any change fail, torn or whole, or kill the process there through the
// fault hook of platform/file_faults.h.

}  // namespace kovu

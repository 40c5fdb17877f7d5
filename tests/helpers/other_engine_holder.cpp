// Test helper: plays another xBase engine on a file, with the system's locks as such
// engines take them (classic fcntl locks and flock, none of this program's code):
//
//   other_engine_holder <file> flock-shared | flock-exclusive   flock(LOCK_SH / LOCK_EX)
//   other_engine_holder <file> byte-read | byte-write           fcntl lock on 0x7FFFFFFF
//   other_engine_holder <file> file-lock        FLOCK: 1,000,000,000 bytes from 1,000,000,001
//   other_engine_holder <file> record <n>       RLOCK: one byte at 1,000,000,000 + n
//   other_engine_holder <file> foxpro-index     FoxPro's index lock: one byte at 0x7FFFFFFE
//   other_engine_holder <file> clipper-index    the index lock of Clipper-scheme engines:
//                                               one byte at 1,000,000,000
//   other_engine_holder <file> memo-lock        a memo file's lock: one byte at 0
//
// Every lock is tried once, without waiting. It prints "locked" and holds the lock
// until its standard input closes, then prints "released"; or prints "refused" and
// ends with status 1 when another program holds what it asked for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool fcntl_lock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return ::fcntl(fd, F_SETLK, &fl) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s file what [n]\n", argv[0]);
    return 2;
  }
  int fd = ::open(argv[1], O_RDWR);
  if (fd < 0) return 2;
  const char* what = argv[2];
  bool ok = false;
  if (!std::strcmp(what, "flock-shared")) ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  else if (!std::strcmp(what, "flock-exclusive")) ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  else if (!std::strcmp(what, "byte-read")) ok = fcntl_lock(fd, F_RDLCK, 0x7FFFFFFF, 1);
  else if (!std::strcmp(what, "byte-write")) ok = fcntl_lock(fd, F_WRLCK, 0x7FFFFFFF, 1);
  else if (!std::strcmp(what, "file-lock")) ok = fcntl_lock(fd, F_WRLCK, 1000000001, 1000000000);
  else if (!std::strcmp(what, "foxpro-index")) ok = fcntl_lock(fd, F_WRLCK, 0x7FFFFFFE, 1);
  else if (!std::strcmp(what, "clipper-index")) ok = fcntl_lock(fd, F_WRLCK, 1000000000, 1);
  else if (!std::strcmp(what, "memo-lock")) ok = fcntl_lock(fd, F_WRLCK, 0, 1);
  else if (!std::strcmp(what, "record") && argc > 3)
    ok = fcntl_lock(fd, F_WRLCK, 1000000000 + std::atol(argv[3]), 1);
  else
    return 2;
  std::printf(ok ? "locked\n" : "refused\n");
  std::fflush(stdout);
  if (!ok) return 1;
  char buffer[64];
  while (::read(0, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}

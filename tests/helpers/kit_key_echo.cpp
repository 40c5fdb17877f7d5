// Reads keys through the interface kit on the real terminal and appends each code, in
// hexadecimal, as one line to the file named by argument 1; "q" ends it. Its process id
// goes to the file named by argument 2 when given.
#include <cstdio>

#include <unistd.h>

#include "kit/input.h"
#include "kit/window.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc >= 3) {
    if (FILE* p = std::fopen(argv[2], "w")) {
      std::fprintf(p, "%d\n", static_cast<int>(getpid()));
      std::fclose(p);
    }
  }
  kovu::kit_init(5, 0);
  int w = kovu::win_open(5, 10, 10, 60, 0x1F, kovu::kDoubleFrame, 0x1F, " Keys ", 0x1F, 0, 1);
  kovu::win_write(1, 2, "ready");
  for (;;) {
    uint16_t key = kovu::key_read();
    if (FILE* f = std::fopen(argv[1], "a")) {
      std::fprintf(f, "%04x\n", key);
      std::fclose(f);
    }
    if (key == 'q') break;
  }
  kovu::win_close(w);
  kovu::kit_shutdown();
  return 0;
}

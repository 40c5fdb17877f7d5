// The terminal backend on ncursesw. Every terminal quirk of the program lives here:
// code page 866 glyphs and the cells' own Unicode characters (or ASCII stand-ins on a
// terminal that is not UTF-8), PC
// attributes as terminal colours (ANSI numbers red and blue the other way round), the
// cursor, mouse reporting, resizes, and restoring the terminal on every way out.
//
// The screen goes to standard output when it and standard input are a terminal, else
// to the controlling terminal (/dev/tty), so `kovu t.dbf > f` still shows the table. A
// terminal that cannot place the cursor (dumb, hard-copy, an unknown type) is refused
// with the reason, before anything is sent to it.
//
// Colours: a colour pair is allocated for each combination of foreground and
// background the screen actually shows, the first time it shows it, so the 64 pairs of
// an 8-colour terminal hold every combination. Where only 8 colours exist a bright
// foreground is drawn bold and a bright background as its ordinary colour.
//
// Pictures (the chart): the terminal is asked once, when a picture is first wanted,
// whether it shows sixel graphics and how many pixels its text area has; a reply that
// comes after the wait is taken out of the input all the same. An image is sent as
// sixel graphics after the screen is cleared, with the status row written below it,
// both past ncurses, which is told afterwards that the screen must be repainted; a
// picture of cells goes through ncurses like the screen does. While a picture shows,
// a flush sends nothing unless the picture must be drawn again (a resize, a return
// from the shell).
//
// Invariants: `sent` mirrors what the terminal shows, so a flush touches only cells
// that differ from it; after a resize or a return from the shell it is marked stale and
// the next flush sends everything. A pair, once given to a combination, keeps it. The
// terminal is restored by close(), which runs at exit too, and cleared there when it
// has no alternate screen to leave; a second SIGTERM or SIGHUP restores it from the
// handler and ends at once.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <linux/tiocl.h>
#endif

#include "platform/code_pages.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/display_backend.h"
#include "platform/key_decoder.h"
#include "platform/sixel_image.h"
#include "platform/terminal_query.h"
#include "platform/utf8.h"

// Last: term.h defines a macro for every capability name (lines, columns, bell, ...).
#include <curses.h>
#include <term.h>

namespace kovu {

namespace {

// PC colour number -> ANSI colour number.
constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kEscapeWaitMs = 25;

volatile std::sig_atomic_t resized = 0;
char reset_sequence[256];
size_t reset_length = 0;
int reset_fd = 1;

const char* cap(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// A capability as the terminal is to receive it: padding ("$<50>") worked out.
std::string expanded(const char* capability) {
  static std::string collected;
  collected.clear();
  if (capability)
    tputs(capability, 1, [](int c) -> int {
      collected += static_cast<char>(c);
      return c;
    });
  return collected;
}

void on_winch(int) { resized = 1; }

void on_terminate(int sig) {
  if (display_termination_pending()) {
    // The program did not reach a point where it could end in order: restore the
    // terminal from here and end now.
    if (reset_length) [[maybe_unused]] auto n = ::write(reset_fd, reset_sequence, reset_length);
    ::_exit(128 + sig);
  }
  display_note_termination(sig);
}

void install_signal(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for input must wake up
  sigaction(sig, &action, nullptr);
}

// Whether the terminal type `term` (nullptr: $TERM) can show a full screen: it must
// be known and able to place the cursor. Looked up on a terminal description of its
// own, which is put away again, so nothing is sent and the one in use stays current.
bool usable_terminal(const char* term, int fd, std::string* reason) {
  const char* name = term ? term : std::getenv("TERM");
  std::string shown = name && *name ? std::string("\"") + name + "\"" : std::string();
  if (shown.empty()) {
    if (reason) *reason = "the terminal type is not set (TERM); a full-screen terminal is needed";
    return false;
  }
  TERMINAL* in_use = cur_term;
  int error = 0;
  if (setupterm(const_cast<char*>(name), fd, &error) != OK) {
    if (reason) {
      if (error == 1)
        *reason = "the terminal type " + shown +
                  " is a printing terminal; a full-screen terminal is needed";
      else if (error == 0)
        *reason = "the terminal type " + shown +
                  " is not known here; a full-screen terminal is needed";
      else
        *reason = "the terminal descriptions (terminfo) cannot be found";
    }
    set_curterm(in_use);
    return false;
  }
  bool addressing = cap("cup") != nullptr;
  TERMINAL* probe = set_curterm(in_use);
  if (probe) del_curterm(probe);
  if (!addressing && reason)
    *reason = "the terminal type " + shown +
              " cannot place the cursor; a full-screen terminal (such as xterm or linux) is needed";
  return addressing;
}

class TerminalBackend;
TerminalBackend* active = nullptr;
void close_at_exit();

class TerminalBackend : public DisplayBackend {
 public:
  // in_fd/out_fd < 0: the process's own terminal, which is `tty_fd` when that is not
  // negative (standard output is no terminal), else standard input and output.
  bool open(int in_fd, int out_fd, int tty_fd, const char* term, int* nrows, int* ncols,
            std::string* reason) {
    own_ = in_fd < 0;
    tty_fd_ = tty_fd;
    if (own_) {
      in_fd_ = tty_fd >= 0 ? tty_fd : 0;
      out_fd_ = tty_fd >= 0 ? tty_fd : 1;
    } else {
      in_fd_ = in_fd;
      out_fd_ = out_fd;
    }
    if (!usable_terminal(term, out_fd_, reason)) return false;
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && std::strcmp(codeset, "UTF-8") == 0;
    bool standard = own_ && tty_fd < 0;
    out_ = standard ? stdout : fdopen(dup(out_fd_), "w");
    in_ = standard ? stdin : fdopen(dup(in_fd_), "r");
    if (!out_ || !in_) {
      if (reason) *reason = "the terminal cannot be opened";
      return false;
    }
    // Our SIGWINCH handler goes in first so that ncurses leaves the signal to us.
    install_signal(SIGWINCH, on_winch);
    screen_ = newterm(term, out_, in_);
    if (!screen_) {
      if (reason) *reason = "the terminal cannot be set up";
      return false;
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keys are decoded here, from the same terminfo entry
    leaveok(stdscr, FALSE);
    if (has_colors() && start_color() == OK && COLOR_PAIRS >= 2)
      colours_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    pair_of_.assign(256, 0);
    next_pair_ = 1;
    key_decoder_from_current_terminal(&decoder_);
    mouse_ = cap("kmous") != nullptr;

    // Without an alternate screen to leave, the program's screen would stay behind.
    clear_at_end_ = cap("rmcup") == nullptr;
    std::string reset;
    for (const char* name : {"rmkx", "sgr0", "cnorm", "rmcup"}) reset += expanded(cap(name));
    if (clear_at_end_) reset += expanded(cap("clear"));
    if (mouse_) reset = "\033[?1006l\033[?1002l\033[?1000l" + reset;
    reset_length = std::min(reset.size(), sizeof reset_sequence);
    std::memcpy(reset_sequence, reset.data(), reset_length);
    reset_fd = out_fd_;

    if (own_) {
      install_signal(SIGTERM, on_terminate);
      install_signal(SIGHUP, on_terminate);
    }
    enter_modes();
    if (!own_) {
      resize_term(*nrows, *ncols);
      fixed_rows_ = *nrows;
      fixed_columns_ = *ncols;
    } else {
      *nrows = std::max(LINES, kLeastScreenRows);
      *ncols = std::max(COLS, kLeastScreenColumns);
    }
    stale_ = true;
    open_ = true;
    return true;
  }

  bool is_terminal() override { return true; }

  void close() override {
    if (!open_) return;
    open_ = false;
    set_term(screen_);
    leave_modes();
    endwin();
    if (clear_at_end_) send_capability(cap("clear"));
    delscreen(screen_);
    screen_ = nullptr;
    release_files();
    if (active == this) active = nullptr;
    reset_length = 0;
  }

  // An open that failed half-way gives back what it took; the caller closes tty_fd.
  ~TerminalBackend() override {
    close();
    tty_fd_ = -1;
    release_files();
  }

  void invalidate() override { stale_ = true; }

  void flush(const uint8_t* cells, const char32_t* characters, int nrows, int ncols) override {
    if (!open_ || suspended_) return;
    if (resized) handle_resize();
    if (picture_on_) {
      if (stale_) draw_picture();
      return;
    }
    if (LINES < nrows || COLS < ncols) {
      show_too_small(nrows, ncols);
      return;
    }
    size_t count = static_cast<size_t>(nrows) * ncols;
    size_t bytes = count * 2;
    if (stale_ || sent_.size() != bytes) {
      sent_.assign(bytes, 0);
      sent_characters_.assign(count, 0);
      // A terminal larger than the screen keeps nothing of what it showed before.
      werase(stdscr);
      clearok(curscr, TRUE);
      for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
          size_t cell = static_cast<size_t>(r) * ncols + c;
          put_cell(r, c, cells + cell * 2, characters[cell]);
        }
      std::memcpy(sent_.data(), cells, bytes);
      std::copy_n(characters, count, sent_characters_.data());
      stale_ = false;
    } else {
      for (size_t cell = 0; cell < count; ++cell) {
        const size_t i = cell * 2;
        if (sent_[i] == cells[i] && sent_[i + 1] == cells[i + 1] &&
            sent_characters_[cell] == characters[cell])
          continue;
        sent_[i] = cells[i];
        sent_[i + 1] = cells[i + 1];
        sent_characters_[cell] = characters[cell];
        put_cell(static_cast<int>(cell) / ncols, static_cast<int>(cell) % ncols, cells + i,
                 characters[cell]);
      }
    }
    const DisplayCursor& cur = display_cursor();
    bool show = cur.visible && cur.row >= 0 && cur.row < nrows && cur.col >= 0 && cur.col < ncols;
    if (show) {
      if (curs_set(cur.block ? 2 : 1) == ERR) curs_set(1);
      wmove(stdscr, cur.row, cur.col);
    } else if (curs_set(0) == ERR) {
      wmove(stdscr, nrows - 1, ncols - 1);
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  bool poll(InputEvent* event, int timeout_ms) override {
    for (;;) {
      if (late_replies_ && !buffer_.empty()) {
        TerminalReplies ignored;
        terminal_take_replies(&buffer_, &ignored);
      }
      if (!buffer_.empty()) {
        size_t used = decode_input(decoder_, buffer_.data(), buffer_.size(), false, event);
        if (used == 0) {
          // The start of a longer sequence: wait briefly for the rest, else take what
          // is there (a lone Esc acts at once).
          if (!read_more(kEscapeWaitMs))
            used = decode_input(decoder_, buffer_.data(), buffer_.size(), true, event);
          else
            continue;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(used));
        if (event->kind == kInputBell) {
          ring_bell();
          continue;
        }
        if (event->kind == kInputNone) continue;
        if (event->kind == kInputMouse) track_mouse(*event);
        return true;
      }
      if (display_termination_pending()) return false;
      if (resized) {
        handle_resize();
        display_flush();
      }
      if (!read_more(timeout_ms)) {
        if (resized || (timeout_ms < 0 && !display_termination_pending())) continue;
        return false;
      }
    }
  }

  void ring_bell() override {
    if (open_) {
      beep();
    }
  }

  bool has_mouse() override { return mouse_; }
  bool has_colours() override { return colours_ != 0; }

  void device_size(int* nrows, int* ncols) override {
    if (!own_) {
      *nrows = fixed_rows_;
      *ncols = fixed_columns_;
      return;
    }
    if (open_ && resized) handle_resize();
    *nrows = LINES;
    *ncols = COLS;
  }

  uint8_t shift_state() override {
    uint8_t bits = 0;
#if defined(__linux__) && defined(TIOCLINUX)
    char arg = TIOCL_GETSHIFTSTATE;
    if (ioctl(in_fd_, TIOCLINUX, &arg) == 0) {
      // Linux keyboard shift bits: 0 Shift, 2 Ctrl, 3 Alt, 4 left Shift, 5 right Shift.
      if (arg & (1 << 5)) bits |= 1;
      if (arg & (1 << 4) || ((arg & 1) && !(arg & (1 << 5)))) bits |= 2;
      if (arg & (1 << 2)) bits |= 4;
      if (arg & (1 << 3)) bits |= 8;
      return bits;
    }
#endif
    return held_buttons_ ? click_modifiers_ : 0;
  }

  void suspend() override {
    if (!open_ || suspended_) return;
    leave_modes();
    def_prog_mode();
    endwin();
    suspended_ = true;
  }

  void show_shell_screen(bool show) override {
    if (!open_) return;
    if (show) {
      suspend();
      // The shell's modes are cooked; a key must still come alone, without Enter and
      // without echo.
      have_shell_modes_ = tcgetattr(in_fd_, &shell_modes_) == 0;
      if (have_shell_modes_) {
        struct termios raw = shell_modes_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(in_fd_, TCSANOW, &raw);
      }
    } else {
      if (have_shell_modes_) tcsetattr(in_fd_, TCSANOW, &shell_modes_);
      have_shell_modes_ = false;
      resume();
    }
  }

  void resume() override {
    if (!open_ || !suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    enter_modes();
    stale_ = true;
    display_flush();
  }

  int picture_kind() override {
    if (picture_kind_ < 0) ask_graphics();
    return picture_kind_;
  }

  bool picture_area(int* width, int* height) override {
    if (picture_kind_ < 0) ask_graphics();
    int pw = pixel_width_, ph = pixel_height_;
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      pw = ws.ws_xpixel;
      ph = ws.ws_ypixel;
    }
    if (pw <= 0 || ph <= 0 || LINES < 2 || COLS < 1) return false;
    *width = pw / COLS * COLS;
    // Sixel graphics come in bands of six rows: a last band cut short could still reach
    // the status row.
    *height = ph / LINES * (LINES - 1) / 6 * 6;
    return *width > 0 && *height > 0;
  }

  void show_picture(const Picture& picture) override {
    picture_ = picture;
    sixel_.clear();
    if (picture_.is_image() &&
        sixel_encode_image(picture_.pixels.data(), picture_.width, picture_.height,
                           picture_.palette.data(), static_cast<int>(picture_.palette.size()),
                           &sixel_) != 0)
      sixel_.clear();
    picture_on_ = true;
    picture_store.shown = true;
    ++picture_store.shown_count;
    if (open_ && !suspended_) draw_picture();
  }

  void picture_status(const std::string& text, uint8_t attr) override {
    status_ = text;
    status_attr_ = attr;
    if (picture_on_ && open_ && !suspended_) draw_status();
  }

  void end_picture() override {
    if (!picture_on_) return;
    picture_on_ = false;
    picture_store.shown = false;
    picture_ = Picture{};
    sixel_.clear();
    status_.clear();
    if (open_) clearok(curscr, TRUE);
    stale_ = true;
  }

 private:
  // Asks the terminal for its graphics: the device attributes, and its size in pixels
  // when the kernel does not know it. Keys typed meanwhile stay in the input.
  void ask_graphics() {
    picture_kind_ = utf8_ ? kPictureUnicode : kPictureAscii;
    if (!open_) return;
    struct winsize ws {};
    bool size_known =
        ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0;
    std::string query = std::string(size_known ? "" : kQueryPixelSize) + kQueryDeviceAttributes;
    write_raw(query.data(), query.size());
    TerminalReplies replies;
    terminal_take_replies(&buffer_, &replies);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (!replies.attributes) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || display_termination_pending()) break;
      read_more(static_cast<int>(left));
      terminal_take_replies(&buffer_, &replies);
    }
    late_replies_ = !replies.attributes;
    if (replies.sixel) picture_kind_ = kPictureSixel;
    pixel_width_ = replies.pixel_width;
    pixel_height_ = replies.pixel_height;
  }

  void draw_picture() {
    stale_ = false;
    if (picture_.is_image()) {
      // ncurses is brought to plain attributes and a hidden cursor first, so that what
      // it believes of the terminal stays true while the image bypasses it.
      vidattr(A_NORMAL);
      curs_set(0);
      std::string bytes = expanded(cap("sgr0")) + expanded(cap("clear"));
      const char* home = cap("cup");
      if (home) bytes += expanded(tparm(const_cast<char*>(home), 0, 0));
      bytes += sixel_;
      write_raw(bytes.data(), bytes.size());
      draw_status();
      return;
    }
    werase(stdscr);
    clearok(curscr, TRUE);
    const int nrows = std::min(picture_.rows, LINES), ncols = std::min(picture_.cols, COLS);
    for (int r = 0; r < nrows; ++r)
      for (int c = 0; c < ncols; ++c)
        put_picture_cell(r, c, picture_.cells[static_cast<size_t>(r) * picture_.cols + c]);
    curs_set(0);
    draw_status();
  }

  // The status row: through ncurses below a picture of cells, straight to the
  // terminal below an image (ncurses does not know where the image left the cursor).
  void draw_status() {
    const int row = LINES - 1;
    if (row < 0) return;
    std::u32string text = utf8_characters(status_);
    if (static_cast<int>(text.size()) > COLS - 1) text.resize(static_cast<size_t>(COLS - 1));
    if (picture_.is_image()) {
      std::string bytes;
      const char* position = cap("cup");
      if (position) bytes += expanded(tparm(const_cast<char*>(position), row, 0));
      bytes += expanded(cap("sgr0")) + expanded(cap("el"));
      if (status_attr_ & 0x08) bytes += expanded(cap("bold"));
      for (char32_t u : text) {
        if (utf8_) utf8_append(bytes, u);
        else bytes += u < 0x80 ? static_cast<char>(u) : '?';
      }
      bytes += expanded(cap("sgr0"));
      write_raw(bytes.data(), bytes.size());
      return;
    }
    for (int c = 0; c < COLS; ++c)
      put_picture_cell(row, c, PictureCell{c < static_cast<int>(text.size()) ? text[static_cast<size_t>(c)] : U' ',
                                           status_attr_});
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
  }

  // The characters of a UTF-8 text; a broken sequence gives one U+FFFD.
  static std::u32string utf8_characters(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
      char32_t u = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
      bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
      for (int k = 1; ok && k <= extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((d & 0xC0) != 0x80) ok = false;
        else u = (u << 6) | (d & 0x3F);
      }
      if (!ok) {
        out += U'\uFFFD';
        ++i;
        continue;
      }
      out += u;
      i += static_cast<size_t>(extra) + 1;
    }
    return out;
  }

  void put_picture_cell(int r, int c, const PictureCell& cell) {
    attr_t extra;
    short pair = pair_for(cell.attr, &extra);
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(cell.character), 0};
      cchar_t cc;
      setcchar(&cc, text, extra, pair, nullptr);
      mvwadd_wch(stdscr, r, c, &cc);
    } else {
      char ch = cell.character < 0x80 ? static_cast<char>(cell.character) : '#';
      mvwaddch(stdscr, r, c,
               static_cast<chtype>(static_cast<unsigned char>(ch)) | extra | COLOR_PAIR(pair));
    }
  }

  void release_files() {
    if (out_ && out_ != stdout) fclose(out_);
    if (in_ && in_ != stdin) fclose(in_);
    out_ = in_ = nullptr;
    if (tty_fd_ >= 0) ::close(tty_fd_);
    tty_fd_ = -1;
  }

  void write_raw(const char* s) {
    if (s) write_raw(s, std::strlen(s));
  }
  void write_raw(const char* s, size_t len) {
    fflush(out_);
    while (len > 0) {
      ssize_t n = ::write(out_fd_, s, len);
      if (n <= 0) return;
      s += n;
      len -= static_cast<size_t>(n);
    }
  }

  // A capability sent to this terminal (putp would send it to standard output, which
  // may not be the terminal).
  void send_capability(const char* s) {
    std::string bytes = expanded(s);
    write_raw(bytes.data(), bytes.size());
  }

  void enter_modes() {
    send_capability(cap("smkx"));
    wnoutrefresh(stdscr);
    doupdate();
    if (mouse_) write_raw("\033[?1000h\033[?1002h\033[?1006h");
  }

  void leave_modes() {
    if (mouse_) write_raw("\033[?1006l\033[?1002l\033[?1000l");
    send_capability(cap("rmkx"));
  }

  void handle_resize() {
    resized = 0;
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resize_term(ws.ws_row, ws.ws_col);
    stale_ = true;
  }

  void show_too_small(int nrows, int ncols) {
    werase(stdscr);
    char text[120];
    std::snprintf(text, sizeof text, "Kovu needs a terminal of at least %d x %d (now %d x %d).",
                  ncols, nrows, COLS, LINES);
    int len = static_cast<int>(std::strlen(text));
    int r = LINES / 2;
    int c = COLS > len ? (COLS - len) / 2 : 0;
    mvwaddnstr(stdscr, r, c, text, COLS - c);
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
    stale_ = true;
  }

  // The pair of a foreground and background (terminal colour numbers below 16), given
  // out the first time the combination is met; 0 when every pair is taken.
  short pair_of(short f, short b) {
    short& pair = pair_of_[static_cast<size_t>(f * 16 + b)];
    // 255: the most a character's attribute word can name on a terminal that is not UTF-8.
    if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ <= 255 &&
        init_pair(static_cast<short>(next_pair_), f, b) == OK)
      pair = static_cast<short>(next_pair_++);
    return pair;
  }

  // A pair already given to a combination with the same background, as the nearest
  // colour when no pair is left; 0 when none has it.
  short pair_with_background(short b) {
    for (short f = 0; f < 16; ++f)
      if (short pair = pair_of_[static_cast<size_t>(f * 16 + b)]) return pair;
    return 0;
  }

  short pair_for(uint8_t attr, attr_t* extra) {
    *extra = 0;
    if (colours_ == 0) {
      if (attr & 0x70) *extra |= A_REVERSE;
      if (attr & 0x08) *extra |= A_BOLD;
      if ((attr & 0x77) == 0x01) *extra |= A_UNDERLINE;  // the monochrome underline
      return 0;
    }
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;  // bit 7: bright background
    if (colours_ == 16) {
      short pair = pair_of(static_cast<short>(kAnsi[fg & 7] + (fg & 8)),
                           static_cast<short>(kAnsi[bg & 7] + (bg & 8)));
      if (pair) return pair;
    }
    // Eight colours: bold gives the bright foreground; a bright background has no
    // counterpart and takes its ordinary colour.
    if (fg & 8) *extra |= A_BOLD;
    short f = kAnsi[fg & 7], b = kAnsi[bg & 7];
    if (short pair = pair_of(f, b)) return pair;
    return pair_with_background(b);
  }

  // One cell: the Unicode character it carries, else its byte's code page 866 glyph.
  void put_cell(int r, int c, const uint8_t* cell, char32_t character) {
    attr_t extra;
    short pair = pair_for(cell[1], &extra);
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(character ? character : cp866_to_unicode(cell[0])), 0};
      cchar_t cc;
      setcchar(&cc, text, extra, pair, nullptr);
      mvwadd_wch(stdscr, r, c, &cc);
    } else {
      char shown = character ? unicode_ascii_stand_in(character) : cp866_to_ascii(cell[0]);
      mvwaddch(stdscr, r, c,
               static_cast<chtype>(static_cast<unsigned char>(shown)) | extra | COLOR_PAIR(pair));
    }
  }

  bool read_more(int timeout_ms) {
    struct pollfd p {in_fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeout_ms);
    if (n <= 0) return false;
    unsigned char chunk[512];
    ssize_t got = ::read(in_fd_, chunk, sizeof chunk);
    if (got <= 0) {
      if (got == 0) {
        // The terminal went away (hang-up): treat as a request to end.
        display_note_termination(SIGHUP);
      }
      return false;
    }
    buffer_.insert(buffer_.end(), chunk, chunk + got);
    return true;
  }

  void track_mouse(const InputEvent& e) {
    if (e.action == kMousePress) {
      held_buttons_ |= 1 << e.button;
      click_modifiers_ = e.modifiers;
    } else if (e.action == kMouseRelease) {
      held_buttons_ = 0;
    }
  }

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int in_fd_ = 0, out_fd_ = 1;
  bool utf8_ = true, open_ = false, stale_ = true, suspended_ = false, mouse_ = false;
  bool own_ = false, clear_at_end_ = false;
  int tty_fd_ = -1;
  int fixed_rows_ = kLeastScreenRows, fixed_columns_ = kLeastScreenColumns;
  int colours_ = 0;
  std::vector<short> pair_of_;  // by foreground * 16 + background
  int next_pair_ = 1;
  std::vector<uint8_t> sent_;
  std::vector<char32_t> sent_characters_;
  std::vector<unsigned char> buffer_;
  KeyDecoder decoder_;
  int held_buttons_ = 0;
  uint8_t click_modifiers_ = 0;
  struct termios shell_modes_ {};
  bool have_shell_modes_ = false;
  // Pictures.
  static constexpr int kReplyWaitMs = 1000;
  int picture_kind_ = -1;  // not asked yet
  int pixel_width_ = 0, pixel_height_ = 0;
  bool late_replies_ = false;
  bool picture_on_ = false;
  Picture picture_;
  std::string sixel_;
  std::string status_;
  uint8_t status_attr_ = 0x07;
};

void close_at_exit() { display_close(); }

}  // namespace

DisplayBackend* make_terminal_backend(int in_fd, int out_fd, const char* term, int* nrows,
                                      int* ncols, std::string* reason) {
  int tty_fd = -1;
  if (in_fd < 0 && (!isatty(0) || !isatty(1))) {
    tty_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty_fd < 0) {
      if (reason)
        *reason = std::string("there is no terminal to show the screen on (standard ") +
                  (isatty(1) ? "input" : "output") +
                  " is not a terminal and the program has no controlling terminal)";
      return nullptr;
    }
  }
  static bool registered = false;
  if (!registered) {
    std::atexit(close_at_exit);
    registered = true;
  }
  auto* b = new TerminalBackend;
  if (!b->open(in_fd, out_fd, tty_fd, term, nrows, ncols, reason)) {
    delete b;
    if (tty_fd >= 0) ::close(tty_fd);
    return nullptr;
  }
  active = b;
  return b;
}

void terminal_start_size(int* nrows, int* ncols) {
  struct winsize ws {};
  bool known = false;
  for (int fd : {1, 0, 2})
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      known = true;
      break;
    }
  if (!known) {
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty >= 0) {
      known = ::ioctl(tty, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
      ::close(tty);
    }
  }
  *nrows = known ? std::max(static_cast<int>(ws.ws_row), kLeastScreenRows) : kLeastScreenRows;
  *ncols = known ? std::max(static_cast<int>(ws.ws_col), kLeastScreenColumns) : kLeastScreenColumns;
}

}  // namespace kovu

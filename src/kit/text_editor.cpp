// The multi-line text editor. See text_editor.h.
#include "kit/text_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/dialogs.h"
#include "kit/input.h"
#include "kit/palette.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "platform/display.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr uint32_t kEditorAttr = 0x1E;
constexpr uint32_t kFrameAttr = 0x1B;

struct Editor {
  std::vector<std::string>* lines;
  int window = -1;
  int top = 0, left = 0, bottom = 0, right = 0;  // the outer rectangle
  int rows = 1, cols = 1;                        // the text area
  size_t line = 0, col = 0;                      // the cursor
  size_t first = 0, offset = 0;                  // first line and column shown
  bool insert = true;
  bool changed = false;

  std::string& current() { return (*lines)[line]; }

  void keep_cursor_shown() {
    if (line < first) first = line;
    if (line >= first + static_cast<size_t>(rows)) first = line - static_cast<size_t>(rows) + 1;
    if (col < offset) offset = col;
    if (col >= offset + static_cast<size_t>(cols)) offset = col - static_cast<size_t>(cols) + 1;
  }

  void draw() {
    win_select(window);
    std::string row_text(static_cast<size_t>(cols), ' ');
    for (int r = 0; r < rows; ++r) {
      std::fill(row_text.begin(), row_text.end(), ' ');
      size_t i = first + static_cast<size_t>(r);
      if (i < lines->size()) {
        const std::string& s = (*lines)[i];
        for (size_t c = 0; c < static_cast<size_t>(cols) && offset + c < s.size(); ++c)
          row_text[c] = s[offset + c];
      }
      win_write_text_attr(r, 0, row_text.data(), cols, kEditorAttr);
    }
    draw_status();
    win_cursor(static_cast<int>(line - first), static_cast<int>(col - offset));
  }

  // The bottom frame line: the keys, and where the cursor is.
  void draw_status() {
    char where[48];
    std::snprintf(where, sizeof where, " %zu/%zu:%zu%s ", line + 1, lines->size(), col + 1,
                  insert ? "" : " Ovr");
    const char* keys = " F2 Save  Esc Cancel ";
    const int width = right - left - 1;
    std::string bar(static_cast<size_t>(width > 0 ? width : 0), '\315');
    auto put = [&](size_t at, const char* text) {
      for (size_t i = 0; text[i] && at + i < bar.size(); ++i) bar[at + i] = text[i];
    };
    put(1, keys);
    size_t n = std::strlen(where);
    if (bar.size() > n + std::strlen(keys) + 2) put(bar.size() - n - 1, where);
    scr_put(bottom, left + 1, bar.data(), static_cast<int>(bar.size()), kFrameAttr, 0);
  }

  void type(unsigned char c) {
    std::string& s = current();
    if (insert || col >= s.size()) s.insert(col, 1, static_cast<char>(c));
    else s[col] = static_cast<char>(c);
    ++col;
    changed = true;
  }

  void split() {
    std::string rest = current().substr(col);
    current().resize(col);
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(line) + 1, rest);
    ++line;
    col = 0;
    changed = true;
  }

  void join_next() {
    if (line + 1 >= lines->size()) return;
    current() += (*lines)[line + 1];
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(line) + 1);
    changed = true;
  }

  void backspace() {
    if (col > 0) {
      current().erase(col - 1, 1);
      --col;
      changed = true;
    } else if (line > 0) {
      --line;
      col = current().size();
      join_next();
    }
  }

  void del() {
    if (col < current().size()) {
      current().erase(col, 1);
      changed = true;
    } else {
      join_next();
    }
  }

  void to_line(size_t target) {
    line = std::min(target, lines->size() - 1);
    col = std::min(col, current().size());
  }

  // Moves the cursor or edits; false when the key ends the editing (*save set).
  bool key(uint16_t k, bool* save) {
    const size_t page = static_cast<size_t>(rows > 1 ? rows - 1 : 1);
    switch (k) {
      case kKeyLeft:
        if (col > 0) {
          --col;
        } else if (line > 0) {
          --line;
          col = current().size();
        }
        break;
      case kKeyRight:
        if (col < current().size()) {
          ++col;
        } else if (line + 1 < lines->size()) {
          ++line;
          col = 0;
        }
        break;
      case kKeyUp: if (line > 0) to_line(line - 1); break;
      case kKeyDown: to_line(line + 1); break;
      case kKeyPgUp:
        first = first > page ? first - page : 0;
        to_line(line > page ? line - page : 0);
        break;
      case kKeyPgDn:
        first += page;
        if (first >= lines->size()) first = lines->size() - 1;
        to_line(line + page);
        break;
      case kKeyHome: col = 0; break;
      case kKeyEnd: col = current().size(); break;
      case kKeyCtrlHome: line = 0; col = 0; break;
      case kKeyCtrlEnd: line = lines->size() - 1; col = current().size(); break;
      case kKeyEnter: split(); break;
      case kKeyBackspace: backspace(); break;
      case kKeyDel: del(); break;
      case kKeyIns:
        insert = !insert;
        cursor_shape(insert ? 4 : 6, 7);
        break;
      case function_key(2, 0): case kKeyCtrlW:
        *save = true;
        return false;
      case kKeyEsc: case kKeyCtrlQ:
        *save = false;
        return false;
      default:
        if ((k >= 32 && k <= 255) || k == kKeyCharacter) {
          int c = typed_text_byte(k, true);
          if (c < 0) display_bell();
          else type(static_cast<unsigned char>(c));
        }
        break;
    }
    return true;
  }
};

// Asked on Esc with changes: 1 save them, 2 throw them away, anything else go on.
int ask_about_changes() {
  return ask_three_way(11, 10, colour(kColourError), " The memo was changed ",
                       "Save the changes?", "", 1, 1);
}

}  // namespace

int edit_text_lines(const char* title, int top, int left, int bottom, int right,
                    std::vector<std::string>* lines, bool* changed) {
  const std::vector<std::string> original = *lines;
  if (lines->empty()) lines->push_back(std::string());
  const std::vector<std::string> start = *lines;
  Editor e;
  e.lines = lines;
  e.top = top, e.left = left, e.bottom = bottom, e.right = right;
  e.window = win_open({.top = top, .left = left, .bottom = bottom, .right = right,
                       .attribute = kEditorAttr, .frame = kDoubleFrame, .frame_attr = kFrameAttr,
                       .title = title, .title_attr = kFrameAttr, .keep_cursor = true,
                       .shadow = right < 78 && bottom < 24});
  Window* w = win_get(e.window);
  e.rows = w && w->height > 0 ? w->height : 1;
  e.cols = w && w->width > 0 ? w->width : 1;
  cursor_shape(4, 7);
  const Zone close_box[1] = {{static_cast<int16_t>(left + 1), static_cast<int16_t>(top),
                              static_cast<int16_t>(left + 3), static_cast<int16_t>(top),
                              static_cast<int16_t>(kKeyEsc), 0}};
  bool save = false;
  for (;;) {
    e.keep_cursor_shown();
    e.draw();
    key_accept_characters(true);
    input_wait();
    int k = press_button(close_box, 1);
    key_accept_characters(false);
    if (k < 0) continue;
    if (e.key(static_cast<uint16_t>(k), &save)) continue;
    if (save || !e.changed) break;
    int answer = ask_about_changes();
    win_select(e.window);
    if (answer == 1) {
      save = true;
      break;
    }
    if (answer == 2) break;
  }
  win_cursor(-1, -1);
  cursor_shape(6, 7);
  win_close(e.window);
  if (changed) *changed = save && *lines != start;
  if (!save) *lines = original;
  return save ? kTextEditSave : kTextEditCancelled;
}

}  // namespace kovu

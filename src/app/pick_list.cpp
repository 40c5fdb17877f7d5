// The multi-column choice list of the pickers. See picker.h.
//
// Items fill the rows left to right; one screen shows `columns` x `height` items and
// scrolls by whole rows: the row of the current item is always on the screen, and a
// move past the last (first) row shown brings the next (previous) row in. Page keys
// move the current item and the rows shown by one screen.
#include <algorithm>

#include "app/picker.h"
#include "kit/dialogs.h"
#include "kit/field.h"
#include "kit/input.h"
#include "kit/screen.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr int16_t kCloseCode = 0x7FFF;

// Letters of code page 866 without regard to case: Latin and Cyrillic.
uint8_t fold_case(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);  // а..п
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);  // р..я
  if (c == 0xF1) return 0xF0;                                           // ё
  return c;
}

struct ListState {
  int top = 0, left = 0;  // first inner cell on the screen
  PickListLayout layout;
  std::vector<std::string> shown;  // items fitted to the item length
  std::vector<std::u32string> shown_characters;  // the same as characters, when given
  int current = 0;
  int first_row = 0;
  uint32_t list_attr = 0, highlight_attr = 0;

  int count() const { return static_cast<int>(shown.size()); }
  int rows_in_all() const { return (count() + layout.columns - 1) / layout.columns; }
  int row_of(int index) const { return index / layout.columns; }
};

void draw_item(const ListState& s, int index) {
  int row = s.row_of(index) - s.first_row;
  if (row < 0 || row >= s.layout.height) return;
  int column = s.left + s.layout.column_of(index % s.layout.columns);
  const uint32_t attr = index == s.current ? s.highlight_attr : s.list_attr;
  if (!s.shown_characters.empty()) {
    std::u32string text = s.shown_characters[static_cast<size_t>(index)];
    text.resize(static_cast<size_t>(s.layout.item_length), U' ');
    scr_put_characters(s.top + row, column, text.data(), static_cast<int>(text.size()), attr);
    return;
  }
  std::string text = s.shown[static_cast<size_t>(index)];
  text.resize(static_cast<size_t>(s.layout.item_length), ' ');
  scr_put(s.top + row, column, text.data(), static_cast<int>(text.size()), attr, 0);
}

void draw_all(const ListState& s) {
  const std::string blank(static_cast<size_t>(s.layout.width), ' ');
  for (int row = 0; row < s.layout.height; ++row) {
    scr_put(s.top + row, s.left, blank.data(), s.layout.width, s.list_attr, 0);
    for (int j = 0; j < s.layout.columns; ++j) {
      int index = (s.first_row + row) * s.layout.columns + j;
      if (index < s.count()) draw_item(s, index);
    }
  }
}

// Makes `index` current, scrolling the rows so that it shows.
void move_to(ListState& s, int index) {
  if (s.count() == 0) return;
  index = std::clamp(index, 0, s.count() - 1);
  int previous = s.current;
  s.current = index;
  int row = s.row_of(index);
  int first = s.first_row;
  if (row < first) first = row;
  if (row >= first + s.layout.height) first = row - s.layout.height + 1;
  if (first != s.first_row) {
    s.first_row = first;
    draw_all(s);
    return;
  }
  draw_item(s, previous);
  draw_item(s, index);
}

// One screen on or back: the current item and the rows shown move together.
void page(ListState& s, int direction) {
  if (s.count() == 0) return;
  const int screen = s.layout.columns * s.layout.height;
  const int last_first = std::max(0, s.rows_in_all() - s.layout.height);
  s.current = std::clamp(s.current + direction * screen, 0, s.count() - 1);
  s.first_row = std::clamp(s.first_row + direction * s.layout.height, 0, last_first);
  const int row = s.row_of(s.current);
  if (row < s.first_row) s.first_row = row;
  if (row >= s.first_row + s.layout.height) s.first_row = row - s.layout.height + 1;
  draw_all(s);
}

// The next item after the current one (wrapping) that starts with the letter.
int letter_jump(const ListState& s, uint8_t letter) {
  const uint8_t wanted = fold_case(letter);
  for (int step = 1; step <= s.count(); ++step) {
    int index = (s.current + step) % s.count();
    const std::string& item = s.shown[static_cast<size_t>(index)];
    if (!item.empty() && fold_case(static_cast<uint8_t>(item[0])) == wanted) return index;
  }
  return -1;
}

// A key, or for a click the code of what it hit: kCloseCode, or 1 + the slot of an
// item on the screen (row by row); 0 for a click on nothing.
int next_input(const ListState& s, int close_row, int close_column) {
  for (;;) {
    input_wait();
    if (!mouse_present || key_waiting()) return key_read();
    std::vector<Zone> zones;
    if (close_row >= 0)
      zones.push_back({static_cast<int16_t>(close_column), static_cast<int16_t>(close_row),
                       static_cast<int16_t>(close_column + 2), static_cast<int16_t>(close_row),
                       kCloseCode, 0});
    for (int row = 0; row < s.layout.height; ++row)
      for (int j = 0; j < s.layout.columns; ++j) {
        int column = s.left + s.layout.column_of(j);
        zones.push_back({static_cast<int16_t>(column), static_cast<int16_t>(s.top + row),
                         static_cast<int16_t>(column + s.layout.item_length - 1),
                         static_cast<int16_t>(s.top + row),
                         static_cast<int16_t>(1 + row * s.layout.columns + j), 0});
      }
    int selected = 0;
    int code = choose(zones.data(), static_cast<int>(zones.size()), 0, &selected);
    if (code >= 0) return code == kCloseCode ? -kCloseCode : -code;
  }
}

}  // namespace

PickListLayout pick_list_layout(int width, int height, int longest) {
  PickListLayout l;
  l.width = std::max(width, 1);
  l.height = std::max(height, 1);
  l.item_length = std::clamp(longest, 1, l.width);
  l.columns = std::max(1, (l.width - 2) / (l.item_length + 2));
  int spare = l.width - l.columns * l.item_length;
  l.gap = spare / (l.columns + 1);
  l.margin = (spare % (l.columns + 1)) / 2;
  return l;
}

namespace {
template <class Text>
Text shortened(const Text& text, int width) {
  if (width < 1) return Text();
  if (static_cast<int>(text.size()) <= width) return text;
  if (width <= 3) return text.substr(0, static_cast<size_t>(width));
  const size_t tail = static_cast<size_t>(width - 3) / 2;
  const size_t head = static_cast<size_t>(width - 3) - tail;
  return text.substr(0, head) + Text(3, '.') + text.substr(text.size() - tail);
}
}  // namespace

std::string shorten_cells(const std::string& text, int width) { return shortened(text, width); }
std::u32string shorten_cells(const std::u32string& text, int width) {
  return shortened(text, width);
}

int pick_list(int top, int left, int bottom, int right, uint32_t list_attr,
              uint32_t highlight_attr, const std::vector<std::string>& items, int start,
              bool framed, const PickListOptions& options) {
  ListState s;
  const int inset = framed ? 1 : 0;
  s.top = top + inset;
  s.left = left + inset;
  int longest = 1;
  for (const std::string& item : items) longest = std::max(longest, static_cast<int>(item.size()));
  if (options.item_cap > 0) longest = std::min(longest, options.item_cap);
  s.layout = pick_list_layout(right - left + 1 - 2 * inset, bottom - top + 1 - 2 * inset, longest);
  for (const std::string& item : items) s.shown.push_back(shorten_cells(item, s.layout.item_length));
  if (options.characters.size() == items.size())
    for (const std::u32string& item : options.characters)
      s.shown_characters.push_back(shorten_cells(item, s.layout.item_length));
  s.list_attr = list_attr;
  s.highlight_attr = highlight_attr;
  s.current = s.count() > 0 ? std::clamp(start, 0, s.count() - 1) : 0;
  s.first_row = std::max(0, s.row_of(s.current) - s.layout.height + 1);
  draw_all(s);

  const int k = s.layout.columns;
  // The kit puts the close box on a frame's top line from its second cell.
  const int close_row = framed ? top : options.close_row;
  const int close_column = framed ? left + 1 : options.close_column;
  for (;;) {
    if (options.on_move && s.count() > 0) options.on_move(s.current);
    int key = next_input(s, close_row, close_column);
    if (key < 0) {
      if (key == -kCloseCode) return -1;
      int index = s.first_row * k + (-key - 1);
      if (index < s.count()) {
        move_to(s, index);
        return index;
      }
      continue;
    }
    switch (key) {
      case kKeyEnter:
        if (s.count() > 0) return s.current;
        break;
      case kKeyEsc: return -1;
      case kKeyF1: return -2;
      case kKeyLeft:
        if (s.current > 0) move_to(s, s.current - 1);
        break;
      case kKeyRight:
        if (s.current + 1 < s.count()) move_to(s, s.current + 1);
        break;
      case kKeyUp:
        if (s.current - k >= 0) move_to(s, s.current - k);
        break;
      case kKeyDown:
        // From the row above a short last row, Down goes to its last item.
        if (s.current + k < s.count()) move_to(s, s.current + k);
        else if (s.row_of(s.count() - 1) > s.row_of(s.current)) move_to(s, s.count() - 1);
        break;
      case kKeyPgUp: page(s, -1); break;
      case kKeyPgDn: page(s, 1); break;
      case kKeyHome: move_to(s, 0); break;
      case kKeyEnd: move_to(s, s.count() - 1); break;
      default:
        if (key > ' ' && key < 0x100 && s.count() > 0) {
          int index = letter_jump(s, static_cast<uint8_t>(key));
          if (index >= 0) move_to(s, index);
        }
        break;
    }
  }
}

}  // namespace kovu

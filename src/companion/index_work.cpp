// The companion's index work. See index_work.h.
//
// The kit's failures (a file that is there but does not open as an index, a tag whose
// keys cannot be computed, a full disk) are shown with their reason before the
// companion goes on with what the kit returned, as the companion's own texts say.
// Every build leaves the table's whole-file lock held (the CDX layer's rule): it is
// let go at once, so that other programs are not kept waiting while a box is shown.
#include "companion/index_work.h"

#include <cstring>
#include <vector>

#include "base/text_routines.h"
#include "companion/result_box.h"
#include "companion/tag_list.h"
#include "companion/tag_rows.h"
#include "engine/cdx.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/input_field.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "platform/cp866.h"
#include "platform/display.h"
#include "platform/failure_reason.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/key_codes.h"

namespace kovu {

namespace {

constexpr uint32_t kWindowColour = 0x70;
// The name input: long enough for any file name, shown 21 wide.
constexpr int kNameLength = 255;
constexpr int kNameWidth = 21;
const char kNameLabel[] = " Enter index filename to update:";

// The name the user typed as the screen shows it (code page 866).
std::string shown(const std::string& name) { return cp866_from_utf8(name); }

// Reads the index file's name into `typed` in the open window. The key that ended it.
int read_name(std::string* typed, const std::string& initial) {
  std::vector<char> text(static_cast<size_t>(kNameLength) + 1, ' ');
  std::memcpy(text.data(), initial.data(), std::min(initial.size(), static_cast<size_t>(kNameLength)));
  text[kNameLength] = '\0';
  form_field_attr(colour(kColourDialogInput));
  field_add_text(1, 36, text.data());
  field_size(kNameLength, kNameWidth);
  int key = form_read();
  *typed = std::string(text.data(), kNameLength);
  return key;
}

void show_notice(int window, const char* text) {
  win_select(window);
  win_centre(1, text);
  display_flush();
}

// Lets the whole-file lock of a build go, and tells whether the build worked.
int after_build(int area, int rc) {
  std::string reason = failure_reason();
  table_unlock(area, -1);
  table_select(area);
  if (!reason.empty()) failure_note(reason);
  return rc;
}

int reindex(int area, int file) {
  int window = win_open({.top = 11, .left = 15, .bottom = 15, .right = 65,
                         .attribute = kWindowColour, .frame = kDoubleFrame,
                         .frame_attr = kWindowColour, .shadow = true});
  show_notice(window, "Reindex in process!Wait, please...");
  failure_clear();
  int rc = after_build(area, cdx_reindex(file));
  win_close(window);
  if (rc < 0)
    result_box(colour(kColourError), nullptr, with_failure_reason("Error in reindex process!"));
  else
    result_box(colour(kColourInformation), nullptr, "Reindex sucessesfuly completed");
  return 0;
}

// Builds the index file from the rows in use. The exit code: 1 when it was created.
int create_index(int area, const std::string& path, const TagRows& rows) {
  failure_clear();
  table_select(area);
  int file = cdx_create(path, tag_descriptions(rows), false);
  after_build(area, file);
  if (file < 0) {
    result_box(colour(kColourError), nullptr, with_failure_reason("Error creating index file!"));
    return 0;
  }
  cdx_close(file);
  result_box(colour(kColourInformation), nullptr, "Index file sucessesfuly created!");
  return 1;
}

// The name with its extension (from the last "." of its file name) replaced by ".cdx".
std::string with_index_extension(const std::string& name) {
  std::string base = name_part(name, true, false);
  return base + extension_in_case_of(base, ".CDX");
}

}  // namespace

std::string index_name_default(const std::string& table_path) {
  return with_index_extension(last_component(table_path));
}

std::string index_name_for_input(const std::string& typed, const std::string& table_path) {
  std::string name = text_trim(typed, Blank::kSpaceOrNul);
  if (name.empty()) name = table_path;
  return resolve_name_case(with_index_extension(name));
}

int index_work_run(int area, const std::string& table_path) {
  int window = win_open({.top = 8, .left = 10, .bottom = 12, .right = 70,
                         .attribute = kWindowColour, .frame = kDoubleFrame,
                         .frame_attr = kWindowColour,
                         .title = " Index or Reindex (.CDX) ",
                         .title_attr = kWindowColour, .shadow = true});
  win_write(1, 1, kNameLabel);
  std::string typed;
  int key = read_name(&typed, index_name_default(table_path));
  if (key == kKeyEsc) {
    win_close(window);
    return 0;
  }
  std::string path = index_name_for_input(typed, table_path);
  table_select(area);
  failure_clear();
  int file = cdx_open(path);
  int code = 0;
  if (file >= 0) {
    int choice = ask_two_way(10, 10, colour(kColourDialogWindow), "   Index file  ",
                             "      Reindex                    Edit        ");
    if (choice == 1) {
      code = reindex(area, file);
    } else if (choice == 2) {
      TagRows rows;
      tag_rows_fill(rows, file);
      if (tag_list(rows, " Edit tag info ", area) >= 0) code = create_index(area, path, rows);
    }
  } else {
    if (file_exists(path))
      result_box(colour(kColourError), " Error ",
                 with_failure_reason("Error opening index " + shown(last_component(path)) + "!"));
    std::string question = "Index not found.~CREATE " + text_upper(shown(last_component(path))) + "?";
    if (ask_ok_cancel(10, 10, nullptr, question.c_str(), "", 0) == 1) {
      TagRows rows;
      if (tag_list(rows, " Input tag info ", area) >= 0) code = create_index(area, path, rows);
    }
  }
  cdx_close_all(area);
  win_close(window);
  return code;
}

}  // namespace kovu

// Storage of the program's globals, and what is worked out from them. See session.h.
#include "session/session.h"

#include "engine/table.h"
#include "kit/picture.h"
#include "platform/file_names.h"

namespace kovu {

bool record_view = true;
int16_t current_area = -1;
std::string table_path;
std::string program_path;
std::string companion_path;
bool create_mode = false;
bool calculator_only = false;
std::string date_display_format;
std::string date_input_format;
int main_top = 0, main_left = 0, main_rows = 20, main_width = 79;
bool configured_columns = false, configured_rows = false;
int record_name_column = 4;
int record_value_column = 15;
ChartSettings chart_settings;

std::string current_dir_path() {
  std::string dir = current_directory();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string table_full_path() {
  WorkArea* wa = table_area(current_area);
  std::string name = wa && wa->name ? wa->name : table_path;
  if (!name.empty() && name[0] == '/') return name;
  std::string dir = current_directory();
  if (dir == "./") return name;  // the directory cannot be had: the name as it is
  return dir + name;
}

// The year in full: a picture with a two-digit year would read every date typed in it
// back in one century. Two digits typed into the year are completed by the kit's
// century window instead.
const char* record_date_picture() {
  static std::string source, picture;
  static bool built = false;
  if (!built || source != date_input_format) {
    source = date_input_format;
    std::string p = source;
    if (p.find('C') == std::string::npos) {
      size_t at = p.find("YYYY");
      if (at != std::string::npos) p.replace(at, 4, "CCYY");
      else if ((at = p.find("YY")) != std::string::npos) p.replace(at, 2, "CCYY");
    }
    picture = p;
    built = true;
  }
  return picture.c_str();
}

const char* record_datetime_picture() {
  static std::string source, picture;
  const std::string date = record_date_picture();
  if (picture.empty() || source != date) {
    source = date;
    picture = date.empty() ? std::string(kDateTimePicture) : date + " 99:99:99";
  }
  return picture.c_str();
}

}  // namespace kovu

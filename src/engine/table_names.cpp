// Names of tables and their companion files: the extension rule and the name part.
#include "base/text_routines.h"
#include "engine/table.h"

#include "platform/file_names.h"

namespace kovu {

std::string name_with_extension(const std::string& name, const std::string& extension) {
  std::string result = text_trim_right(name.substr(0, kMaxTableName), Blank::kSpaceOrNul);
  for (size_t i = result.size(); i > 0; --i) {
    char c = result[i - 1];
    if (c == '/') break;
    if (c == '.') return result;
  }
  if (result.empty() || result.back() == '/') return result;
  return result + extension_in_case_of(result, extension);
}

std::string name_part(const std::string& path, bool keep_directory, bool keep_extension) {
  std::string part = keep_directory ? path : last_component(path);
  if (keep_extension) return part;
  size_t file_start = part.rfind('/');
  file_start = file_start == std::string::npos ? 0 : file_start + 1;
  size_t dot = part.rfind('.');
  if (dot != std::string::npos && dot > file_start) part.resize(dot);
  return part;
}

}  // namespace kovu

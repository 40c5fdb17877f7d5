// The prompt for the structure file's name: " Create structure file " with the default
// name in the input line. See save_structure.h.
#include <string>

#include "structure/name_prompt.h"
#include "structure/save_structure.h"

namespace kovu {

std::string ask_structure_file_name(const std::string& default_name) {
  bool cancelled = false;
  return ask_name_line(" Create structure file ", " Enter structure filename:", default_name,
                       &cancelled);
}

}  // namespace kovu

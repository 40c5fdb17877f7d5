// Temporary files with unique names made from a template (mkstemp).
#pragma once

#include <string>

namespace kovu {

// Creates and opens a new file in `directory` (with its trailing '/', or "" for the
// current one) named from the template, whose trailing X characters are replaced.
// Returns the descriptor and sets *path, or -1.
int file_create_temporary(const std::string& directory, const std::string& name_template,
                          std::string* path);

}  // namespace kovu

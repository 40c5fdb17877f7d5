// Choosing a field by typing its name or number into a small prompt. The field list
// of the structure tools takes this place once it can be called from here; callers see
// only pick_field.
#include "commands/pick_field.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/command_dialogs.h"
#include "core/globals.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "kit/dialogs.h"
#include "kit/palette.h"

namespace kovu {

int pick_field(const char* title) {
  WorkArea* wa = table_area(current_area);
  if (!wa) return 0;
  std::string typed;
  if (!ask_text(10, 15, 14, 65, title, " Enter field name or number:", 11, 11, &typed)) return 0;
  size_t a = typed.find_first_not_of(' ');
  if (a == std::string::npos) return 0;
  typed = typed.substr(a, typed.find_last_not_of(' ') - a + 1);
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  table_select(current_area);
  int number = 0;
  if (std::isdigit(static_cast<unsigned char>(typed[0]))) number = std::atoi(typed.c_str());
  else number = field_number_by_name(typed.c_str());
  if (number < 1 || number > wa->field_count) {
    char text[80];
    std::snprintf(text, sizeof text, "Fields name %s not found!", typed.c_str());
    message_box(10, 15, 15, 60, colour(kColourError), nullptr, text);
    return 0;
  }
  return number;
}

}  // namespace kovu

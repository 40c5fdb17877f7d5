// Choosing a field for a command through the field list in its pick mode.
#include "commands/pick_field.h"

#include "structure/field_list.h"

namespace kovu {

int pick_field(const char* title) {
  int16_t chosen = field_list_standard(title, kListPick);
  return chosen > 0 ? chosen : 0;
}

}  // namespace kovu

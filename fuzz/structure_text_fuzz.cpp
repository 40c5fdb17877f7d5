// Fuzz target for the structure description reader: any bytes are read as a
// description. Every field taken must be one a table can hold (a stored name, a known
// type, a width the type allows), and the text the program writes for those fields
// must read back into the same fields and (when the statement fits) path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "structure/save_structure.h"
#include "structure/structure_text.h"

using namespace kovu;

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "structure_text_fuzz: %s\n", what);
  std::abort();
}

void check_field(const FieldDesc& f) {
  size_t n = strnlen(f.name, 11);
  require(n > 0 && n <= 10, "name length");
  for (size_t i = 0; i < n; ++i) {
    char c = f.name[i];
    require((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_', "name character");
  }
  bool fixed = (f.type == 'D' && f.length == 8) || (f.type == 'L' && f.length == 1) ||
               (f.type == 'M' && f.length == 10);
  bool sized = (f.type == 'C' || f.type == 'N' || f.type == 'F') && f.length >= 1 &&
               f.length <= 999;
  require(fixed || sized, "type and width");
  require(f.type == 'N' || f.type == 'F' ? f.decimals <= f.length : f.decimals == 0,
          "decimals");
}

bool same_fields(const StructureDescription& a, const StructureDescription& b) {
  if (a.fields.size() != b.fields.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const FieldDesc& x = a.fields[i];
    const FieldDesc& y = b.fields[i];
    if (std::strcmp(x.name, y.name) != 0 || x.type != y.type || x.length != y.length ||
        x.decimals != y.decimals)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StructureDescription d = structure_parse(reinterpret_cast<const char*>(data), size);
  for (const FieldDesc& f : d.fields) check_field(f);
  require(d.path.size() <= static_cast<size_t>(kMaxStatementLength), "path length");
  require(d.path.find(';') == std::string::npos, "path holds a semicolon");
  std::string written = structure_text_for((d.path.empty() ? "/t/T" : d.path) + ".DBF", d.fields.data(),
                                           static_cast<int>(d.fields.size()));
  StructureDescription back = structure_parse(written.data(), written.size());
  require(same_fields(d, back), "fields read back");
  // "= " + path + ".DBF Structure " must fit in one statement to come back whole.
  if (d.path.size() + 17 <= static_cast<size_t>(kMaxStatementLength))
    require(back.path == (d.path.empty() ? "/t/T" : d.path), "path read back");
  return 0;
}

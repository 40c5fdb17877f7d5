// The end of a failed invariant check. See dcheck.h.
#include "base/dcheck.h"

#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace kovu {

void dcheck_failed(const char* condition, const char* file, int line) {
  console_write_error(std::string(file) + ":" + std::to_string(line) +
                      ": invariant does not hold: " + condition + "\n");
  std::abort();
}

}  // namespace kovu

// Stand-in for the configuration table reader: the defaults stay in force.
#include "core/jobs.h"

namespace kovu {

void read_configuration() {}

}  // namespace kovu

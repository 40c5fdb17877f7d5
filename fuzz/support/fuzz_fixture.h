// What the fuzz targets share: field specs for their fixture tables and one temporary
// directory per process that is removed, with everything in it, when the process ends.
#pragma once

#include <string>

#include "engine/table.h"

namespace kovu::fuzzing {

FieldSpec field(const char* name, char type, int length, int decimals = 0);
// A fresh directory under /tmp whose name starts with `prefix`; at exit the engine is
// shut down and the directory removed. Aborts when no directory can be made.
std::string fixture_directory(const char* prefix);

}  // namespace kovu::fuzzing

// The configuration table: the program's geometry, record-view columns, colours and
// chart settings (kept in session/session.h and kit/palette.h, where the parts that use
// them read them), read once at start-up from "KOVUCFG.DBF" (version byte 0xDB, one
// setting per record in the numeric field PAR_VALUE).
#pragma once

#include <cstdint>
#include <string>

#include "session/session.h"

namespace kovu {

// Where the configuration table is looked for: beside the program, then in the user's
// configuration directory. "" when neither holds one.
std::string configuration_path(const std::string& program);
// Reads the table at `path` into the settings; the geometry pairs are taken only when
// they fit a screen of `screen_rows` x `screen_columns` and make a usable main screen
// (at least kMinimumMainColumns columns and one data row). Returns 0 when the table was
// read, -1 when it was missing or not a configuration table (defaults stay).
//
// A table found but not of use, in whole or in part (it cannot be opened, it is not
// marked as a configuration table or has no numeric PAR_VALUE, it holds fewer records
// than the settings take, its geometry makes no usable screen), leaves a notice that
// says what is wrong; configuration_notice() gives it, "" when there is none.
int read_configuration_from(const std::string& path, int screen_rows, int screen_columns);

constexpr int kMinimumMainColumns = 40;  // main_width + 1
constexpr int kMinimumMainRows = 1;      // main_rows
constexpr int kConfigurationRecords = 122;

const std::string& configuration_notice();
// Shows the notice once, in a message box in the built-in error colour (the
// configuration's own colours may be what is wrong); later calls show nothing.
void show_configuration_notice();

}  // namespace kovu

// The code page the user chose to read every table in: the --codepage switch for one
// run, and the setting kept for every run beside the start mode, in the user's
// configuration directory ($XDG_CONFIG_HOME/kovu/code-page, else ~/.config/kovu).
//
// The setting file is text: one code page number (437, 852, 1251, ...) on its first
// line; 0, an empty file or no file mean each table's own mark (header byte 29). The
// switch wins over the setting; --codepage=0 reads each table's own mark for this run
// whatever the setting says.
#pragma once

#include <string>
#include <vector>

namespace kovu {

// The file that holds the setting for this user ("" when there is no directory).
std::string code_page_setting_path();
// The page the setting names, 0 for none. A file that names no page known here is
// reported in *problem (and reads as 0).
int read_code_page_setting(const std::string& path, std::string* problem);

// Takes every "--codepage=<n>" (or "--codepage <n>") out of the arguments (argv[0]
// stays first); the last one counts. *page is its number, -1 when there was none; *problem says what was wrong
// with one that names no page known here.
std::vector<char*> take_code_page_switch(int argc, char** argv, int* page, std::string* problem);

// Settles the page every table is read in from the switch (-1: none given) and the
// setting; a problem with either goes to standard error and the tables' own marks are
// read instead. False when the switch named no known page (the program should end).
bool settle_code_page(int switch_page, const std::string& switch_problem);

}  // namespace kovu

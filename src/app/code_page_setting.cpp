// The chosen code page: the switch and the setting. See code_page_setting.h.
#include "app/code_page_setting.h"

#include <cstring>

#include "engine/table_code_page.h"
#include "platform/code_pages.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kovu {

namespace {

constexpr char kSwitch[] = "--codepage=";

// A page number as typed: digits only, and a page known here (or 0).
bool parse_page(const std::string& text, int* page) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *page = std::stoi(text);
  return *page == 0 || code_page_known(*page);
}

std::string unknown_page(const std::string& what, const std::string& text) {
  return what + " \"" + text + "\" names no code page this program reads (it reads " +
         code_pages_known_text() + "; 0 reads each table's own mark)";
}

}  // namespace

std::string code_page_setting_path() {
  std::string dir = user_config_directory();
  return dir.empty() ? std::string() : dir + "/code-page";
}

int read_code_page_setting(const std::string& path, std::string* problem) {
  if (path.empty() || !file_exists(path)) return 0;
  bool read_only = false;
  int fd = file_open_existing(path, &read_only);
  if (fd < 0) {
    if (problem) *problem = "the code page setting " + path + " cannot be read";
    return 0;
  }
  char bytes[64];
  int64_t got = file_read_at(fd, 0, bytes, sizeof bytes - 1);
  file_close(fd);
  if (got < 0) {
    if (problem) *problem = "the code page setting " + path + " cannot be read";
    return 0;
  }
  std::string text(bytes, static_cast<size_t>(got));
  text = text.substr(0, text.find('\n'));
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return 0;
  text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  int page = 0;
  if (!parse_page(text, &page)) {
    if (problem) *problem = unknown_page("the code page setting " + path, text);
    return 0;
  }
  return page;
}

std::vector<char*> take_code_page_switch(int argc, char** argv, int* page, std::string* problem) {
  std::vector<char*> kept;
  *page = -1;
  for (int i = 0; i < argc; ++i) {
    // "--codepage=1251", or "--codepage 1251" as users of other programs type it.
    const bool joined = std::strncmp(argv[i], kSwitch, sizeof kSwitch - 1) == 0;
    const bool apart = std::strcmp(argv[i], "--codepage") == 0 && i + 1 < argc;
    if (i > 0 && (joined || apart)) {
      std::string text = joined ? argv[i] + sizeof kSwitch - 1 : argv[++i];
      int n = 0;
      if (parse_page(text, &n)) {
        *page = n;
        problem->clear();
      } else {
        *problem = unknown_page("--codepage", text);
      }
      continue;
    }
    kept.push_back(argv[i]);
  }
  kept.push_back(nullptr);
  return kept;
}

bool settle_code_page(int switch_page, const std::string& switch_problem) {
  if (!switch_problem.empty()) {
    console_write_error("kovu: " + switch_problem + ".\n");
    return false;
  }
  if (switch_page >= 0) return code_page_choose(switch_page);
  std::string problem;
  int page = read_code_page_setting(code_page_setting_path(), &problem);
  if (!problem.empty()) console_write_error("kovu: " + problem + ".\n");
  code_page_choose(page);
  return true;
}

}  // namespace kovu

// The manual page kovu(1) against the program: its switches are the ones "kovu --help"
// names and the command line takes, its keys are the main screen's key table, it has
// the usual sections, and man renders it without a warning.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop_state.h"
#include "platform/key_codes.h"
#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace kovu {
namespace {

// Pulls the tag lines of a section out of the page's source, reduces them to plain switches or key
// codes, and compares the resulting sets with what the program reports. Switches are compared with
// both the help output and classify_argument, keys with the key table, and each comparison runs in
// both directions so that neither side can gain an entry alone. The render test is the one that
// reads the built page, so it needs the page to have been generated first. The tests share no
// state and can run in any order.
std::string manual_source() { return std::string(KOVU_SOURCE_DIR) + "/doc/kovu.1.in"; }
std::string manual_built() { return std::string(KOVU_BINARY_DIR) + "/doc/kovu.1"; }

// A file that cannot be opened gives an empty list and no error, so a missing page shows up later,
// as a failed comparison in the test that reads it.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tag lines (the line after each .TP) of a section of the page, as plain text: the
// macro name dropped, font changes and quotes removed, "\-" made "-".
std::vector<std::string> section_tags(const std::string& section) {
  std::vector<std::string> tags;
  auto lines = lines_of(manual_source());
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH", 0) == 0) {
      // A title of several words is quoted in the source, so both spellings are accepted. Any
      // other heading ends the section.
      inside = line == ".SH " + section || line == ".SH \"" + section + "\"";
      continue;
    }
    // The .TP has to stand alone on its line, and one on the last line has no tag to read.
    if (!inside || line != ".TP" || i + 1 >= lines.size()) continue;
    std::string tag = lines[i + 1];
    if (tag.rfind(".", 0) == 0) {
      size_t blank = tag.find(' ');
      // Cuts the macro up to the first blank; a macro without arguments leaves an empty tag.
      tag = blank == std::string::npos ? std::string() : tag.substr(blank + 1);
    }
    std::string plain;
    for (size_t k = 0; k < tag.size(); ++k) {
      if (tag[k] == '\\' && k + 1 < tag.size() && tag[k + 1] == 'f') {
        // Two here and one from the loop's own step pass the backslash, the f and a one-letter
        // font name, so "\fB\-v\fR" comes out as "-v".
        k += 2;  // a font change: \fR, \fB, \fI, \fP
      } else if (tag[k] == '\\' && k + 1 < tag.size() && tag[k + 1] == '-') {
        plain += '-';
        ++k;
      } else if (tag[k] != '"') {
        plain += tag[k];
      }
    }
    tags.push_back(plain);
  }
  return tags;
}

// The switches a text names: "/" and a letter or "?" (the letter in capitals), "-" and
// one, or "--" and a word, standing on their own.
std::set<std::string> switches_in(const std::string& text) {
  auto opens = [](char c) { return std::strchr(" \t\n,;([", c) != nullptr; };
  auto closes = [](char c) { return c == '\0' || std::strchr(" \t\n,;.)]", c) != nullptr; };
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::set<std::string> found;
  for (size_t k = 0; k < text.size(); ++k) {
    // Keeps out a hyphen inside a word, as in "read-only", and the second hyphen of "--help".
    if (k > 0 && !opens(text[k - 1])) continue;
    std::string word;
    if ((text[k] == '/' || text[k] == '-') && k + 1 < text.size() &&
        (text[k + 1] == '?' || letter(text[k + 1]))) {
      word = text.substr(k, 2);
      // Only the slash form is folded: "/h" becomes "/H", while "-v" and "-V" stay two switches.
      if (word[0] == '/') word[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
    } else if (text.compare(k, 2, "--") == 0 && k + 2 < text.size() && std::islower(text[k + 2])) {
      size_t end = k + 2;
      while (end < text.size() && (std::islower(text[end]) || text[end] == '-')) ++end;
      word = text.substr(k, end - k);
    } else {
      continue;
    }
    // The character after the word decides: "/usr" yields "/u" followed by "s" and is dropped,
    // "--version," is kept. The end of the text counts as a closing character.
    if (closes(k + word.size() < text.size() ? text[k + word.size()] : '\0')) found.insert(word);
  }
  return found;
}

// The empty configuration directory keeps the user's own settings out of the result. setsid starts
// the program without a controlling terminal, and -w waits for it to end. The exit status is not
// looked at; the caller checks for empty output.
std::string help_output() {
  testing::TempDir dir;
  std::string out;
  testing::run_command("XDG_CONFIG_HOME='" + dir.path() + "' setsid -w '" +
                           testing::kovu_binary() + "' --help 2>&1 </dev/null",
                       &out);
  return out;
}

TEST(Manual, SwitchesAreThoseTheHelpNamesAndTheCommandLineTakes) {
  std::string help = help_output();
  ASSERT_FALSE(help.empty());
  std::set<std::string> in_help = switches_in(help);
  std::set<std::string> in_manual;
  for (const std::string& tag : section_tags("OPTIONS"))
    for (const std::string& s : switches_in(tag)) in_manual.insert(s);
  EXPECT_EQ(in_manual, in_help);
  // Two empty sets would also be equal, so this proves that the parser found switches of both
  // kinds.
  EXPECT_TRUE(in_help.count("/?") && in_help.count("--version")) << help;
  // Every switch named is one the program takes...
  for (const std::string& s : in_manual)
    EXPECT_NE(classify_argument(s), Switch::kNone) << s;
  // ...and every one-letter switch it takes is named (with "/", or the "-" form itself).
  for (int c = 33; c < 127; ++c) {
    for (char lead : {'/', '-'}) {
      std::string argument{lead, static_cast<char>(c)};
      if (classify_argument(argument) == Switch::kNone) continue;
      std::string slash{'/', static_cast<char>(std::toupper(c))};
      EXPECT_TRUE(in_manual.count(argument) || in_manual.count(slash))
          << argument << " is taken but not in the manual";
    }
  }
}

// A key as the manual names it, as codes of the key table (a letter in either case).
std::vector<uint16_t> key_codes_of(const std::string& name) {
  static const std::map<std::string, uint16_t> named = {
      {"Up", kKeyUp},          {"Down", kKeyDown},        {"PgUp", kKeyPgUp},
      {"PgDn", kKeyPgDn},      {"Ctrl-PgUp", kKeyCtrlPgUp}, {"Ctrl-PgDn", kKeyCtrlPgDn},
      {"Home", kKeyHome},      {"End", kKeyEnd},          {"Right", kKeyRight},
      {"Left", kKeyLeft},      {"Tab", kKeyTab},          {"Shift-Tab", kKeyShiftTab},
      {"Ctrl-Right", kKeyCtrlRight}, {"Ctrl-Left", kKeyCtrlLeft}, {"Enter", kKeyEnter},
      {"Space", kKeySpace},    {"Del", kKeyDel},          {"Ins", kKeyIns},
      {"Esc", kKeyEsc},        {"Alt-X", kKeyAltX},
  };
  if (auto it = named.find(name); it != named.end()) return {it->second};
  static const char* const modifiers[] = {"", "Shift-", "Ctrl-", "Alt-"};
  // The index doubles as the modifier argument of function_key, so the order of the array matters:
  // "Alt-F2" gives function_key(2, 3).
  for (int modifier = 3; modifier >= 0; --modifier) {
    std::string prefix = std::string(modifiers[modifier]) + "F";
    if (name.rfind(prefix, 0) != 0) continue;
    std::string number = name.substr(prefix.size());
    // "F11" matches no number and ends as an unknown key, while a bare "F" falls through to the
    // letter case below.
    for (int n = 1; n <= 10; ++n)
      if (number == std::to_string(n)) return {function_key(n, modifier)};
  }
  // A control code is the capital's distance from "@": "Ctrl-A" is 65 - 64 = 1. A small letter
  // after "Ctrl-" is not accepted.
  if (name.size() == 6 && name.rfind("Ctrl-", 0) == 0 && std::isupper(static_cast<unsigned char>(name[5])))
    return {static_cast<uint16_t>(name[5] - '@')};
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])))
    return {static_cast<uint16_t>(std::toupper(name[0])), static_cast<uint16_t>(std::tolower(name[0]))};
  if (name.size() == 1) return {static_cast<uint16_t>(static_cast<unsigned char>(name[0]))};
  // An empty result means an unknown name, which the caller reports.
  return {};
}

TEST(Manual, KeysAreTheMainScreensKeyTable) {
  std::set<uint16_t> in_manual;
  for (const std::string& tag : section_tags("KEYS")) {
    std::stringstream names(tag);
    for (std::string name; std::getline(names, name, ',');) {
      // A part of blanks only is trimmed to an empty name and so fails as an unknown key.
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      auto codes = key_codes_of(name);
      EXPECT_FALSE(codes.empty()) << "no such key: " << name;
      in_manual.insert(codes.begin(), codes.end());
    }
  }
  std::set<uint16_t> in_table;
  for (int i = 0; i < key_table_size(); ++i) in_table.insert(key_table_entry(i).key);
  for (uint16_t key : in_table) EXPECT_TRUE(in_manual.count(key)) << "key 0x" << std::hex << key << " is not in the manual";
  // A letter stands for two codes, so the table must hold both its capital and its small form to
  // pass here.
  for (uint16_t key : in_manual) EXPECT_TRUE(in_table.count(key)) << "key 0x" << std::hex << key << " is in the manual only";
}

TEST(Manual, HasTheUsualSectionsInOrder) {
  std::vector<std::string> sections;
  for (const std::string& line : lines_of(manual_source()))
    if (line.rfind(".SH ", 0) == 0) sections.push_back(line.substr(4));
  const std::vector<std::string> usual = {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS",
                                          "FILES", "ENVIRONMENT", "\"EXIT STATUS\""};
  size_t at = 0;
  // Further sections may stand between the usual ones. The count stops at the first one not found
  // in its place: without FILES it stays at 5.
  for (const std::string& s : sections)
    if (at < usual.size() && s == usual[at]) ++at;
  EXPECT_EQ(at, usual.size()) << "sections out of order or missing";
}

TEST(Manual, RendersWithoutWarnings) {
  if (testing::run_command("command -v man >/dev/null", nullptr) != 0)
    GTEST_SKIP() << "man is not installed";
  std::string warnings;
  // The order of the redirections matters: stderr goes to the captured output first, then the page
  // itself is thrown away.
  int rc = testing::run_command("MANWIDTH=80 man --warnings -l '" + manual_built() +
                                    "' 2>&1 >/dev/null",
                                &warnings);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(warnings, "");
  std::string text;
  ASSERT_EQ(testing::run_command("MANWIDTH=80 man -l '" + manual_built() + "' 2>/dev/null", &text), 0);
  EXPECT_NE(text.find("EXIT STATUS"), std::string::npos);
  EXPECT_EQ(text.find("@KOVU_"), std::string::npos) << "every placeholder is filled in";
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t characters = 0;  // UTF-8: every byte but the continuation bytes
    // A two-byte letter such as C3 A9 counts once, because A9 & C0 is 80.
    for (unsigned char c : line) characters += (c & 0xC0) != 0x80;
    EXPECT_LE(characters, 80u) << line;
  }
}

}  // namespace
}  // namespace kovu

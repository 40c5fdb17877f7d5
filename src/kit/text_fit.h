// Texts fitted to the room that shows them, so that a long name never runs through the
// frame of its window and no reason is cut: shortened to a number of cells, or broken
// into lines for the standard message box.
//
// A path loses the middle of its directory part first, and its name is kept whole
// while there is room: "/home/ann/.../people.dbf". A text that is not a path, or a
// name too long even on its own, loses its middle: "abcd...wxyz". Both keep their
// first and last characters, which tell most; cuts never split a UTF-8 character.
#pragma once

#include <string>

namespace kovu {

// The text cut in its middle to at most `width` bytes ("..." marks the cut).
std::string fit_middle(const std::string& text, int width);
// The path shortened to at most `width` bytes as above.
std::string fit_path(const std::string& path, int width);
// prefix + path + suffix in at most `width` bytes, the path shortened to make room
// (the whole line cut in its middle when the prefix and suffix alone are too long).
std::string fit_line_with_path(const std::string& prefix, const std::string& path,
                               const std::string& suffix, int width);

// The standard message box: rows 10-15, columns 15-60. kMessageWidth is the widest line
// it shows inside its frame, with a blank on either side.
constexpr int kMessageLeft = 15, kMessageRight = 60;
constexpr int kMessageWidth = 36;

// The text with every line longer than `width` broken at blanks (a word longer than the
// width is cut into pieces).
std::string fit_message(const std::string& text, int width = kMessageWidth);

// The columns of a message box widened for a line too long for the standard box (more
// than 38 cells) that still fits the 80 columns with its frame and margins: that line
// plus 9 columns, centred. False, and the standard columns, for a shorter or a longer
// line.
bool widened_message_columns(int longest_line, int* left, int* right);
// The length of the text's longest line.
int longest_line(const std::string& text);

}  // namespace kovu

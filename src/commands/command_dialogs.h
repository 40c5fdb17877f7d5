// The small dialogs the record commands share: a framed window in the dialog colour
// with its title on the frame, and the prompts for one number, two numbers and a text
// typed into an input line.
//
// Each prompt edits a copy and hands it back only when the form ends with Enter (or
// Ctrl-W); Esc, and every other key that ends a form, leaves the caller's value as it
// was and answers 0.
#pragma once

#include <cstdint>
#include <string>

namespace kovu {

int dialog_open(int top, int left, int bottom, int right, const char* title);

// Takes the exclusive form of the table for work that rewrites it (pack, zap, insert),
// without waiting; when another program has the table open, says so ("The table is
// open in another program") and answers false. A true answer is ended with
// table_exclusive_end.
bool exclusive_or_say(int area);

// One number after `prompt` on inner row 1. 1 entered, 0 given up.
int ask_number(int top, int left, int bottom, int right, const char* title,
               const char* prompt, int32_t* value);
// A start and an end number on inner rows 1 and 2.
int ask_number_pair(int top, int left, int bottom, int right, const char* title,
                    const char* first_prompt, const char* second_prompt, int32_t* first,
                    int32_t* second);
// A text of `length` characters shown `width` wide on inner row 2 below `prompt` on
// row 1; `text` is padded or cut to `length`.
int ask_text(int top, int left, int bottom, int right, const char* title, const char* prompt,
             int length, int width, std::string* text);

}  // namespace kovu

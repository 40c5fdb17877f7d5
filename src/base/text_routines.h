// Small routines on texts shared by every layer: trimming blanks, filling and padding,
// and the ASCII case of letters.
//
// What counts as a blank depends on where the text comes from, so every trim names
// its kind of blank (Blank below); the default is the blank of field values and of
// what is typed into an input, the space alone. Case is changed for ASCII letters only,
// never through the process locale: field names, keywords, index keys and file
// extensions must compare the same everywhere.
//
// The NUL-terminated routines never write past the terminator they are given or, for
// text_fill and text_pad, past n characters and one terminator.
#pragma once

#include <string>
#include <string_view>

#include "base/text_routines.h"

namespace kovu {

enum class Blank {
  kSpace,           // ' ': field values and what is typed into an input
  kSpaceOrNul,      // ' ' or NUL: names padded with either (field and tag names)
  kSpaceTabOrNul,   // ' ', tab or NUL: file names and expressions typed into an input
  kWhiteSpace,      // ' ' and tab, line feed, vertical tab, form feed, carriage return
                    // (C's isspace): numbers read from text
  kWordBreak,       // ' ', carriage return, line feed, tab or NUL: between the words of
                    // a structure description
  kControlOrSpace,  // every byte from 1 to 32: expression text (NUL ends it)
  kUpToSpace,       // every byte from 0 to 32: names handed to the index engine
};

constexpr bool text_is_blank(char c, Blank kind = Blank::kSpace) {
  const unsigned char u = static_cast<unsigned char>(c);
  switch (kind) {
    case Blank::kSpace: return u == ' ';
    case Blank::kSpaceOrNul: return u == ' ' || u == 0;
    case Blank::kSpaceTabOrNul: return u == ' ' || u == '\t' || u == 0;
    case Blank::kWhiteSpace: return u == ' ' || (u >= '\t' && u <= '\r');
    case Blank::kWordBreak: return u == ' ' || u == '\r' || u == '\n' || u == '\t' || u == 0;
    case Blank::kControlOrSpace: return u >= 1 && u <= ' ';
    case Blank::kUpToSpace: return u <= ' ';
  }
  return false;
}

// The text without the blanks at its start and end, or at its end only.
std::string text_trim(std::string_view text, Blank kind = Blank::kSpace);
std::string text_trim_right(std::string_view text, Blank kind = Blank::kSpace);

constexpr char text_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char text_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// The text with its ASCII letters in upper case; in lower case; the first in upper and
// the rest in lower case (as names are shown: "Amount", "January").
std::string text_upper(std::string text);
std::string text_lower(std::string text);
std::string text_capitalised(std::string text);

// Removes leading blanks in place; returns the text.
char* text_ltrim(char* text);
// Removes trailing blanks in place; returns the text.
char* text_rtrim(char* text);
// Writes n copies of c and a terminator (nothing but the terminator for n <= 0);
// returns the destination.
char* text_fill(char* destination, char c, int n);
// Appends copies of c until the text is n characters long; a longer text is left as
// it is. The text must have room for n characters and a terminator.
char* text_pad(char* text, char c, int n);

}  // namespace kovu

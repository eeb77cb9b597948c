/*
 * Sorts character codes into the classes by which the script scanner finds words, names, numbers
 * and operators, and matches round brackets. The tests take unsigned codes from at(), which may be
 * called with any position, so scanning loops can look ahead without a bounds check.
 */
#pragma once
// Character classes of the signal-script scanner. Positions past the text read as code 0.

#include <cstddef>
#include <string>

namespace tarvelo::formats::script_chars {

// The cast keeps bytes above 127 positive, so the >= 65 tests see them as large codes.
inline unsigned at(const std::string& text, std::size_t pos) {
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0u;
}
// Code 0 counts as blank too, so a loop that skips blanks needs its own end test.
inline bool is_blank(unsigned c) { return c <= 32; }
inline bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }
// From 65 up everything counts, which takes in letters and "_" but also braces and non-ASCII
// bytes.
inline bool is_word_char(unsigned c) { return c == '-' || c == '.' || c == '/' || is_digit(c) || c >= 65; }
inline bool is_word_start(unsigned c) { return is_word_char(c) || c == '('; }
inline bool is_declaration_operator(unsigned c) {
  switch (c) {
    case '!':
    case '"':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
inline bool is_name_start(unsigned c) { return c >= 65 && c <= 122; }
inline bool is_name_char(unsigned c) { return is_digit(c) || is_name_start(c); }
inline bool is_number_char(unsigned c) { return is_digit(c) || c == '.'; }
inline bool is_operator_start(unsigned c) {
  switch (c) {
    case '!':
    case '#':
    case '&':
    case '-':
    case '<':
    case '=':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// Position after the ")" that matches the "(" at open, counting brackets before end.
inline bool match_bracket(const std::string& text, std::size_t open, std::size_t end, std::size_t& after) {
  // The character at open must be the "(" itself. For "(a(b))" the depth goes 1, 2, 1, 0 and after
  // becomes 6.
  int depth = 0;
  for (std::size_t p = open; p < end && p < text.size(); ++p) {
    if (text[p] == '(') {
      ++depth;
    } else if (text[p] == ')') {
      if (--depth == 0) {
        after = p + 1;
        return true;
      }
    }
  }
  return false;
}

}  // namespace tarvelo::formats::script_chars

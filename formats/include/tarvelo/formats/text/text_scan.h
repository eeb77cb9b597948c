#pragma once
// What the readers of content text scan alike: the C locale's white space, blanks, and the
// bracket that closes a block's body.

#include <cstddef>
#include <string_view>

namespace tarvelo::formats {

// White space as isspace gives it in the "C" locale.
constexpr bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Every control character and the space: what separates the tokens of STF-like text.
inline bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Where the ")" closing a body that starts at `from` stands, brackets inside quotes and nested
// pairs passed over; `limit` when there is none before it.
inline std::size_t closing_bracket(std::string_view text, std::size_t from, std::size_t limit) {
  bool quoted = false;
  int depth = 0;
  std::size_t end = from;
  for (; end < limit; ++end) {
    const char c = text[end];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')') {
      if (depth == 0) break;
      --depth;
    }
  }
  return end;
}

}  // namespace tarvelo::formats

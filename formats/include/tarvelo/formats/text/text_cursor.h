#pragma once
// Two light ways over SIMIS text without a tree: a token cursor, and keyword ranges.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// Walks a text token by token (white space: the six ASCII space characters). Does not own it.
struct TextCursor {
  std::string_view text;
  std::size_t position = 0;

  // Next token ("(", ")", a quoted string without its quotes, or a word); nothing at the end.
  // The token is a view into `text`, valid as long as the text is.
  std::optional<std::string_view> next_token();
  // Passes the rest of a block whose "(" has been read, up to and including its ")", or to the
  // end of the text: the brackets counted are the tokens next_token would give as "(" and ")".
  void skip_block();
};

// A byte range [begin, end) of a text.
struct StfRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Body range of the first block `name (` starting inside `within`, found at a word boundary
// (bytes 0x20 and below are blank). Case-sensitive: callers lower-case the text first.
std::optional<StfRange> find_stf_block(std::string_view text, std::string_view name, StfRange within);

// First token at or after `position` and before `end`; "" when there is none. Positions past the
// text are clamped to it.
std::string read_stf_token(std::string_view text, std::size_t position, std::size_t end);

// Tokens of the range in order, up to the first place where no token can be read.
std::vector<std::string> split_stf_tokens(std::string_view text, StfRange range);

}  // namespace tarvelo::formats

/*
 * Reads words and blocks from text in two ways. TextCursor walks forward and remembers its
 * position, with next_token for what is wanted and skip_block for what is not; both must split the
 * bytes alike or the bracket depth goes wrong. The stf functions keep no state: they work on
 * offsets into the whole text, and find_stf_block yields a range that read_stf_token and
 * split_stf_tokens can read.
 */
#include "tarvelo/formats/text/text_cursor.h"

#include "tarvelo/formats/text/text_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvelo::formats {
namespace {

bool is_bracket(char c) { return c == '(' || c == ')'; }

// What ends a word, looked up a byte at a time: route files run to megabytes of short tokens.
enum TokenClass : unsigned char { kWord, kSpace, kBracket };
// Entries not set here stay 0, which is kWord, so kWord has to remain the first enumerator. A
// quote is kWord too, and is therefore tested before words are read.
constexpr auto kTokenClass = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c)
    if (is_c_space(static_cast<char>(c))) table[c] = kSpace;
  table['('] = table[')'] = kBracket;
  return table;
}();

}  // namespace

// A missing result means the end of the text; an empty pair of quotes gives an empty token, and a
// quote that never closes takes the rest of the text. A token is a view into text.
std::optional<std::string_view> TextCursor::next_token() {
  position = std::min(position, text.size());
  const std::size_t size = text.size();
  while (position < size && kTokenClass[static_cast<unsigned char>(text[position])] == kSpace) ++position;
  if (position >= size) return std::nullopt;
  const char c = text[position];
  if (is_bracket(c)) return text.substr(position++, 1);
  if (c == '"') {
    std::size_t start = position + 1, stop = start;
    while (stop < size && text[stop] != '"') ++stop;
    position = stop < size ? stop + 1 : stop;
    return text.substr(start, stop - start);
  }
  std::size_t start = position;
  while (position < size && kTokenClass[static_cast<unsigned char>(text[position])] == kWord) ++position;
  return text.substr(start, position - start);
}

// Scans the bytes as next_token reads them, without making the tokens: blocks passed over are
// most of a route file.
void TextCursor::skip_block() {
  const std::size_t size = text.size();
  const char* const p = text.data();
  std::size_t i = std::min(position, size);
  // The count starts at 1 because the opening bracket has already been read. From a ( b ) ) c the
  // depth goes 2, 1, 0 and the cursor stops right after the second closing bracket.
  std::size_t depth = 1;
  while (i < size) {
    const char c = p[i];
    const unsigned char k = kTokenClass[static_cast<unsigned char>(c)];
    if (k == kSpace) {
      ++i;
    } else if (k == kBracket) {
      ++i;
      if (c == '(') {
        ++depth;
      } else if (--depth == 0) {
        break;
      }
    } else if (c == '"') {
      const std::size_t start = i + 1;
      const void* quote = start < size ? std::memchr(p + start, '"', size - start) : nullptr;
      const std::size_t stop = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - p) : size;
      i = stop < size ? stop + 1 : stop;
      // A quoted bracket is a bracket token all the same.
      if (stop - start == 1 && is_bracket(p[start])) {
        if (p[start] == '(') {
          ++depth;
        } else if (--depth == 0) {
          break;
        }
      }
    } else {
      while (i < size && kTokenClass[static_cast<unsigned char>(p[i])] == kWord) ++i;
    }
  }
  position = i;
}

// Finds the first block called name that starts in the range, at whatever depth. The name needs a
// blank or the start of the text before it and a bracket after it, so size does not match sizes (
// 1 ). The result leaves out the brackets and outer blanks: size ( 3m ) gives 7 to 9.
std::optional<StfRange> find_stf_block(std::string_view text, std::string_view name, StfRange within) {
  const std::size_t n = name.size();
  const std::size_t size = text.size();
  const std::size_t limit = std::min(size, within.end);
  if (size < n + 1) return std::nullopt;
  for (std::size_t i = within.begin; i < limit; ++i) {
    if (i + n >= size) return std::nullopt;
    if (i > 0 && !is_blank(text[i - 1])) continue;
    if (text.compare(i, n, name) != 0) continue;
    std::size_t k = i + n;
    while (k < size && is_blank(text[k])) ++k;
    if (k >= size || text[k] != '(') continue;
    std::size_t p = k + 1;
    if (p >= limit) return std::nullopt;
    std::size_t b = p;
    while (b < size && is_blank(text[b])) ++b;
    std::size_t e = closing_bracket(text, b, limit);
    // A body whose leading blanks run past the limit is empty, never an inverted range.
    e = std::max(e, b);
    while (e > b && is_blank(text[e - 1])) --e;
    return StfRange{b, e};
  }
  return std::nullopt;
}

// An empty string stands alike for no text, a bracket in first place and an empty pair of quotes.
std::string read_stf_token(std::string_view text, std::size_t position, std::size_t end) {
  const std::size_t limit = std::min(text.size(), end);
  std::size_t i = position;
  if (i >= limit) return {};
  while (i < limit && is_blank(text[i])) ++i;
  if (i >= limit) return {};
  if (text[i] == '"') {
    std::size_t start = i + 1, stop = start;
    while (stop < limit && text[stop] != '"') ++stop;
    return std::string(text.substr(start, stop - start));
  }
  if (is_bracket(text[i])) return {};
  std::size_t stop = i;
  while (stop < limit && !is_blank(text[stop]) && !is_bracket(text[stop])) ++stop;
  return std::string(text.substr(i, stop - i));
}

std::vector<std::string> split_stf_tokens(std::string_view text, StfRange range) {
  std::vector<std::string> tokens;
  const std::size_t limit = std::min(text.size(), range.end);
  if (range.begin >= range.end) return tokens;
  std::size_t pos = range.begin;
  while (pos < range.end) {
    std::string token = read_stf_token(text, pos, limit);
    // The list ends at the first bracket or empty pair of quotes: a "b c" ( d ) gives a and b c.
    if (token.empty()) break;
    // Move past the token just read: it starts at the first non-blank byte from pos.
    std::size_t i = pos;
    while (i < limit && is_blank(text[i])) ++i;
    // These steps repeat the rules of read_stf_token so that i ends where the token did; change
    // both together.
    if (i < limit && text[i] == '"') {
      ++i;
      while (i < limit && text[i] != '"') ++i;
      if (i < limit) ++i;
    } else {
      while (i < limit && !is_blank(text[i]) && !is_bracket(text[i])) ++i;
    }
    while (i < limit && is_blank(text[i])) ++i;
    tokens.push_back(std::move(token));
    if (i <= pos) break;
    pos = i;
  }
  return tokens;
}

}  // namespace tarvelo::formats

#pragma once
// SIMIS text: bytes to UTF-8 text, and the bracket notation `name ( values children )` to a tree.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

// One bracketed block of a text file. The root passed to parse_text_blocks stands for the file.
struct TextBlock {
  std::string name;                 // keyword before "(", ASCII-lower-cased; empty for a bare "("
  std::vector<std::string> values;  // words and quoted strings directly inside, as written
  std::vector<TextBlock> children;  // blocks directly inside, in file order

  TextBlock() = default;
  TextBlock(const TextBlock&) = default;
  TextBlock(TextBlock&&) noexcept = default;
  TextBlock& operator=(const TextBlock&) = default;
  TextBlock& operator=(TextBlock&&) noexcept = default;
  // Tears deep trees down iteratively so that no input can exhaust the stack.
  ~TextBlock();

  // First child whose name equals `name` byte for byte; null when none.
  const TextBlock* find_child(std::string_view name) const;
  // First value of the first child named `name`; "" when there is none or it has no values.
  std::string child_text(std::string_view name) const;
  // values[index] when the whole value is a number in the "C" locale, else `fallback`.
  double number(std::size_t index, double fallback) const;
  // First descendant named `name`, each child before its own children; never the block itself.
  const TextBlock* find_depth_first(std::string_view name) const;
  // First descendant named `name`, level by level (children, then grandchildren, ...).
  const TextBlock* find_breadth_first(std::string_view name) const;
};

// Blocks nested deeper than this end parsing with an error.
inline constexpr std::size_t max_text_block_depth = 256;

// File bytes to UTF-8: a file starting with FF FE is converted from UTF-16LE, anything else is
// returned unchanged. On failure returns nothing and assigns the message to *error (if given).
std::optional<std::string> read_text_utf8(std::string_view bytes, std::string* error);

// Appends the blocks of `text` to `root`. True when the root has at least one child block.
// Malformed brackets never fail; nesting deeper than max_text_block_depth stops parsing,
// returns false and assigns the message to *error (if given).
bool parse_text_blocks(std::string_view text, TextBlock& root, std::string* error = nullptr);

// Copy with the ASCII letters A to Z lower-cased; every other byte kept.
std::string lower_copy(std::string_view text);

}  // namespace tarvelo::formats

/*
 * Splits text into tokens and builds a tree of TextBlocks from them. A word directly before an
 * opening bracket names a child block, other words become values of the innermost open block, and
 * the caller's root stands for the top level. Tokens are views into the text, while blocks hold
 * their own strings, so the tree may outlive the text.
 */
#include "tarvelo/formats/text/text_blocks.h"

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/formats/text/text_scan.h"

#include <string>

namespace tarvelo::formats {
namespace {

bool equals_lower(std::string_view token, std::string_view lower) {
  if (token.size() != lower.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The raw body of an alphabet block: one value, which may hold brackets.
std::size_t read_alphabet_body(std::string_view text, std::size_t pos,
                               std::vector<std::string_view>& tokens) {
  // Brackets inside the body would confuse the parser, so the body is reduced to one token: the
  // quoted part, or else the first word. The closing bracket is left for tokenize to read as
  // usual.
  const std::size_t end = closing_bracket(text, pos, text.size());
  std::size_t i = pos;
  while (i < end && is_c_space(text[i])) ++i;
  std::string_view value;
  if (i < end && (text[i] == '"' || text[i] == '\'')) {
    char q = text[i];
    std::size_t start = i + 1, stop = start;
    while (stop < end && text[stop] != q) ++stop;
    value = text.substr(start, stop - start);
  } else {
    std::size_t stop = i;
    while (stop < end && !is_c_space(text[stop])) ++stop;
    value = text.substr(i, stop - i);
  }
  if (!value.empty() && value != "(" && value != ")") tokens.push_back(value);
  return end;
}

std::vector<std::string_view> tokenize(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && is_c_space(text[i])) ++i;
    if (i >= text.size()) break;
    char c = text[i];
    if (c == '(' || c == ')') {
      tokens.push_back(text.substr(i, 1));
      ++i;
      if (c == '(' && tokens.size() >= 2 && equals_lower(tokens[tokens.size() - 2], "alphabet"))
        i = read_alphabet_body(text, i, tokens);
      continue;
    }
    if (c == '"') {
      std::size_t start = i + 1, stop = start;
      while (stop < text.size() && text[stop] != '"') ++stop;
      tokens.push_back(text.substr(start, stop - start));
      i = stop < text.size() ? stop + 1 : stop;
      continue;
    }
    // A quote inside a word is an ordinary character here: ab"c d" gives the two tokens ab"c and
    // d".
    std::size_t start = i;
    while (i < text.size() && !is_c_space(text[i]) && text[i] != '(' && text[i] != ')') ++i;
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

// Empties the tree through a list, so each block is destroyed without children. Plain member
// destruction would call itself once per level and could exhaust the stack on a deep tree.
TextBlock::~TextBlock() {
  if (children.empty()) return;
  std::vector<TextBlock> pending;
  for (TextBlock& child : children) pending.push_back(std::move(child));
  children.clear();
  while (!pending.empty()) {
    TextBlock block = std::move(pending.back());
    pending.pop_back();
    for (TextBlock& child : block.children) pending.push_back(std::move(child));
    block.children.clear();
  }
}

const TextBlock* TextBlock::find_child(std::string_view wanted) const {
  for (const TextBlock& child : children)
    if (child.name == wanted) return &child;
  return nullptr;
}

std::string TextBlock::child_text(std::string_view wanted) const {
  const TextBlock* child = find_child(wanted);
  if (!child || child->values.empty()) return {};
  return child->values.front();
}

double TextBlock::number(std::size_t index, double fallback) const {
  if (index >= values.size()) return fallback;
  const std::string& value = values[index];
  std::size_t used = 0;
  double v = c_strtod(value, &used);
  // The whole value must be a number: 12 is read, 12m gives the fallback.
  return used == value.size() ? v : fallback;
}

bool parse_text_blocks(std::string_view text, TextBlock& root, std::string* error) {
  const std::vector<std::string_view> tokens = tokenize(text);
  struct Open {
    TextBlock* block;
    bool drop;
  };
  // The pointers stay valid because only the innermost open block gains children, so no vector
  // holding an open block grows.
  std::vector<Open> open{{&root, false}};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i];
    if (token == ")") {
      if (open.size() > 1) {
        bool drop = open.back().drop;
        open.pop_back();
        // A dropped block is parsed like any other and removed when it closes; it is then its
        // parent's last child.
        if (drop) open.back().block->children.pop_back();
      }
      continue;
    }
    bool opens = token == "(";
    bool names = !opens && i + 1 < tokens.size() && tokens[i + 1] == "(";
    if (!opens && !names) {
      open.back().block->values.emplace_back(token);
      continue;
    }
    // The root takes one entry of open, so with a limit of 2 the third nested block is the one
    // refused.
    if (open.size() > max_text_block_depth) {
      if (error) *error = "blocks nested deeper than " + std::to_string(max_text_block_depth) + " levels";
      return false;
    }
    TextBlock& parent = *open.back().block;
    parent.children.emplace_back();
    TextBlock& child = parent.children.back();
    bool drop = false;
    if (names) {
      child.name = lower_copy(token);
      drop = child.name == "comment" || child.name == "skip" || child.name == "_skip";
      ++i;
    }
    open.push_back({&child, drop});
  }
  // False without a message means that no block is in the tree, as when the text is empty or holds
  // loose words alone.
  return !root.children.empty();
}

}  // namespace tarvelo::formats

// Tokens and the block tree of a text shape.
#include <tarvelo/formats/shapes/shape_text.h>
#include <tarvelo/formats/text/text_blocks.h>
#include <tarvelo/formats/text/text_scan.h>

namespace tarvelo::formats {

namespace {

// Returns false so that callers can report and leave in one statement. A null error pointer just
// drops the message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

// Parentheses are tokens of their own even without spaces around them: `point(1 2)` gives `point`,
// `(`, `1`, `2`, `)`. Quoted text becomes one token without its quotes, spaces included.
std::vector<std::string> tokenize_text_shape(std::string_view text) {
  std::vector<std::string> tokens;
  tokens.reserve(text.size() / 4);  // shapes average more than four bytes per token
  size_t i = 0;
  while (true) {
    while (i < text.size() && is_c_space(text[i])) ++i;
    if (i >= text.size()) break;
    const char c = text[i];
    if (c == '(' || c == ')') {
      tokens.emplace_back(1, c);
      ++i;
    } else if (c == '"') {
      const size_t close = text.find('"', i + 1);
      // A quote that is never closed takes the rest of the text as its token. An empty pair of
      // quotes still yields an empty token.
      const size_t end = close == std::string_view::npos ? text.size() : close;
      tokens.emplace_back(text.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      const size_t start = i;
      while (i < text.size() && !is_c_space(text[i]) && text[i] != '(' && text[i] != ')') ++i;
      tokens.emplace_back(text.substr(start, i - start));
    }
  }
  return tokens;
}

// Expects pos just past the block's opening parenthesis and on success leaves it just past the
// matching closing one. On failure the block may be partly filled.
bool parse_text_shape_block(const std::vector<std::string>& tokens, size_t& pos, TextShapeBlock& block,
                            std::string* error, size_t depth) {
  // The parser calls itself for each nested block, so this limit also bounds its use of the stack.
  if (depth > max_text_shape_depth)
    return fail(error,
                "Text shape nests blocks deeper than " + std::to_string(max_text_shape_depth) + " levels.");
  while (pos < tokens.size()) {
    const std::string& token = tokens[pos];
    if (token == ")") {
      ++pos;
      return true;
    }
    if (token == "(") return fail(error, "Text shape has a block without a name in " + block.name + ".");

    const bool opens = pos + 1 < tokens.size() && tokens[pos + 1] == "(";
    // A label is accepted only after a known token, because `a b (` could also be a value followed
    // by a block. In `5 point (`, with 5 not a known token, 5 stays a value and `point` opens the
    // block on the next pass.
    const bool labelled = !opens && pos + 2 < tokens.size() && tokens[pos + 1] != ")" &&
                          tokens[pos + 2] == "(" && is_known_shape_token(lower_copy(token));
    if (!opens && !labelled) {
      block.items.push_back({token, nullptr});
      ++pos;
      continue;
    }
    auto child = std::make_unique<TextShapeBlock>();
    child->name = lower_copy(token);
    if (labelled) child->label = tokens[pos + 1];
    pos += labelled ? 3 : 2;
    if (!parse_text_shape_block(tokens, pos, *child, error, depth + 1)) return false;
    // Child blocks and plain values share one list, which preserves their order in the text for
    // the binary writer.
    block.items.push_back({{}, std::move(child)});
  }
  return fail(error, "Text shape ends inside " + block.name + ".");
}

// Parsing starts at the first `shape (` pair in any letter case. Tokens before it are skipped, and
// those after its closing parenthesis are not looked at.
std::optional<TextShapeBlock> parse_text_shape(const std::vector<std::string>& tokens, std::string* error) {
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (lower_copy(tokens[i]) != "shape" || tokens[i + 1] != "(") continue;
    TextShapeBlock root;
    root.name = "shape";
    size_t pos = i + 2;
    if (!parse_text_shape_block(tokens, pos, root, error)) return std::nullopt;
    return root;
  }
  fail(error, "Text shape has no shape block.");
  return std::nullopt;
}

}  // namespace tarvelo::formats

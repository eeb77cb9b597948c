/*
 * Builds the block tree from the token stream and offers lookups by name, ignoring ASCII case. A
 * token is held back until the next one shows its role: before "(" it names a new block, otherwise
 * it is a value of the innermost open block. In "fog ( 10 )", fog becomes a block and 10 its
 * value.
 */
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_cursor.h"
#include "tarvelo/formats/text/token_numbers.h"
#include "tarvelo/formats/world/environment_file.h"

namespace tarvelo::formats {

const EnvironmentBlock* EnvironmentBlock::find(std::string_view child_name) const {
  for (const EnvironmentBlock& child : children) {
    if (equals_ascii_nocase(child.name, child_name)) return &child;
  }
  return nullptr;
}

// The pointers follow file order and refer into children, so they last only while that vector is
// unchanged.
std::vector<const EnvironmentBlock*> EnvironmentBlock::find_all(std::string_view child_name) const {
  std::vector<const EnvironmentBlock*> found;
  for (const EnvironmentBlock& child : children) {
    if (equals_ascii_nocase(child.name, child_name)) found.push_back(&child);
  }
  return found;
}

std::optional<EnvironmentBlock> build_environment_tree(std::string_view text, std::string* error) {
  EnvironmentBlock root;
  // Open blocks, innermost last. A block's address is stable while it is open: only the
  // innermost block gains children.
  std::vector<EnvironmentBlock*> open{&root};
  std::optional<std::string_view> pending;
  TextCursor cursor{text};
  while (std::optional<std::string_view> token = cursor.next_token()) {
    if (*token == "(") {
      EnvironmentBlock& parent = *open.back();
      // A "(" with no token held back opens a block with an empty name.
      parent.children.push_back(EnvironmentBlock{std::string(pending.value_or(std::string_view())), {}, {}});
      pending.reset();
      // open also counts the root, so its size equals the depth of the new block; exactly
      // max_text_block_depth levels are accepted.
      if (open.size() > max_text_block_depth) {
        if (error) *error = "blocks nested deeper than " + std::to_string(max_text_block_depth) + " levels";
        return std::nullopt;
      }
      open.push_back(&parent.children.back());
      continue;
    }
    if (pending) {
      open.back()->values.emplace_back(*pending);
      pending.reset();
    }
    if (*token == ")") {
      if (open.size() == 1) return root;  // a stray ")" ends the root; the rest is not read
      open.pop_back();
    } else {
      pending = *token;
    }
  }
  // Text may end with blocks still open; the last token is kept and no error is raised.
  if (pending) open.back()->values.emplace_back(*pending);
  return root;
}

}  // namespace tarvelo::formats

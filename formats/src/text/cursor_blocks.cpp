/*
 * Reads the values of one bracketed block from a cursor. FieldValues tracks the bracket depth, so
 * next stops at the block's own closing bracket, and finish moves the cursor past whatever was
 * left unread. route_text_utf8 unwraps the envelope before the conversion to UTF-8.
 */
#include "tarvelo/formats/text/cursor_blocks.h"

#include "tarvelo/formats/text/compressed_simis_text.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats {

void skip_block(TextCursor& cursor) { cursor.skip_block(); }

// Brackets of nested blocks are returned as tokens and counted; the block's own closing bracket is
// not returned but sets ran_short_.
std::optional<std::string_view> FieldValues::next() {
  if (depth_ == 0) {
    ran_short_ = true;
    return std::nullopt;
  }
  auto token = cursor_.next_token();
  if (!token) {
    depth_ = 0;
    ran_short_ = true;
    return std::nullopt;
  }
  if (*token == "(") {
    ++depth_;
  } else if (*token == ")") {
    if (--depth_ == 0) {
      ran_short_ = true;
      return std::nullopt;
    }
  }
  return token;
}

void FieldValues::finish() { unwind_to(0); }

// Depth 1 is the block's own level, so this reads nothing unless a nested block is open.
void FieldValues::leave_nested() { unwind_to(1); }

// Reads tokens until the bracket depth is down to `target`; the end of the text ends it too.
void FieldValues::unwind_to(int target) {
  while (depth_ > target) {
    auto token = cursor_.next_token();
    if (!token) {
      depth_ = 0;
    } else if (*token == "(") {
      ++depth_;
    } else if (*token == ")") {
      --depth_;
    }
  }
}

std::optional<std::string> route_text_utf8(std::string_view bytes, std::string* error) {
  std::string unwrapped;
  if (!unwrap_simis_text(bytes, unwrapped, error)) return std::nullopt;
  return read_text_utf8(unwrapped, error);
}

}  // namespace tarvelo::formats

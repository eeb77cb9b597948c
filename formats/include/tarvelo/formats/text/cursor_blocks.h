#pragma once
// Block-level steps over a TextCursor shared by the route text readers (route file, world tiles,
// track database, track sections).

#include "tarvelo/formats/text/text_cursor.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {

// Moves the cursor past the bracket that closes the block it stands in (depth counted from 1),
// or to the end of the text.
void skip_block(TextCursor& cursor);

// The value tokens of one field block, read from a cursor standing after the field's "(". The
// field's own closing bracket is never handed out as a value, so a field that holds fewer values
// than its reader takes cannot swallow the brackets of the blocks around it.
class FieldValues {
 public:
  explicit FieldValues(TextCursor& cursor) : cursor_(cursor) {}
  // The next token inside the field (nested brackets included, as tokens), or nothing at the
  // field's closing bracket or the end of the text. Once nothing was given, nothing follows. The
  // token is a view into the cursor's text.
  std::optional<std::string_view> next();
  // A value was asked for and the field had none left.
  bool ran_short() const { return ran_short_; }
  // Passes the rest of the field up to and including its closing bracket.
  void finish();
  // Passes the rest of the blocks opened inside the field since it began, back to its own level.
  void leave_nested();

 private:
  TextCursor& cursor_;
  void unwind_to(int target);

  int depth_ = 1;
  bool ran_short_ = false;
};

// File bytes to the UTF-8 text that the route readers scan: a compressed SIMIS file is inflated
// first and a binary one refused; then UTF-16LE with its byte-order mark is converted.
std::optional<std::string> route_text_utf8(std::string_view bytes, std::string* error);

}  // namespace tarvelo::formats

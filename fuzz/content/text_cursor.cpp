// The token cursor and the keyword ranges over SIMIS text, as the route and car readers use them.

#include <tarvelo/formats/text/cursor_blocks.h>
#include <tarvelo/formats/text/text_cursor.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarvelo::fuzz::as_text(data, size);
  formats::TextCursor cursor{text};
  std::size_t fields = 0;
  while (const auto token = cursor.next_token()) {
    if (*token != "(") continue;
    // Fields read a few values, then leave the way the readers do: to their end, or their level.
    formats::FieldValues values(cursor);
    for (int i = 0; i < 3 && values.next(); ++i) {
    }
    if (++fields % 2) {
      values.finish();
    } else {
      values.leave_nested();
    }
  }
  formats::TextCursor skipping{text};
  formats::skip_block(skipping);

  const formats::StfRange whole{0, text.size()};
  for (const std::string_view name : {"wagon", "engine", "lights"}) {
    const auto range = formats::find_stf_block(text, name, whole);
    if (!range) continue;
    (void)formats::split_stf_tokens(text, *range);
    (void)formats::read_stf_token(text, range->begin, range->end);
  }
  (void)formats::split_stf_tokens(text, whole);
  return 0;
}

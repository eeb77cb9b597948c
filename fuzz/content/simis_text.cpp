// SIMIS text: the envelope (plain, compressed, binary), the UTF-16 conversion and the block tree.

#include <tarvelo/formats/text/compressed_simis_text.h>
#include <tarvelo/formats/text/cursor_blocks.h>
#include <tarvelo/formats/text/text_blocks.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

// The same bytes go through the classifier, the unwrapper and both UTF-8 readers, whatever the
// earlier calls returned.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  std::string error;
  (void)formats::classify_simis_text(bytes);
  std::string unwrapped;
  (void)formats::unwrap_simis_text(bytes, unwrapped, &error);
  (void)formats::route_text_utf8(bytes, &error);

  const auto text = formats::read_text_utf8(bytes, &error);
  // The block parser needs decoded text, so input that read_text_utf8 turns down ends here.
  if (!text) return 0;
  formats::TextBlock root;
  // The parse's result is not checked: the searches and the loop run over whatever tree root holds
  // afterwards.
  formats::parse_text_blocks(*text, root, &error);
  (void)root.find_depth_first("shape");
  (void)root.find_breadth_first("shape");
  for (const formats::TextBlock& child : root.children) {
    (void)child.child_text(child.name);
    (void)child.number(0, 0.0);
  }
  return 0;
}

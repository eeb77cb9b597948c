// Repaints: a shape with some of its textures replaced.

#include <tarvelo/formats/stock/repaint.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_repaint(tarvelo::fuzz::as_text(data, size));
  return 0;
}

// PNG images as the ACE tool reads them: every colour type and depth, palettes, interlacing.

#include <tarvelo/ace_tool/png_codec.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::tools::decode_png(data, size);
  return 0;
}

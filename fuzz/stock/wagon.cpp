// Wagon and engine files: brakes, couplings, lights, the engine block and its library settings.
// The first half of the input is also merged with the second, as an extension file is.

#include <tarvelo/formats/stock/rolling_stock_text.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  (void)formats::parse_wagon(bytes);

  std::string main(bytes.substr(0, size / 2));
  formats::merge_stf_blocks(main, bytes.substr(size / 2), {"wagon", "engine", "lights"});
  (void)formats::parse_wagon(main);
  return 0;
}

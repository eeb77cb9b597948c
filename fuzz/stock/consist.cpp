// Consists: the engine and wagon entries of a train.

#include <tarvelo/formats/stock/consist.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_consist(tarvelo::fuzz::as_text(data, size));
  return 0;
}

// Environment files: fog, sky layers, satellites, water, precipitation and wind.

#include <tarvelo/formats/world/environment_file.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_environment(tarvelo::fuzz::as_text(data, size));
  return 0;
}

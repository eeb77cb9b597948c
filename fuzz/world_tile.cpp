// World tiles: every kind of placed object.

#include <tarvelo/formats/world_tile.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_world_tile(tarvelo::fuzz::as_text(data, size), "w-000001+000002.w");
  return 0;
}

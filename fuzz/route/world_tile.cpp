// World tiles: every kind of placed object; the input also stands for a tile's file name.

#include <tarvelo/formats/world/world_tile.h>
#include <tarvelo/formats/world/world_tile_name.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  (void)tarvelo::formats::parse_world_tile(bytes, "w-000001+000002.w");
  (void)tarvelo::formats::parse_world_tile_name(bytes.substr(0, 64));
  return 0;
}

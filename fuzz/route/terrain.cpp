// Terrain tiles: the terrain file, and its height buffer (the same bytes, whatever it is named).

#include <tarvelo/formats/world/terrain_tile.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(tarvelo::fuzz::as_text(data, size));
  (void)formats::load_terrain_tile([&](const std::string&) -> std::optional<std::string> { return bytes; },
                                   -16384, 16383);
  return 0;
}

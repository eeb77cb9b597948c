// World sound files: the sound sources placed on a tile.

#include <tarvelo/formats/world/world_sound_file.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_world_sound_file(tarvelo::fuzz::as_text(data, size), "w+000010-000020.ws");
  return 0;
}

// carspawn.dat: the road cars of a route.

#include <tarvelo/formats/route/car_spawner.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_carspawn(tarvelo::fuzz::as_text(data, size));
  return 0;
}

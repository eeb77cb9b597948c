// Route files: the route's id, start, speed limits and environments.

#include <tarvelo/formats/route/route_file.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_route(tarvelo::fuzz::as_text(data, size));
  return 0;
}

// Route signal databases: the signal units with their world positions.

#include <tarvelo/formats/route/route_signal_database.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarvelo::formats::parse_route_signal_database(tarvelo::fuzz::as_text(data, size));
  return 0;
}

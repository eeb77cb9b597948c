// The interior of a 3D cab: switches, displays with their screens and copies, lights, doors.

#include <tarvelo/formats/cabs/cab_interior.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::InteriorDetails details = formats::parse_esd_interior(tarvelo::fuzz::as_text(data, size));
  for (const auto& item : details.switches) (void)details.resolve_link(item.id);
  return 0;
}

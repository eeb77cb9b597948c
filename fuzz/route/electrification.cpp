// Electrification files: supply and catenary types with substations, and electric sections.

#include <tarvelo/formats/route/electrification_file.h>
#include <tarvelo/fuzz/input.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  (void)tarvelo::formats::parse_electric_supply_types(bytes);
  (void)tarvelo::formats::parse_electric_sections(bytes);
  return 0;
}

// tsection.dat: track sections and shapes, merged the way a route's file joins GLOBAL's.

#include <tarvelo/formats/route/track_sections.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tarvelo::fuzz::as_text(data, size);
  formats::TrackSections global = formats::parse_tsection(bytes);
  global.merge(formats::parse_tsection(bytes));
  for (const auto& [id, shape] : global.shapes) {
    for (const formats::TrackShapePath& path : shape.paths) {
      for (const std::uint32_t section : path.sections) (void)global.find_section(section);
    }
  }
  return 0;
}

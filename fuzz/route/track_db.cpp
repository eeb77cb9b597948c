// Track and road databases: nodes, pins, sections and the table of track items.

#include <tarvelo/formats/route/track_database.h>
#include <tarvelo/fuzz/input.h>

namespace formats = tarvelo::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const formats::TrackDatabase tdb = formats::parse_track_db(tarvelo::fuzz::as_text(data, size));
  for (const formats::TrackItem& item : tdb.items) (void)formats::decode_speed_post(item);
  for (const formats::TrackNode& node : tdb.nodes) {
    for (const formats::TrackPin& pin : node.pins) (void)tdb.node(pin.node);
  }
  return 0;
}

// Situation files as another player hands them on: the trains of their sections, and each front
// offset written back as a situation writes it.

#include <tarvelo/fuzz/input.h>
#include <tarvelo/viewer/train/situations/situation_text.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace viewer = tarvelo::viewer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto trains = viewer::parse_situation(tarvelo::fuzz::as_text(data, size));
  for (const viewer::TrainToPlace& train : trains) {
    if (train.role > 2) std::abort();
    for (const auto& place : {train.place, train.rear}) {
      if (!place) continue;
      // The offset's text reads back to the same bits.
      const std::string text = viewer::situation_offset_text(place->offset);
      double back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      if (std::isfinite(place->offset) && back != place->offset) std::abort();
    }
  }
  return 0;
}

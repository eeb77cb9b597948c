// Truncations and byte flips over every route fixture, for every reader: nothing may crash,
// hang or trip the sanitizers, whatever the bytes.

#include "route_content.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <functional>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

// Results are thrown away: a reader fails here by crashing, hanging or setting off a sanitizer.
// Each row pairs a fixture with the reader for its format, so another reader is covered by adding
// a row.
TEST(RouteReadersFuzz, TruncatedAndFlippedFixtures) {
  const auto root = content_fixture_root();
  const auto packed = std::filesystem::path(tarvelo::test_support::test_data()) / "compressed";
  const struct {
    std::filesystem::path file;
    std::function<void(std::string_view)> read;
  } readers[] = {
      {root / "ROUTES/Demo/demo.TRK", [](std::string_view b) { (void)f::parse_route(b); }},
      {root / "GLOBAL/tsection.dat", [](std::string_view b) { (void)f::parse_tsection(b); }},
      {root / "ROUTES/Demo/PATHS/A1.pat", [](std::string_view b) { (void)f::parse_path(b); }},
      {root / "ROUTES/Demo/Demo.tdb", [](std::string_view b) { (void)f::parse_track_db(b); }},
      {packed / "utf16-w-000001+000002.w",
       [](std::string_view b) { (void)f::parse_world_tile(b, "w+000000+000000.w"); }},
  };
  for (const auto& r : readers) {
    const std::string file = read_file(r.file);
    ASSERT_FALSE(file.empty()) << r.file;
    // Steps of three give odd and even lengths in turn, so UTF-16 text is also cut in the middle
    // of a unit.
    for (size_t cut = 0; cut <= file.size(); cut += 3) r.read(std::string_view(file).substr(0, cut));
    std::string flipped = file;
    for (size_t i = 0; i < flipped.size(); i += 5) {
      // The damage adds up, since earlier flips stay in place. As i is a multiple of 5, the mask
      // runs from 17 to 212; it is never zero, so the byte always changes.
      flipped[i] = static_cast<char>(flipped[i] ^ (0x11 + i % 200));
      r.read(flipped);
    }
    // Brackets alone, at any depth.
    r.read(std::string(5000, '('));
    r.read(std::string(5000, ')'));
  }
}

// The probe's engineer requests on a demo root whose start tile slopes: terrain heights across
// the tile border and off the tiles, the probe's own body-sway spring and the DLL keys' repeat.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/formats/world/terrain_tile.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

class ProbeEngineer : public DemoProbeSuite<ProbeEngineer> {
 public:
  static constexpr const char* kDemo = "train-probe-engineer-tests";
  // Tile (0, 0) rises 1 m a sample row northwards and 0.01 m a column eastwards (64 samples 32 m
  // apart); tile (1, 0) stays flat.
  static void prepare() {
    std::vector<std::uint16_t> heights;
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) heights.push_back(static_cast<std::uint16_t>(r * 100 + c));
    std::ofstream out(
        root_->root() / "ROUTES" / "Demo" / "TILES" / (tarvelo::formats::terrain_tile_name(0, 0) + "_y.raw"),
        std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(heights.data()),
              static_cast<std::streamsize>(heights.size() * 2));
  }
};

TEST_F(ProbeEngineer, TerrainIsBilinearInItsTileAndNoneOffTheTiles) {
  Session s = session();
  const std::pair<const char*, const char*> cases[] = {
      {"terrain 0 0", "terrain 32.320"},         // row 32, column 32
      {"terrain 16 -16", "terrain 32.825"},      // half a cell on: 32.5 + 0.325
      {"terrain 1023 -1020", "terrain 63.630"},  // off the grid north-east: its last row and column
      {"terrain 1024 0", "terrain 0.000"},       // the next tile's, which is flat
      {"terrain 0 3000", "terrain none"},        // no tile south of the line
      {"terrain 0", "error usage: terrain X Z"}, {"terrain x 0", "error usage: terrain X Z"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(s.ask(request), answer) << request;
}

TEST_F(ProbeEngineer, TheSpringTrailsAJumpByTheLagAndComesToRest) {
  Session s = session();
  EXPECT_EQ(s.ask("sway reset 0 0 0"), "sway 0.000 0.000 0.000 0.000 0.000 0.000");
  EXPECT_EQ(s.ask("sway 0 5 5 5"), "sway 0.000 0.000 0.000 0.000 0.000 0.000") << "a frame of no time";
  EXPECT_EQ(s.ask("sway 0.02 0.5 0 0"), "sway 0.380 0.000 0.000 25.000 0.000 0.000");
  std::string last;
  for (int i = 0; i < 300; ++i) last = s.ask("sway 0.02 0.5 0 0");
  const std::vector<std::string> w = words(last);
  ASSERT_EQ(w.size(), 7u) << last;
  const double rest[] = {0.5, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(std::stod(w[i + 1]), rest[i], 5e-4) << last;
  EXPECT_EQ(s.ask("sway 0.02 0 0"), "error usage: sway reset|DT X Y Z");
  EXPECT_EQ(s.ask("sway later 0 0 0"), "error usage: sway reset|DT X Y Z");
}

TEST_F(ProbeEngineer, AHeldKeyComesAgainAtEachDelayUntilItsRelease) {
  Session s = session();
  const std::pair<const char*, const char*> held[] = {
      {"keyrep 0 0.6 +65", "keyrep +65"},
      {"keyrep 0.5 0.6", "keyrep"},
      {"keyrep 0.61 0.6", "keyrep +65"},
      {"keyrep 1.1 0.6", "keyrep"},
      {"keyrep 1.22 0.6", "keyrep +65"},
      {"keyrep 1.3 0.6 -65", "keyrep -65"},
      {"keyrep 2.5 0.6", "keyrep"},
      // Pressed again while held: one entry, repeated once.
      {"keyrep 3 0.6 +66", "keyrep +66"},
      {"keyrep 3.1 0.6 +66", "keyrep +66"},
      {"keyrep 3.8 0.6", "keyrep +66"},
      // No repeat without a delay.
      {"keyrep 10 0 +67", "keyrep +67"},
      {"keyrep 20 0", "keyrep"},
      {"keyrep 0 0.6 65", "error bad key event 65"},
      {"keyrep 0", "error usage: keyrep NOW DELAY EVENT..."},
  };
  for (const auto& [request, answer] : held) EXPECT_EQ(s.ask(request), answer) << request;
}

}  // namespace

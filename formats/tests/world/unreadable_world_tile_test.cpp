/*
 * Builds a temporary route with readable, damaged, binary and misnamed tile files and checks which
 * of them are reported as unreadable, and in what words. Each file is loaded through the mounted
 * tree and the result is passed to unreadable_world_tile together with its path. An empty string
 * stands for no report.
 */
#include "tarvelo/formats/world/unreadable_world_tile.h"

#include "route/route_content.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;
using tarvelo::test_support::compressed_simis;

// Whatever keeps a tile from being read is said in the one wording; a tile that reads, and a file
// that is named as no tile, are not.
TEST(UnreadableWorldTile, TilesThatCannotBeReadAreNamedWithTheirReason) {
  const TempTree tree;
  // A tile block without objects still counts as readable, so it must give no message.
  const std::string text = "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile ( )";
  std::string damaged = compressed_simis(text);
  // Cutting six bytes off the end leaves a compressed file that can no longer be unpacked in full.
  damaged.resize(damaged.size() - 6);
  tree.write("ROUTES/R/WORLD/w+000000+000000.w", text);
  tree.write("ROUTES/R/WORLD/w+000001+000000.w", tarvelo::test_support::compressed_binary_world_tile());
  tree.write("ROUTES/R/WORLD/W-000001+000000.W", damaged);
  tree.write("ROUTES/R/WORLD/w+000002+000000.w", compressed_simis(text));
  tree.write("ROUTES/R/WORLD/notes.w", tarvelo::test_support::compressed_binary_world_tile());
  const auto vfs = mount_root(tree.root());
  const auto said = [&](const std::string& name) -> std::string {
    const auto file = vpath("ROUTES/R/WORLD/" + name);
    const auto unreadable = f::unreadable_world_tile(file, f::load_world_tile(*vfs, file));
    return unreadable ? unreadable->text() : std::string();
  };
  EXPECT_EQ(said("w+000000+000000.w"), "");
  EXPECT_EQ(said("w+000002+000000.w"), "");
  EXPECT_EQ(said("w+000001+000000.w"),
            "world tile w+000001+000000.w cannot be read: binary SIMIS file; only text files can be read");
  // Only the start is compared, which leaves the exact decompression reason open. The name keeps
  // the upper case it was asked for with.
  EXPECT_TRUE(
      said("W-000001+000000.W").starts_with("world tile W-000001+000000.W cannot be read: compressed SIMIS "))
      << said("W-000001+000000.W");
  // This file was never written, so a tile that is not found is reported too.
  EXPECT_TRUE(said("w+000003+000000.w").starts_with("world tile w+000003+000000.w cannot be read: "))
      << said("w+000003+000000.w");
  EXPECT_EQ(said("notes.w"), "");
}

/*
 * Checks that compressed SIMIS files go through the same parsers as plain ones and give equal
 * results, and that damaged ones are refused with an exact message. The first test compares parsed
 * tiles and track databases. The second starts from one good compressed file and edits copies of
 * its bytes, so each refusal comes from a single change.
 */
#include "tarvelo/formats/text/compressed_simis_text.h"

#include "route/route_content.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

// The compressed fixtures are written by tests/tools/make_compressed_simis.py from the plain ones.
TEST(CompressedSimisText, CompressedFilesReadLikeTheirPlainForms) {
  const auto plain_root = content_fixture_root() / "ROUTES/Demo";
  const auto packed = std::filesystem::path(tarvelo::test_support::test_data()) / "compressed";
  const std::string name = "w-000001+000002.w";
  const f::WorldTile plain = f::parse_world_tile(read_file(plain_root / "WORLD" / name), name);
  // Two failed parses could compare equal, so the plain tile must be free of errors before it
  // serves as the reference.
  ASSERT_EQ(plain.error, "");
  EXPECT_EQ(f::parse_world_tile(read_file(packed / name), name), plain);
  EXPECT_EQ(f::parse_world_tile(read_file(packed / ("utf16-" + name)), name), plain);
  EXPECT_EQ(f::parse_track_db(read_file(packed / "Demo.tdb")),
            f::parse_track_db(read_file(plain_root / "Demo.tdb")));
}

TEST(CompressedSimisText, DamagedOrBinaryFilesAreErrors) {
  const auto packed = std::filesystem::path(tarvelo::test_support::test_data()) / "compressed";
  const std::string file = read_file(packed / "w-000001+000002.w");
  const std::string name = "w-000001+000002.w";
  EXPECT_EQ(f::parse_world_tile(read_file(packed / "binary-w+000000+000000.w"), "w+000000+000000.w").error,
            "binary SIMIS file; only text files can be read");

  std::string out, error;
  EXPECT_EQ(f::classify_simis_text(file), f::SimisTextEnvelope::Compressed);
  // Cut anywhere after its signature, the file is an error and never an empty tile that reports
  // success.
  for (size_t cut = 8; cut < file.size(); cut += 5) {
    // The parser gets the unchanged tile name, so an error can only come from the shortened bytes.
    const f::WorldTile tile = f::parse_world_tile(std::string_view(file).substr(0, cut), name);
    ASSERT_NE(tile.error, "") << "cut at " << cut;
    ASSERT_TRUE(tile.objects.empty());
  }
  // Bytes 8 to 11 hold the declared inflated size, low byte first. Adding 1 declares one byte too
  // many; taking 2 from that leaves one byte too few.
  std::string wrong_size = file;
  wrong_size[8] = static_cast<char>(wrong_size[8] + 1);
  EXPECT_FALSE(f::unwrap_simis_text(wrong_size, out, &error));
  EXPECT_EQ(error, "compressed SIMIS body is smaller than its declared size");
  wrong_size[8] = static_cast<char>(wrong_size[8] - 2);
  EXPECT_FALSE(f::unwrap_simis_text(wrong_size, out, &error));
  EXPECT_EQ(error, "compressed SIMIS body is larger than its declared size");
  std::string huge = file;
  // This is the top byte of the size, so 0x7F declares close to 2 GiB, which is refused as too
  // large, while 0x10 below passes that limit and fails on the body instead.
  huge[11] = '\x7F';
  EXPECT_FALSE(f::unwrap_simis_text(huge, out, &error));
  EXPECT_EQ(error, "compressed SIMIS file declares an inflated size too large to read");
  std::string false_size = file;  // 256 MiB declared, a few hundred bytes given
  false_size[11] = '\x10';
  EXPECT_FALSE(f::unwrap_simis_text(false_size, out, &error));
  EXPECT_EQ(error, "compressed SIMIS body is smaller than its declared size");
  EXPECT_TRUE(out.empty());
  std::string zero = file;
  zero.replace(8, 4, std::string(4, '\0'));
  EXPECT_FALSE(f::unwrap_simis_text(zero, out, &error));
  EXPECT_EQ(error, "compressed SIMIS file declares no inflated size");
  // Only the refusal is checked here, not its message.
  std::string flipped = file;
  flipped[30] = static_cast<char>(flipped[30] ^ 0xFF);
  EXPECT_FALSE(f::unwrap_simis_text(flipped, out, &error));
  EXPECT_EQ(f::classify_simis_text("SIMISA@@@@@@@@@@JINX0w0t______"), f::SimisTextEnvelope::Plain);
}

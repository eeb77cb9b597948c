// Track items as the DLLs see them: the kinds, the fields of a platform, and the speed posts with
// their flags, units and numbers that do not fit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include <tarvelo/formats/route/track_database.h>

#include "tarvelo/trainplugin/track_item.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

formats::TrackItem speed_post(std::vector<float> numbers) {
  formats::TrackItem item;
  item.kind = formats::TrackItemKind::SpeedPost;
  item.speedpost_values = std::move(numbers);
  return item;
}

// The offset counts bytes in the record the DLLs see, where kind_values starts at 44 and holds
// 32-bit words: +56 is (56 - 44) / 4 = word 3. It must be at least 44 and a multiple of 4, since
// the division drops any remainder. The bits are reinterpreted, not converted.
float f32_at(const dllhost::TrackItem& t, int offset) {
  return std::bit_cast<float>(t.kind_values[(offset - 44) / 4]);
}
// Reads a word that holds an integer; the same word read through f32_at would give an unrelated
// float.
std::int32_t i32_at(const dllhost::TrackItem& t, int offset) {
  return static_cast<std::int32_t>(t.kind_values[(offset - 44) / 4]);
}

TEST(TrackItem, SpeedPostsGiveTheirSpeedInMetresPerSecond) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> numbers;
    std::int32_t flags;  // +44
    float speed;         // +56
    float at_60;
    float at_64;
    std::int32_t at_68;
  };
  // The flags decide how the later numbers are placed. With 0x12 the row -60, 4, 9 gives a speed
  // without its sign, 9 at +60 and 4 as an integer at +68. With 8, the 3 goes to +64 as a float
  // instead. With flags 0 no number is taken as a speed, so 3 lands at +64 and 1 at +60; a NaN
  // flag counts as 0 and sends 80 to +64 the same way.
  const Case cases[] = {
      {{2, 80, 0}, 2, 80 * 0.2777778f, 0, 0, 0},
      {{0x102, 50, 7}, 0x102, 50 * 0.44694445f, 7, 0, 0},  // mph, with the factor DLLs know
      {{3, 99}, 3, 25, 99, 0, 0},                          // the route's limit, unconverted
      {{0x12, -60, 4, 9}, 0x12, 60 * 0.2777778f, 9, 0, 4},
      {{8, 40, 3, 1}, 8, 40 * 0.2777778f, 1, 3, 0},
      {{0, 3, 1}, 0, 0, 1, 3, 0},
      {{}, 0, 0, 0, 0, 0},
      // Numbers that are no numbers or do not fit an integer count as 0.
      {{nan, 80}, 0, 0, 0, 80, 0},
      {{3e10f, 80}, 0, 0, 0, 80, 0},
      {{0x12, 60, nan}, 0x12, 60 * 0.2777778f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The 25 is the route's limit, which shows up only in the row with flags 3.
    const dllhost::TrackItem t = make_track_item(speed_post(c.numbers), 25);
    SCOPED_TRACE(testing::PrintToString(c.numbers));
    EXPECT_EQ(t.kind, 2u);
    EXPECT_EQ(i32_at(t, 44), c.flags);
    // The speed is a product and may differ in its last bits, so it is compared with a tolerance;
    // the numbers below are passed on unchanged and must match exactly.
    EXPECT_FLOAT_EQ(f32_at(t, 56), c.speed);
    EXPECT_EQ(f32_at(t, 60), c.at_60);
    EXPECT_EQ(f32_at(t, 64), c.at_64);
    EXPECT_EQ(i32_at(t, 68), c.at_68);
  }
}

TEST(TrackItem, KindsBeyondCarSpawnersAreSentAsNone) {
  for (auto kind :
       {formats::TrackItemKind::SoundRegion, formats::TrackItemKind::Hazard, formats::TrackItemKind::Empty}) {
    formats::TrackItem item;
    item.kind = kind;
    EXPECT_EQ(make_track_item(item, 0).kind, 0u);
  }
}

TEST(TrackItem, APlatformCarriesItsPositionsNamesAndWaitingData) {
  formats::TrackItem item;
  item.id = 12;
  item.kind = formats::TrackItemKind::Platform;
  item.distance = 33.5f;
  item.sdata_flags = 0xFFFF0000u;
  item.has_pdata = true;
  item.pdata_x = 10;
  item.pdata_z = 20;
  item.pdata_tile_x = -5;
  item.pdata_tile_z = 7;
  item.platform_flags = 0xFFFF0000u;
  item.linked_item = 13;
  item.min_waiting_time = 60;
  item.passengers_waiting = 4;
  item.name = "Перрон";
  item.station = "Town";
  const dllhost::TrackItem t = make_track_item(item, 0);
  EXPECT_EQ(t.id, 12u);
  EXPECT_EQ(t.kind, 3u);
  EXPECT_EQ(t.s_data_number, 33.5f);
  EXPECT_EQ(t.s_data_integer, 0xFFFF0000u);
  // x changes its sign on the way to the DLL while z keeps it.
  EXPECT_EQ(t.p_x, -10.0f);
  EXPECT_EQ(t.p_z, 20.0f);
  // The tile is a negative number in 16 bits: -5 becomes 65536 - 5 = 0xFFFB.
  EXPECT_EQ(t.p_tile_x, 0xFFFBu);
  EXPECT_EQ(t.r_x, 0.0f);  // no second position
  EXPECT_EQ(t.kind_values[0], 0xFFFF0000u);
  EXPECT_EQ(t.kind_values[1], 13u);
  // Word 7 lies at 44 + 7 * 4 = +72.
  EXPECT_EQ(t.kind_values[7], 60u);
  EXPECT_EQ(t.kind_values[8], 4u);
  EXPECT_EQ(t.name, utf8_to_utf16("Перрон"));
  EXPECT_EQ(t.station, u"Town");
}

}  // namespace
}  // namespace tarvelo::trainplugin

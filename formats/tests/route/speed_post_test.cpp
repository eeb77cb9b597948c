/*
 * Checks how the raw numbers of a speed post item become flags, a speed in metres per second, a
 * number and an angle. post() builds the item in memory, so no file is parsed, and bits() compares
 * the resulting floats without any tolerance.
 */
#include "tarvelo/formats/route/track_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using tarvelo::formats::decode_speed_post;
using tarvelo::formats::TrackItem;
using tarvelo::formats::TrackItemKind;

namespace {

TrackItem post(std::vector<float> values) {
  TrackItem item;
  item.kind = TrackItemKind::SpeedPost;
  item.speedpost_values = std::move(values);
  return item;
}

// Copying the bytes avoids an aliasing cast, and comparing patterns also tells 0 from -0, which ==
// does not.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

TEST(SpeedPost, DecodesToExactFloats) {
  // The first value is a set of bits that decides what the others mean. {2, 60} is a limit in
  // km/h, 60 / 3.6, while 258 = 256 + 2 reads miles: 40 * 1.609 / 3.6 = 17.8778. {3, 0.5f} carries
  // no speed, so 0.5 is the angle.
  struct Case {
    std::vector<float> values;
    bool limit, restriction_end, warning, passenger, freight;
    float speed, number, angle;
  } cases[] = {
      {{2, 60, 0.5f}, true, false, false, true, true, 16.666668f, 0, 0.5f},
      {{3, 0.5f}, true, true, false, true, true, 0, 0, 0.5f},
      {{258, 40, 1.0f}, true, false, false, true, true, 17.877777f, 0, 1.0f},
      {{1, 3.14f}, false, false, true, true, true, 0, 3.14f, 0},
      {{0, 12, 1.57f}, false, false, false, true, true, 0, 12, 1.57f},
      {{34, 80, 0}, true, false, false, true, false, 22.222223f, 0, 0},
      {{66, 80, 0}, true, false, false, false, true, 22.222223f, 0, 0},
      {{226, 80, 0}, true, false, false, true, true, 22.222223f, 0, 0},
      {{8, 50, 7, 0.25f}, false, false, false, true, true, 13.888889f, 7, 0.25f},
      {{18, 70, 9, 0.1f}, true, false, false, true, true, 19.444445f, 9, 0.1f},
      {{2, -60}, true, false, false, true, true, 16.666668f, 0, 0},
      {{2}, true, false, false, true, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto p = decode_speed_post(post(c.values));
    ASSERT_TRUE(p.has_value());
    SCOPED_TRACE(testing::Message() << "flags " << c.values[0] << " n " << c.values.size());
    EXPECT_EQ(p->limit, c.limit);
    EXPECT_EQ(p->restriction_end, c.restriction_end);
    EXPECT_EQ(p->warning, c.warning);
    EXPECT_EQ(p->passenger, c.passenger);
    EXPECT_EQ(p->freight, c.freight);
    // Bit-exact: the speed limits compare these values directly.
    EXPECT_EQ(bits(p->speed), bits(c.speed)) << p->speed << " vs " << c.speed;
    EXPECT_EQ(bits(p->number), bits(c.number));
    EXPECT_EQ(bits(p->angle), bits(c.angle));
  }
  // The float nearest to 60 / 3.6 is 0x41855555, one step lower, so reordering the decoder's
  // arithmetic can break this.
  EXPECT_EQ(bits(16.666668f), 0x41855556u);
  EXPECT_EQ(bits(17.877777f), 0x418f05b0u);
}

TEST(SpeedPost, AbsentForOtherItems) {
  TrackItem signal = post({2, 60});
  signal.kind = TrackItemKind::Signal;
  EXPECT_FALSE(decode_speed_post(signal));
  EXPECT_FALSE(decode_speed_post(post({})));
  // Flags that are no number still decode, as no limit.
  const auto odd = decode_speed_post(post({NAN, 5}));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->flags, 0u);
}

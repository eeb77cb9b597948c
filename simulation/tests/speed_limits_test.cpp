// Speed limits from the posts along the track: the limit in force at a place, under a train's
// two ends, the posts ahead, and the kilometre ordinate from the mileposts.
#include "tarvelo/simulation/track/speed_limits.h"
#include "network_builder.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

// Turns km/h into m/s. The tests below compare limits with EXPECT_EQ, so this float product must
// match the library's own conversion exactly, not just closely.
float kph(float v) { return v * 0.2777778f; }
// No post in the fixture carries 100, so a result of kRoute can only mean the fallback or a resume
// post, never a post's own number.
const float kRoute = kph(100);

// Node 2 (100 m) then node 3 (100 m), both along +z. Posts: 40 at 2/20, 80 at 2/60 (both
// ways), 30 freight-only at 3/50, a resume at 3/70, 20 at 3/90 facing trains that run towards
// the node's end only; a warning at 2/80.
struct Posts {
  std::unique_ptr<TrackNetwork> net;
  uint32_t forty, eighty, freight, resume, one_way, warning;
  Posts() {
    NetworkBuilder b;
    b.straight(1, 100);
    b.end_node(1, {at_start(2)});
    b.vector_node(2, {1}, {at_end(1), at_start(3)});
    // Node 3 starts at z = 100, where node 2 ends, so a place on node 3 lies 100 m plus its offset
    // from the start of node 2: the post at 3/50 is 150 m from 2/0.
    b.vector_node(3, {1}, {at_end(2), at_start(4)}, 0, 100);
    b.end_node(4, {at_end(3)});
    forty = b.speed_post(2, 20, 40);
    eighty = b.speed_post(2, 60, 80);
    freight = b.speed_post(3, 50, 30, 0x40);
    resume = b.resume_post(3, 70);
    // The last argument turns the post by a quarter turn from the others, which is what makes it
    // face one way only.
    one_way = b.speed_post(3, 90, 20, 0, std::numbers::pi_v<float> / 2);
    // Has the same item kind as the real posts, so an index that went by the kind alone would
    // wrongly take it in.
    warning = b.item(2, 80, formats::TrackItemKind::SpeedPost, {1.0f, 0.0f, 0.0f});
    net = b.build();
  }
};

TEST(SpeedLimits, ThePostsAreIndexedWithTheWayTheyFace) {
  const Posts p;
  const SpeedLimits limits(*p.net, kRoute);
  // Six items were placed, but the warning must not be indexed, which leaves five.
  ASSERT_EQ(limits.posts().size(), 5u);
  EXPECT_EQ(limits.find_post(p.warning), nullptr);
  ASSERT_NE(limits.find_post(p.forty), nullptr);
  EXPECT_TRUE(limits.find_post(p.forty)->applies_forward && limits.find_post(p.forty)->applies_backward)
      << "a post at right angles to the track faces both ways";
  const SpeedPostEntry& one_way = *limits.find_post(p.one_way);
  EXPECT_EQ(one_way.node, 3u);
  EXPECT_EQ(one_way.offset, 90);
  EXPECT_TRUE(one_way.applies_forward);
  EXPECT_FALSE(one_way.applies_backward);
  EXPECT_TRUE(limits.mileposts().empty());
}

TEST(SpeedLimits, TheLimitAtAPlaceComesFromTheFirstPostBehindThatApplies) {
  const Posts p;
  const SpeedLimits limits(*p.net, kRoute);
  // Behind depends on the running direction: lower offsets when forward, higher ones when not. At
  // 3/60 a passenger train skips the freight post at 3/50, and the search goes on across the joint
  // to the 80 at 2/60. At 3/85 running back, the post at 3/90 is behind but faces the other way,
  // and nothing lies beyond it, so the route's limit holds.
  struct Case {
    const char* what;
    uint32_t node;
    double offset;
    bool forward;
    TrainCategory category;
    float limit;
  } cases[] = {
      {"no post behind: the route's limit", 2, 10, true, TrainCategory::any, kRoute},
      {"a post at the place counts behind", 2, 20, true, TrainCategory::any, kph(40)},
      {"the nearer post governs", 2, 70, true, TrainCategory::any, kph(80)},
      {"a freight post for any train", 3, 60, true, TrainCategory::any, kph(30)},
      {"a freight post for freight", 3, 60, true, TrainCategory::freight, kph(30)},
      {"a freight post is passed over for passengers", 3, 60, true, TrainCategory::passenger, kph(80)},
      {"a resume post gives the route's limit back", 3, 80, true, TrainCategory::any, kRoute},
      {"a one-way post for trains running its way", 3, 95, true, TrainCategory::any, kph(20)},
      {"passed over for trains running the other way", 3, 85, false, TrainCategory::any, kRoute},
      {"running back towards a post both ways", 2, 10, false, TrainCategory::any, kph(40)},
      {"a missing node", 9, 10, true, TrainCategory::any, kRoute},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limits.limit_at(c.node, c.offset, c.forward, c.category), c.limit) << c.what;
  }
  // A route limit of 0 counts as none and reads as -1. That value comes back both from a resume
  // post, which has no limit to restore, and from a place with no post behind.
  const SpeedLimits none(*p.net, 0);
  EXPECT_EQ(none.default_limit(), -1);
  EXPECT_EQ(none.limit_at(3, 80, true, TrainCategory::any), -1) << "a resume post without a route limit";
  EXPECT_EQ(none.limit_at(2, 10, true, TrainCategory::any), -1);
}

// Builds the ends as lead, front, rear. The front and rear keep the facing they were given; when
// the train runs rear first, only the lead, a copy of the rear, is turned round to face the way of
// travel.
TrainEnds running(TrackTraveller front, TrackTraveller rear, bool rear_first = false) {
  TrackTraveller lead = rear_first ? rear : front;
  if (rear_first) lead.forward = !lead.forward;
  return {lead, front, rear};
}

TEST(SpeedLimits, ATrainIsHeldToTheLowerLimitUnderItsTwoEnds) {
  const Posts p;
  const SpeedLimits limits(*p.net, kRoute);
  const TrackNetwork& net = *p.net;
  // The current limit is the lower of those at the two ends, and the next one is measured from the
  // lead. In the first case the front at 2/70 is under 80 and the rear at 2/50 under 40, so 40
  // holds; the post at 3/50 is 30 + 50 = 80 m ahead. In the rear-first case the trailing front at
  // 3/10 must be read facing back, where the 30 at 3/50 is behind it; read facing forward it would
  // give 80.
  struct Case {
    const char* what;
    TrainEnds train;
    TrainCategory category;
    SpeedLimit expected;
  } cases[] = {
      {"straddling the 80 post, the rear still under 40",
       running({net, 2, 70, true}, {net, 2, 50, true}),
       TrainCategory::any,
       {kph(40), kph(30), 80}},
      {"the rear past it",
       running({net, 2, 85, true}, {net, 2, 65, true}),
       TrainCategory::any,
       {kph(80), kph(30), 65}},
      {"passengers look past the freight post",
       running({net, 2, 70, true}, {net, 2, 50, true}),
       TrainCategory::passenger,
       {kph(40), kRoute, 100}},
      {"a post at the leading end is ahead at 0 too",
       running({net, 2, 60, true}, {net, 2, 40, true}),
       TrainCategory::any,
       {kph(40), kph(80), 0}},
      {"running rear first, the front turned round trails",
       running({net, 3, 10, true}, {net, 2, 50, true}, true),
       TrainCategory::any,
       {kph(30), kph(40), 30}},
      {"off the track", TrainEnds{}, TrainCategory::any, {-1, -1, 0}},
  };
  for (const Case& c : cases) {
    // The 3000 m reach is longer than the whole track, so it cuts off no post in these cases.
    const SpeedLimit l = limits.evaluate(c.train, c.category, 3000);
    EXPECT_EQ(l.current, c.expected.current) << c.what;
    EXPECT_EQ(l.next, c.expected.next) << c.what;
    EXPECT_NEAR(l.next_distance, c.expected.next_distance, 1e-6) << c.what;
  }
  // Without a front and rear the lead alone sets the limit. It stands at 2/70, past the 80 post,
  // and the next post is 80 m away, well outside a reach of 5 m.
  const TrainEnds lead_only{TrackTraveller(net, 2, 70, true), std::nullopt, std::nullopt};
  EXPECT_EQ(limits.evaluate(lead_only, TrainCategory::any, 5).current, kph(80));
  EXPECT_EQ(limits.evaluate(lead_only, TrainCategory::any, 5).next, -1) << "nothing within 5 m";
}

TEST(SpeedLimits, LimitsAheadListTheApplicablePostsNearestFirst) {
  const Posts p;
  const SpeedLimits limits(*p.net, kRoute);
  const TrainEnds train = running({*p.net, 2, 0, true}, {*p.net, 2, 0, true});
  using List = std::vector<std::pair<float, double>>;
  // The count of 3 stops the list before the resume post at 170 m.
  EXPECT_EQ(limits.limits_ahead(train, TrainCategory::any, 10000, 3),
            (List{{kph(40), 20}, {kph(80), 60}, {kph(30), 150}}));
  // Passengers skip the 30 at 150 m. A resume post is listed with the route's limit as its value,
  // and asking for 6 gives just the four that exist.
  EXPECT_EQ(limits.limits_ahead(train, TrainCategory::passenger, 10000, 6),
            (List{{kph(40), 20}, {kph(80), 60}, {kRoute, 170}, {kph(20), 190}}));
  // A count of 0 still gives the nearest post, so the count acts as at least 1.
  EXPECT_EQ(limits.limits_ahead(train, TrainCategory::any, 10000, 0), (List{{kph(40), 20}}));
  // Here the reach does the cutting: the 80 post at 60 m lies beyond 50 m.
  EXPECT_EQ(limits.limits_ahead(train, TrainCategory::any, 50, 6), (List{{kph(40), 20}}));
  EXPECT_TRUE(limits.limits_ahead(TrainEnds{}, TrainCategory::any, 10000, 6).empty());
}

TEST(SpeedLimits, TheOrdinateCountsFromTheMilepostBehindTheWayTheNumbersRun) {
  // The train stands at 400 m, 300 m past the milepost at 100 m, so 0.3 km is added to 12 or taken
  // from it. A lower number ahead means subtracting, 12 - 0.3 = 11.7; a higher number, an equal
  // one or none means adding.
  struct Case {
    const char* what;
    float behind;                // at 100 m
    std::optional<float> ahead;  // at 900 m
    std::optional<double> ordinate;
  } cases[] = {
      {"numbers rising", 12, 13, 12.3},
      {"numbers falling", 12, 11, 11.7},
      {"no other number ahead", 12, std::nullopt, 12.3},
      {"the same number ahead", 12, 12, 12.3},
  };
  for (const Case& c : cases) {
    NetworkBuilder b;
    b.straight(1, 1000);
    b.vector_node(2, {1}, {at_end(1), at_start(3)});
    b.milepost(2, 100, c.behind);
    if (c.ahead) b.milepost(2, 900, *c.ahead);
    const auto net = b.build();
    const SpeedLimits limits(*net, kRoute);
    const TrackTraveller lead(*net, 2, 400, true);
    const auto km = limits.ordinate({lead, lead, lead});
    ASSERT_TRUE(km) << c.what;
    EXPECT_NEAR(*km, *c.ordinate, 1e-9) << c.what;
    // At 50 m the milepost at 100 m is still ahead, and a milepost ahead is not enough to give an
    // ordinate.
    EXPECT_FALSE(limits.ordinate({TrackTraveller(*net, 2, 50, true), {}, {}})) << "no milepost behind";
    EXPECT_FALSE(limits.ordinate({})) << "off the track";
  }
  // This track has speed posts but no mileposts, and speed posts must not be counted as a source
  // for the ordinate.
  const Posts without;
  EXPECT_FALSE(
      SpeedLimits(*without.net, kRoute).ordinate({TrackTraveller(*without.net, 2, 50, true), {}, {}}));
}

}  // namespace
}  // namespace tarvelo::simulation

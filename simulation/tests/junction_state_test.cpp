// Throwing, requesting, occupying and releasing junctions on behalf of their holders.
#include "network_builder.h"
#include "tarvelo/simulation/track/track_network.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

constexpr JunctionHolder kA = 11, kB = 22;

// Junction 1 with branches 0 and 1 (main 0); node 2 has no junction.
std::unique_ptr<TrackNetwork> one_junction() {
  NetworkBuilder b;
  b.straight(1, 10).junction_shape(30, 0, 50);
  b.junction(1, 30, {at_end(2), at_start(3), at_start(4)});
  b.vector_node(2, {1}, {at_end(9), at_start(1)});
  return b.build();
}

TEST(Junctions, SetJunctionRefusesWhatTheJunctionCannotTake) {
  const auto net = one_junction();
  EXPECT_FALSE(net->set_junction(1, 2, kNoHolder));  // two branches only
  EXPECT_FALSE(net->set_junction(2, 0, kNoHolder));  // no junction
  EXPECT_FALSE(net->set_junction(0, 0, kNoHolder));
  EXPECT_TRUE(net->set_junction(1, 1, kNoHolder));
  EXPECT_EQ(net->junction(1)->branch, 1u);

  net->request_junction(1, kA, 0);
  net->occupy_junction(1, kB);
  EXPECT_FALSE(net->set_junction(1, 0, kA)) << "occupied refuses even the head of the queue";
  EXPECT_EQ(net->junction(1)->branch, 1u);
  // Operations on a node without a junction change nothing and do not fail.
  net->cancel_request(2, kA);
  net->release_junction(2, kA);
  net->request_junction(2, kA, 1);
  net->occupy_junction(2, kA);
  EXPECT_EQ(net->junction(2), nullptr);
}

TEST(Junctions, RequestsAThenBGiveTheJunctionToTheHeadInTurn) {
  NetworkBuilder b;
  b.junction_shape(30, 0);
  b.junction(1, 30, {at_end(2), at_start(3), at_start(4), at_start(5)});  // branches 0, 1, 2
  const auto net = b.build();
  net->request_junction(1, kA, 1);
  net->request_junction(1, kB, 0);
  net->request_junction(1, kB, 2);  // B asks again: its branch changes, the queue does not
  ASSERT_EQ(net->junction(1)->requests, (std::vector<JunctionRequest>{{kA, 1}, {kB, 2}}));
  struct Step {
    const char* what;
    bool set;  // else cancel
    JunctionHolder holder;
    uint32_t branch;
    bool accepted;
    uint32_t branch_after;
  } steps[] = {
      {"B is not the head", true, kB, 2, false, 0},
      {"nobody is refused while a request waits", true, kNoHolder, 2, false, 0},
      {"A heads the queue", true, kA, 1, true, 1},
      {"a holder without a request cancels nothing", false, 33, 0, false, 1},
      {"A's cancel turns the junction to B's branch", false, kA, 0, false, 2},
      {"B's cancel, the queue empty, to the main branch", false, kB, 0, false, 0},
  };
  for (const Step& s : steps) {
    if (s.set) {
      EXPECT_EQ(net->set_junction(1, s.branch, s.holder), s.accepted) << s.what;
    } else {
      net->cancel_request(1, s.holder);
    }
    EXPECT_EQ(net->junction(1)->branch, s.branch_after) << s.what;
  }
  EXPECT_TRUE(net->junction(1)->requests.empty());

  // Cancelling B behind the head leaves the branch alone.
  net->request_junction(1, kA, 1);
  net->request_junction(1, kB, 2);
  ASSERT_TRUE(net->set_junction(1, 1, kA));
  net->cancel_request(1, kB);
  EXPECT_EQ(net->junction(1)->branch, 1u);
  EXPECT_EQ(net->junction(1)->requests, (std::vector<JunctionRequest>{{kA, 1}}));
}

TEST(Junctions, ReleaseClearsTheHolderAndReturnsTheJunctionToItsRest) {
  const auto net = one_junction();
  ASSERT_TRUE(net->set_junction(1, 1, kNoHolder));  // the player throws it
  net->occupy_junction(1, kA);
  net->junction(1)->clearance[kA] = 50;
  net->junction(1)->clearance[kB] = 20;
  net->release_junction(1, kA);
  const JunctionState& s = *net->junction(1);
  EXPECT_FALSE(s.occupied);
  EXPECT_EQ(s.branch, 0u) << "the last holder gone, the junction returns to its main branch";
  EXPECT_EQ(s.clearance, (std::map<JunctionHolder, double>{{kB, 20}}));

  // A holder that holds nothing still clears a mark nobody owns and turns it to the head's
  // branch.
  net->request_junction(1, kB, 1);
  net->junction(1)->occupied = true;
  net->release_junction(1, kA);
  EXPECT_FALSE(net->junction(1)->occupied);
  EXPECT_EQ(net->junction(1)->branch, 1u);
}

// One train's release never frees a junction that another train stands on.
TEST(Junctions, OccupancyIsKeptPerHolder) {
  const auto net = one_junction();
  ASSERT_TRUE(net->set_junction(1, 1, kNoHolder));
  net->occupy_junction(1, kA);
  net->occupy_junction(1, kB);
  net->occupy_junction(1, kB);
  net->release_junction(1, kA);
  EXPECT_TRUE(net->junction(1)->occupied);
  EXPECT_EQ(net->junction(1)->branch, 1u) << "points do not move under the other train";
  EXPECT_FALSE(net->set_junction(1, 0, kNoHolder));
  net->release_junction(1, kB);
  EXPECT_FALSE(net->junction(1)->occupied);
  EXPECT_EQ(net->junction(1)->branch, 0u);
}

}  // namespace
}  // namespace tarvelo::simulation

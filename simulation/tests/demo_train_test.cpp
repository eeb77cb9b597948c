// The demo's goods train read through the formats and driven from the keyboard controller on
// the demo route: its energy against the traction's work, and its claims on the junctions of
// the main line.
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace tarvelo::simulation {
namespace {

// Drives a five-car goods train, built from the demo installation's own data files, along the demo
// route. SetUp reads the track network, the rolling stock and the start point afresh for each
// test, from a scratch installation that the whole suite shares. full_notch then places the train
// and sets its handles, after which the tests call step and compare the train with quantities they
// work out themselves: mechanical energy in one, distance past the junctions in the other.
class DemoTrain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new demo::ScratchDemoRoot("simulation-demo-train");
    ASSERT_TRUE(root_->ok());
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  void SetUp() override {
    core::mount_installation(vfs_, root_->root(), core::read_vfs_config(root_->root()));
    const auto folder = *core::VirtualPath::parse("ROUTES/Demo");
    std::string error;
    net_ = load_track_network(vfs_, folder, &error);
    ASSERT_TRUE(net_) << error;
    const formats::ConsistDefinition consist = formats::load_consist(vfs_, "Demo_Goods");
    ASSERT_TRUE(consist.error.empty()) << consist.error;
    for (const auto& entry : consist.entries) {
      // The car list built later points into this container, so the definitions have to stay in
      // place while a train is in use; a deque does not move its elements when it grows at the
      // end.
      stock_.push_back(formats::load_rolling_stock_file(vfs_, entry.folder, entry.file, entry.engine));
      ASSERT_TRUE(stock_.back().error.empty()) << stock_.back().error;
    }
    for (const auto& path : formats::list_route_paths(vfs_, folder)) {
      // The first node holds an index into the path's points, so the bound is checked before the
      // lookup. A missing path leaves found_start_ false and the assertion below ends the setup.
      if (path.name == "Demo_Main" && !path.nodes.empty() && path.nodes[0].point < path.points.size()) {
        start_ = path.points[path.nodes[0].point];
        found_start_ = true;
      }
    }
    ASSERT_TRUE(found_start_);
  }

  // The goods train with its rear at the path's start, facing along the path, driven at full
  // notch.
  std::unique_ptr<Train> full_notch() {
    std::vector<Train::CarSpec> cars;
    for (const auto& wagon : stock_) cars.push_back({&wagon, 0, 0, {}});
    auto train = std::make_unique<Train>(cars, TrainSettings{});
    const auto at =
        net_->nearest_location({start_.tile_x, start_.tile_z, start_.x, start_.y, start_.z}, 5, 1);
    // ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer. The expectation records the failure, the next line returns null, and the tests
    // assert on that.
    EXPECT_TRUE(at && at->node == 2);
    if (!at || at->node != 2) return nullptr;
    std::string error;
    // The offset given is that of the train's front: a start at offset 10 and a train 80 m long
    // give 90, which leaves the rear on the start point.
    EXPECT_TRUE(train->put_on_track(net_.get(), at->node, at->offset + train->length(), true, &error))
        << error;
    handles_ = make_keyboard_controller(*train, 0);
    EXPECT_TRUE(handles_);
    if (handles_) {
      handles_->notch = handles_->notch_count;
      handles_->reverser = 1;
    }
    return train;
  }

  static demo::ScratchDemoRoot* root_;
  core::Vfs vfs_;
  std::unique_ptr<TrackNetwork> net_;
  std::deque<formats::WagonDefinition> stock_;
  formats::TrackPathPoint start_;
  bool found_start_ = false;
  std::shared_ptr<DriverHandles> handles_;
};

demo::ScratchDemoRoot* DemoTrain::root_ = nullptr;

double height(const std::array<WorldPose, 2>& bogies) { return (bogies[0].y + bogies[1].y) / 2; }

TEST_F(DemoTrain, NeverHoldsMoreEnergyThanItsTractionGaveIt) {
  auto train = full_notch();
  ASSERT_TRUE(train);
  ASSERT_EQ(train->cars().size(), 5u);
  const auto start = train->car_poses();
  double work = 0, energy = 0;
  for (int step = 0; step < 600; ++step) {
    // step() overwrites the speeds, and the work below needs those from both ends of the step.
    std::vector<float> before;
    for (const auto& car : train->cars()) before.push_back(car.speed);
    train->step();
    const auto poses = train->car_poses();
    // Energy is a state and is summed anew after each step, while work keeps adding up over the
    // run.
    energy = 0;
    for (size_t i = 0; i < train->cars().size(); ++i) {
      const auto& car = train->cars()[i];
      // Force times mean speed times the 0.05 s step: 10000 N while going from 2 to 2.1 m/s adds
      // 10000 * 2.05 * 0.05 = 1025 J.
      work += car.traction * (before[i] + car.speed) / 2 * 0.05;
      energy +=
          car.mass() * car.speed * car.speed / 2 + car.mass() * 10 * (height(poses[i]) - height(start[i]));
    }
    // The small absolute term leaves room for rounding while the work is still near zero, where
    // the relative 0.1 % allows almost nothing.
    ASSERT_LE(energy, work * 1.001 + 1e-6) << "step " << step;
  }
  EXPECT_GT(train->cars()[0].speed, 15);
  EXPECT_GT(work, 0);
  EXPECT_GE(energy, work * 0.98) << "the couplings lose more than 2 %";
}

TEST_F(DemoTrain, ClaimsTheMainLineJunctionsUnderItAndClearsThemBehind) {
  auto train = full_notch();
  ASSERT_TRUE(train);
  // Distance along the main line northwards; the junction nodes take no length.
  const double l4 = net_->node(4)->length;
  // Turns a node and offset into one coordinate, so that front and rear compare even when they
  // stand on different nodes. With l4 at 1000, offset 50 on node 7 is 1650.
  auto along = [&](const TrackTraveller& t) {
    switch (t.node) {
      case 2:
        return t.offset;
      case 4:
        return 600 + t.offset;
      case 7:
        return 600 + l4 + t.offset;
      case 9:
        return 800 + l4 + t.offset;
      default:
        ADD_FAILURE() << "off the main line on node " << t.node;
        return 0.0;
    }
  };
  struct Points {
    uint32_t junction;
    double at;
    double clearance;  // facing points are cleared 50 m behind the tail; trailing points at once
  } points[] = {{3, 600, 50}, {6, 600 + l4, 0}, {8, 800 + l4, 50}};
  std::array<bool, 3> claimed{}, released{};
  double last_tail = along(*train->rear());
  for (int step = 0; step < 4000 && !released[2]; ++step) {
    train->step();
    const double head = along(*train->front()), tail = along(*train->rear());
    for (size_t k = 0; k < 3; ++k) {
      const Points& p = points[k];
      const JunctionState* j = net_->junction(p.junction);
      ASSERT_TRUE(j);
      // The train has to be listed exactly once; a duplicate entry counts as not held and fails
      // the check below.
      const bool held = j->occupied && std::count(j->occupants.begin(), j->occupants.end(), train->id()) == 1;
      if (head > p.at && tail < p.at + p.clearance) {
        EXPECT_TRUE(held) << "junction " << p.junction << " with the train from " << tail << " to " << head;
        claimed[k] = claimed[k] || held;
      }
      // The release may come one step late, so the margin grows by the distance just moved. For
      // the junction at 600, a tail going from 649.5 to 650.4 is not yet tested against 650.9; the
      // next step, to about 651.3, is.
      if (tail > p.at + p.clearance + (tail - last_tail) || head < p.at) {
        EXPECT_FALSE(held) << "junction " << p.junction << " with the train from " << tail << " to " << head;
        EXPECT_FALSE(j->clearance.contains(train->id())) << p.junction;
        // A junction also stands unheld before the train arrives, so a release counts only after a
        // claim was seen.
        released[k] = released[k] || (claimed[k] && !held);
      }
    }
    last_tail = tail;
  }
  EXPECT_EQ(claimed, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(released, (std::array<bool, 3>{true, true, true}));
  train->release_track();
  for (const auto& [index, j] : net_->junctions()) {
    EXPECT_FALSE(j.occupied) << index;
    EXPECT_TRUE(j.clearance.empty()) << index;
  }
}

}  // namespace
}  // namespace tarvelo::simulation

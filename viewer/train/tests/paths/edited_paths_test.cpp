// Paths built on the track control map: a train given a path of points and relieved of it, the
// camera's jump to a train, and the folder that the player's saved paths go to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tarvelo/simulation/traffic/traffic_control.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::DemoView;

// From node 2 behind the train to 100 m into node 4, past junction 3.
simulation::RoutePath path_to(std::uint32_t node, double offset) {
  simulation::RoutePath path;
  path.name = "mine";
  path.start = {2, 200, true};
  simulation::PathPoint end;
  end.kind = simulation::kPointEnd;
  end.node = node;
  end.offset = offset;
  path.points = {end};
  return path;
}

TEST(EditedPaths, ATrainTakesAPathOfPointsAndGivesItUp) {
  DemoView demo;
  const std::uint64_t train = demo.place("Demo_Goods", 300, kRoleAi);
  ASSERT_NE(train, 0u);
  const simulation::TrafficControl& traffic = *demo.view->traffic_control;
  ASSERT_EQ(demo.view->set_train_path(train, path_to(4, 100)), "");
  ASSERT_NE(traffic.runs(train), nullptr);
  EXPECT_EQ(traffic.runs(train)->runs.size(), 1u);
  ASSERT_NE(traffic.path(train), nullptr) << "kept as a path file's points, for editing again";
  EXPECT_GE(traffic.path(train)->nodes.size(), 2u);

  demo.view->cancel_path(train);
  EXPECT_EQ(traffic.path(train), nullptr);
  EXPECT_EQ(traffic.runs(train), nullptr);
  demo.view->cancel_path(train);  // twice changes nothing

  EXPECT_EQ(demo.view->set_train_path(train + 99, path_to(4, 100)), "no such train");
  EXPECT_NE(demo.view->set_train_path(train, path_to(9999, 0)), "") << "a point off the network";
  EXPECT_EQ(traffic.path(train), nullptr) << "a path that failed is not given";
}

TEST(EditedPaths, JumpingToATrainFollowsItAndAnUnknownOneChangesNothing) {
  DemoView demo;
  const std::uint64_t train = demo.place("Demo_Goods", 300);
  ASSERT_NE(train, 0u);
  demo.view->following.forget_train();
  demo.view->jump_to_train(train + 99);
  EXPECT_FALSE(demo.view->following.train());
  demo.view->following.set_camera_follows(false);
  demo.view->jump_to_train(train);
  EXPECT_EQ(demo.view->following.train(), train);
  EXPECT_TRUE(demo.view->following.camera_follows());
}

TEST(EditedPaths, ASavedPathLandsInTheUserPathsFolder) {
  DemoView demo;
  const std::filesystem::path folder = demo.view->user_paths_folder();
  std::filesystem::remove_all(folder);
  const std::uint64_t train = demo.place("Demo_Goods", 300, kRoleAi);
  ASSERT_EQ(demo.view->set_train_path(train, path_to(4, 100)), "");
  ASSERT_EQ(demo.view->save_path(train, "edited"), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "edited.pat")) << folder;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarvelo::viewer

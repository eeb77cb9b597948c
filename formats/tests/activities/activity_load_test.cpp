/*
 * Tests how load_activity finds a file in a route's RTS_ACT folder, given a bare name or a full
 * path. The fixture builds a small route on disk and mounts it, so lookups run through a real Vfs.
 */
#include "tarvelo/formats/activities/activity.h"

#include "temp_tree.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

class ActivityLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("ROUTES/R/RTS_ACT/Run.act", testing::read_fixture("sample.act"));
    // Its stem has a dot, so a loader that cut "Run.bak" at the dot would open Run.act instead.
    tree.write("ROUTES/R/RTS_ACT/Run.bak.act", "Tr_Activity_Header ( Name ( backup ) )");
    tree.write("ROUTES/R/RTS_ACT/Broken.act", "no blocks here");
    vfs.mount_folder(tree.root(), core::MountOptions{});
    // Runs after the files are written and mounted, so the index covers them.
    vfs.rebuild_index();
    route = *core::VirtualPath::parse("ROUTES/R");
  }
  testing::TempTree tree;
  core::Vfs vfs;
  core::VirtualPath route;
};

TEST_F(ActivityLoad, FindsByNameOrPath) {
  for (const char* name :
       {"Run", "Run.ACT", "Run.act", "ROUTES\\R\\RTS_ACT\\Run.act", "routes/r/rts_act/run.act"}) {
    auto loaded = load_activity(vfs, route, name);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(loaded->activity.error, "") << name;
    EXPECT_EQ(loaded->activity.route_id, "Hillside") << name;
    // The key is in lower case whatever spelling was asked for.
    EXPECT_EQ(loaded->path.key, "routes/r/rts_act/run.act") << name;
    // Compared in lower case, since the inputs differ in case and the test does not fix which
    // spelling is kept.
    EXPECT_EQ(lower_copy(loaded->name), "run") << name;
  }
  auto backup = load_activity(vfs, route, "Run.bak");
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->activity.name, "backup");
  EXPECT_EQ(backup->name, "Run.bak");
  EXPECT_EQ(load_activity(vfs, route, "Run")->name, "Run");
}

TEST_F(ActivityLoad, MissingFilesGiveNothingAndBadFilesAnError) {
  EXPECT_FALSE(load_activity(vfs, route, "Nope"));
  EXPECT_FALSE(load_activity(vfs, route, "ROUTES/R/RTS_ACT/Nope.act"));
  // An absolute path outside the route gives no activity.
  EXPECT_FALSE(load_activity(vfs, route, "/etc/passwd"));
  auto broken = load_activity(vfs, route, "Broken");
  // A file that exists but cannot be parsed still gives a result, with the reason in
  // activity.error.
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->activity.error, "no blocks");
}

TEST(ActivityPath, JoinsTheNameWithoutItsExtension) {
  auto route = *core::VirtualPath::parse("ROUTES/R");
  EXPECT_EQ(activity_path(route, "Run.act")->text, "ROUTES/R/RTS_ACT/Run");
  EXPECT_EQ(activity_path(route, "Run")->text, "ROUTES/R/RTS_ACT/Run");
  // Just the final .act is removed, so the inner dot survives.
  EXPECT_EQ(activity_path(route, "a.b.act")->text, "ROUTES/R/RTS_ACT/a.b");
}

}  // namespace
}  // namespace tarvelo::formats

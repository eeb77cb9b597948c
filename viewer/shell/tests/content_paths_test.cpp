// Locating a route or shape: by path inside an installation, by path outside any, by name below a root;
// and the activity the start-up looks for in the located route.

#include <gtest/gtest.h>

#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/start/content_paths.h"
#include "tarvelo/viewer/shell/start/launcher_steps.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo::viewer;
namespace fs = std::filesystem;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

TEST(ContentPaths, APathInsideAnInstallationIsRelativeToItsRoot) {
  TempDir dir;
  // The temporary folder may be reached through a symbolic link. Results are canonical, so the
  // expected root has to be canonical too or the comparison would fail.
  const fs::path root = fs::canonical(dir.path()) / "rts";
  fs::create_directories(root / "ROUTES" / "Dusk Line");
  fs::create_directories(root / "TRAINS");
  // No root is passed: it is found from the path itself, and the target is what remains below it.
  const auto found = resolve_content_paths((root / "ROUTES" / "Dusk Line").string(), std::nullopt, "ROUTES");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, root);
  EXPECT_EQ(found->target.text, "ROUTES/Dusk Line");
  EXPECT_TRUE(found->is_installation_root);

  // A relative path works from the working directory; a --root given for it is made canonical.
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process. It is put back before the ASSERT, which
  // returns from the test on failure and would otherwise leave later tests in a folder that is
  // about to be deleted.
  fs::current_path(root / "ROUTES");
  const auto relative = resolve_content_paths("Dusk Line", root / "." / "ROUTES" / "..", "ROUTES");
  fs::current_path(here);
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->root, root);
  EXPECT_EQ(relative->target.text, "ROUTES/Dusk Line");
}

TEST(ContentPaths, APathOutsideEveryRootTakesTheFolderTwoLevelsUp) {
  TempDir dir;
  const fs::path base = fs::canonical(dir.path());
  write_file(base / "loose" / "shapes" / "tank.s", "x");
  // With no installation around the file, the folder above its parent serves as root:
  // loose/shapes/tank.s gives root "loose" and target "shapes/tank.s". The flag then tells callers
  // that this root is no installation.
  const auto found =
      resolve_content_paths((base / "loose" / "shapes" / "tank.s").string(), std::nullopt, "GLOBAL/SHAPES");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, base / "loose");
  EXPECT_EQ(found->target.text, "shapes/tank.s");
  EXPECT_FALSE(found->is_installation_root);

  // A --root that does not hold the target is no root for it either.
  fs::create_directories(base / "other" / "ROUTES");
  // The given root does exist and has a ROUTES folder, but the file lies elsewhere, so the result
  // is the same as with no root at all.
  const auto outside =
      resolve_content_paths((base / "loose" / "shapes" / "tank.s").string(), base / "other", "GLOBAL/SHAPES");
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->root, base / "loose");
}

TEST(ContentPaths, ANameNeedsARootAndGetsItsCategory) {
  // Three ways to get nothing: a bare name with no root to put it under, an absolute path that
  // does not exist even though a root is given, and an empty name.
  EXPECT_FALSE(resolve_content_paths("No Such Route", std::nullopt, "ROUTES"));
  EXPECT_FALSE(resolve_content_paths("/nonexistent/R", fs::path("/srv/rts"), "ROUTES"));
  EXPECT_FALSE(resolve_content_paths("", fs::path("/srv/rts"), "ROUTES"));
  // With a root, the name is joined to its category without checking that the result exists, so a
  // wrong name only shows up when the content is loaded.
  const auto route = resolve_content_paths("No Such Route", fs::path("/srv/rts"), "ROUTES");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->root, fs::path("/srv/rts"));
  EXPECT_EQ(route->target.text, "ROUTES/No Such Route");
  EXPECT_TRUE(route->is_installation_root);
  EXPECT_EQ(resolve_content_paths("tank.s", fs::path("/srv/rts"), "GLOBAL/SHAPES")->target.text,
            "GLOBAL/SHAPES/tank.s");
  // A name that already carries its folders keeps them and gets no category in front.
  EXPECT_EQ(resolve_content_paths("TRAINS/x/y.s", fs::path("/srv/rts"), "GLOBAL/SHAPES")->target.text,
            "TRAINS/x/y.s");
}

}  // namespace

namespace tarvelo::viewer {
namespace {

// A route without that activity names where it looked.
TEST(LaunchActivity, AMissingScenarioNamesTheRoutesActivityFolder) {
  const test_support::TempDir dir;
  // The activity folder exists but is empty, so the failure is about the activity itself and not
  // about a missing folder.
  std::filesystem::create_directories(dir / "ROUTES/R/RTS_ACT");
  SceneSetup setup;
  setup.vfs = std::make_shared<core::Vfs>();
  setup.vfs->mount_folder(dir.path(), core::MountOptions{});
  setup.vfs->rebuild_index();
  setup.target = *core::VirtualPath::parse("ROUTES/R");
  LaunchOptions launch;
  launch.activity = "A";
  WindowOptions window;
  testing::internal::CaptureStderr();
  // The failure is reported twice: as a line on standard error during the call, and as a returned
  // value with the exit code and a text for the user.
  const std::optional<StartFailure> failure = load_launch_activity("--route", launch, window, setup);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No scenario A in ROUTES/R/RTS_ACT\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->exit_code, 2);
  // The same failure object is asked in both languages, so said() must build its text when called
  // and not when the failure arises. Language 1 is English and 0 Russian; the test ends on 0.
  set_language(1);
  EXPECT_EQ(failure->said(), "There is no activity A in ROUTES/R/RTS_ACT.");
  set_language(0);
  EXPECT_EQ(failure->said(), "Задания A нет в ROUTES/R/RTS_ACT.");
  EXPECT_EQ(setup.activity, nullptr);
  // With no activity named and a shape as the mode there is nothing to load, and an empty result
  // means success.
  launch.activity.clear();
  EXPECT_FALSE(load_launch_activity("--shape", launch, window, setup));
}

}  // namespace
}  // namespace tarvelo::viewer

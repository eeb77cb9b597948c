// Forests built on several workers at once while the main thread installs new clearances and
// distances; run under ThreadSanitizer in the sanitizer tree.

#include "../built_route.h"

#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/built_shape.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::vpath;

TEST(ForestBuildingConcurrency, BuildsWhileTheClearanceChanges) {
  ContentFolder folder;
  testing::add_terrain(folder, {{0, 0}});
  testing::add_world(folder, "w+000000+000000.w",
                     "Forest ( UiD ( 1 ) TreeTexture ( t.ace ) ScaleRange ( 1 1 ) Area ( 200 60 ) "
                     "Population ( 300 ) TreeSize ( 6 8 ) Position ( 0 0 0 ) )\r\n");
  const std::shared_ptr<const core::Vfs> vfs = folder.mount();

  // The counts run on across builds, so the test compares differences rather than totals.
  const ForestTreeCounts before = forest_tree_counts();
  TaskPool pool(4);
  // Sized before any task starts: each task writes only its own element, and the vector must not
  // reallocate while workers hold references into it.
  std::vector<BuiltShape> built(24);
  std::vector<Task> batch;
  for (size_t i = 0; i < built.size(); ++i)
    batch.push_back(
        [&, i] { built[i] = build_forest(*vfs, vpath("ROUTES/R/WORLD/w+000000+000000.1.forest")); });
  pool.run(std::move(batch));
  for (int i = 0; i < 100; ++i) {
    // A fresh object every round, handed over by move, so a build still reading the previous
    // clearance does not see it change under its hands.
    auto clearance = std::make_shared<ForestClearance>();
    clearance->add_segment(-200, i % 30, 200, i % 30, 1.5f);
    set_forest_clearance(std::move(clearance));
    set_forest_clearance_distance(float(i % 4));
  }
  // Everything the tasks captured by reference is read or destroyed only after this wait.
  EXPECT_TRUE(pool.wait().empty());
  // Both settings outlive the test, so they are put back for whatever runs next in the process.
  set_forest_clearance(nullptr);
  set_forest_clearance_distance(0);

  const ForestTreeCounts after = forest_tree_counts();
  // Whichever clearance a build met, each of its 300 trees is either kept or removed: 24 builds
  // must add 7200 in total.
  EXPECT_EQ((after.kept - before.kept) + (after.removed - before.removed), built.size() * 300);
  for (const BuiltShape& shape : built) {
    EXPECT_EQ(shape.error, "");
    EXPECT_FALSE(shape.shape.indices.empty());
  }
}

}  // namespace
}  // namespace tarvelo::renderer

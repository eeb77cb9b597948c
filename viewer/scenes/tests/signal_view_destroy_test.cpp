// A signal view destroyed while its load runs on a loading thread, and one whose record crosses
// to the main thread; run under ThreadSanitizer too. The destructor sets the cancel flag and
// waits; the task reads only its own copies of the file system and the route.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/simulation/track/track_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace tarvelo::viewer {
namespace {

TEST(SignalViewLoad, DestroyedWhileLoading) {
  static const demo::ScratchDemoRoot root("viewer_concurrency_tests");
  ASSERT_TRUE(root.ok());
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, root.root(), core::read_vfs_config(root.root()));
  simulation::TrackNetwork network{formats::TrackDatabase{}, formats::TrackSections{}};
  const core::VirtualPath route = *core::VirtualPath::parse("ROUTES/Demo");
  for (int k = 0; k < 3; ++k) {
    auto view = std::make_unique<SignalView>(vfs, route, formats::RoutePosition{}, network);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    view.reset();
  }
  // One left to finish hands its record over to the main thread.
  SignalView view(vfs, route, formats::RoutePosition{}, network);
  view.load_task.wait();
  ::testing::internal::CaptureStdout();
  view.update(0.05f, nullptr, {}, {});
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(view.loaded);
  EXPECT_EQ(view.loaded->error, "");
  EXPECT_EQ(view.loaded->signal_objects.size(), 3u);
}

}  // namespace
}  // namespace tarvelo::viewer

/*
 * Checks that a watcher is refused, with a message, for a network share and for a missing folder,
 * and that a working one reports paths relative to its root.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tarvelo/core/directory_watcher.h"
#include "test_support.h"

namespace tarvelo::core::detail {
namespace {

TEST(MakeDirectoryWatcher, RefusesNetworkAndMissingFolders) {
  test::TempDir dir;
  std::string message;
  EXPECT_FALSE(make_directory_watcher(
      "\\\\server\\share", [](const WatchEvent&) {}, &message));
  EXPECT_EQ(message, "network drive: polled");
  EXPECT_TRUE(is_network_drive("\\\\server\\share\\x"));
  EXPECT_FALSE(is_network_drive(dir.path()));
  EXPECT_FALSE(make_directory_watcher(
      dir / "missing", [](const WatchEvent&) {}, &message));
  EXPECT_EQ(message, "cannot open directory for watching");
}

TEST(MakeDirectoryWatcher, DeliversRelativePaths) {
  test::TempDir dir;
  // Atomic because the callback may run on the watcher's thread while the test polls it; once set,
  // later events cannot clear it.
  std::atomic<bool> seen{false};
  std::string message;
  auto w = make_directory_watcher(
      dir.path(), [&](const WatchEvent& e) { seen = seen || e.path == "sub/b.txt"; }, &message);
  ASSERT_TRUE(w) << message;
  test::write_file(dir / "sub" / "b.txt", "b");
  for (int i = 0; i < 1000 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(w->alive());
}

}  // namespace
}  // namespace tarvelo::core::detail

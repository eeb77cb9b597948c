/*
 * Changes real temporary folders and checks what DirectoryWatcher reports about them. Changes
 * arrive through a callback on the watcher's own thread; a Recorder gathers them under a mutex,
 * and the test thread waits on its condition variable until the expected paths or an overflow have
 * come. Reports add up and are not cleared, so a wait also succeeds for events that came before
 * it. The callback refers to objects of the test, which therefore have to be declared before the
 * watcher and outlive it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "tarvelo/platform/directory_watcher.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/test_support/threads.h"

namespace tarvelo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempDir : test_support::TempDir {
  TempDir() : test_support::TempDir("tarvelo-watch") {}
};

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// The parent folder must exist: a failed open goes unnoticed here and shows up later as a wait
// that times out.
void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

// Collects events and waits for expected ones.
class Recorder {
 public:
  // Runs on the watcher's thread while the test thread waits, hence the lock. An overflow is
  // counted and its path is not recorded.
  void operator()(const DirectoryChange& c) {
    std::lock_guard lock(mutex_);
    if (c.overflow)
      ++overflows_;
    else
      paths_.insert(c.path.string());
    cv_.notify_all();
  }
  // True once every wanted path has been seen, whatever else was reported; false when the limit
  // runs out. The condition is tested before the first sleep, so events that are already recorded
  // are not missed.
  bool wait_for(const std::set<std::string>& wanted, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] {
      for (const auto& w : wanted)
        if (!paths_.count(w)) return false;
      return true;
    });
  }
  bool wait_overflow(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return overflows_ > 0; });
  }
  std::set<std::string> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<std::string> paths_;
  int overflows_ = 0;
};

// The callback holds the recorder by reference. Callers declare the recorder first, so at the end
// of a test the watcher is destroyed before the object it reports to.
std::unique_ptr<DirectoryWatcher> watch(const fs::path& dir, Recorder& r) {
  std::string error;
  auto w = DirectoryWatcher::create(
      dir, [&r](const DirectoryChange& c) { r(c); }, &error);
  EXPECT_TRUE(w) << error;
  return w;
}

TEST(DirectoryWatcher, ReportsRelativePathsInTheWholeTree) {
  TempDir dir;
  fs::create_directories(dir.path() / "old" / "deep");
  Recorder r;
  auto w = watch(dir.path(), r);
  ASSERT_TRUE(w);
  touch(dir.path() / "a.txt");
  touch(dir.path() / "old" / "deep" / "b.txt");
  touch(dir.path() / "from.txt");
  // The rename has to show the new name at its place in the tree. The old name is wanted as well,
  // but creating the file may already have reported it.
  fs::rename(dir.path() / "from.txt", dir.path() / "old" / "to.txt");
  EXPECT_TRUE(r.wait_for({"a.txt", "old/deep/b.txt", "from.txt", "old/to.txt"}));
  EXPECT_TRUE(w->alive());
}

TEST(DirectoryWatcher, FindsFilesMadeInNewFoldersBeforeTheirWatch) {
  TempDir dir;
  Recorder r;
  auto w = watch(dir.path(), r);
  ASSERT_TRUE(w);
  // Made at once, faster than the watcher can add watches for the new folders.
  for (int i = 0; i < 20; ++i) {
    const fs::path sub = dir.path() / ("n" + std::to_string(i)) / "x" / "y";
    fs::create_directories(sub);
    touch(sub / "f.txt");
  }
  std::set<std::string> wanted;
  for (int i = 0; i < 20; ++i) wanted.insert("n" + std::to_string(i) + "/x/y/f.txt");
  EXPECT_TRUE(r.wait_for(wanted));
  // Later changes in those folders arrive too: their watches are in place.
  touch(dir.path() / "n3" / "x" / "later.txt");
  EXPECT_TRUE(r.wait_for({"n3/x/later.txt"}));
  // A folder moved in from outside is watched as well.
  TempDir outside;
  // The folder is filled before the move, so m.txt is never created under the watched root. It can
  // be reported only if the watcher looks through a folder that arrives.
  fs::create_directories(outside.path() / "moved" / "inner");
  touch(outside.path() / "moved" / "inner" / "m.txt");
  fs::rename(outside.path() / "moved", dir.path() / "moved");
  EXPECT_TRUE(r.wait_for({"moved", "moved/inner/m.txt"}));
  touch(dir.path() / "moved" / "inner" / "after.txt");
  EXPECT_TRUE(r.wait_for({"moved/inner/after.txt"}));
}

TEST(DirectoryWatcher, QueueOverflowIsReported) {
  TempDir dir;
  std::mutex gate;
  // Taken before the watcher exists, so that its first callback is sure to find the gate closed.
  std::unique_lock hold(gate);
  Recorder r;
  std::string error;
  // The first callback blocks the watcher's thread until the kernel queue has overflowed.
  auto w = DirectoryWatcher::create(
      dir.path(),
      [&](const DirectoryChange& c) {
        { std::lock_guard wait(gate); }
        r(c);
      },
      &error);
  ASSERT_TRUE(w) << error;
  touch(dir.path() / "first");
  // Gives the watcher's thread time to pick up the first event and stop in the callback, so that
  // it does not drain the queue during the loop below.
  std::this_thread::sleep_for(20ms);
  // Distinct names: the kernel merges repeats of the last queued event.
  const int limit = [] {
    // The queue length is a system setting, so it is read from the running kernel; when the file
    // cannot be opened, n keeps 16384.
    std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
    int n = 16384;
    in >> n;
    return n;
  }();
  // Counts on each new file queuing at least two events. With a limit of 16384 that is 8292 files
  // and 16584 events, 200 more than fit.
  for (int i = 0; i < limit / 2 + 100; ++i) touch(dir.path() / ("f" + std::to_string(i)));
  // Must come before the wait: with the gate closed the watcher's thread could not deliver the
  // overflow.
  hold.unlock();
  EXPECT_TRUE(r.wait_overflow());
  // An overflow does not end the watch; later changes still arrive.
  touch(dir.path() / "after-overflow");
  EXPECT_TRUE(r.wait_for({"after-overflow"}));
}

TEST(DirectoryWatcher, MissingFolderAndRemovedRoot) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(DirectoryWatcher::create(
      dir.path() / "missing", [](const DirectoryChange&) {}, &error));
  EXPECT_EQ(error, "cannot open directory for watching");

  fs::create_directories(dir.path() / "root");
  Recorder r;
  auto w = watch(dir.path() / "root", r);
  ASSERT_TRUE(w);
  fs::remove_all(dir.path() / "root");
  // The watcher learns of the removal on its own thread, so the test polls, for at most 1000 times
  // 10 ms, or ten seconds.
  for (int i = 0; i < 1000 && w->alive(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(w->alive());
}

using test_support::thread_count;

TEST(DirectoryWatcher, DestroyingStopsTheThreadPromptly) {
  TempDir dir;
  const std::size_t before = thread_count();
  {
    Recorder r;
    auto w = watch(dir.path(), r);
    ASSERT_TRUE(w);
    // One watcher costs exactly one thread, however many folders it watches.
    EXPECT_EQ(thread_count(), before + 1);
    const auto start = std::chrono::steady_clock::now();
    // Nothing changes in the folder at this point, so a thread that could only wake on a file
    // event would keep the reset waiting.
    w.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  // Waits for the count to settle, as the system may list an ended thread for a moment longer.
  EXPECT_EQ(test_support::thread_count_settled_at(before), before);
}

TEST(DirectoryWatcher, LocalFoldersAreNotNetworkFolders) {
  // Relies on the temporary folder being on a local file system. A path that does not exist also
  // counts as not being on a network.
  EXPECT_FALSE(is_network_file_system(fs::temp_directory_path()));
  EXPECT_FALSE(is_network_file_system("/nonexistent/path"));
}

}  // namespace
}  // namespace tarvelo::platform

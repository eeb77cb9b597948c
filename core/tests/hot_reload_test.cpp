/*
 * Exercises live reloading of a Vfs: files on disk change, the reload thread picks that up, and
 * the tests check the reported changes, the index and the counters. Most tests follow one path:
 * mount, rebuild, start watching, change something, then gather changes until a condition holds or
 * time runs out. Some use real watchers. Others install FakeWatchers, whose events the test sends
 * by hand, so that lost events, dead watchers and polling can be produced at will. Checks that
 * nothing happened rely on sleeping well past the debounce, so the timings in a test belong
 * together.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/threads.h"
#include "test_support.h"

namespace tarvelo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Dereferences the parse result unchecked, so the text must be a valid virtual path; an empty one
// stands for the root.
VirtualPath vp(const char* text) { return *VirtualPath::parse(text); }

MountOptions folder_at(const char* mount_point, SourceKind kind = SourceKind::folder) {
  MountOptions o;
  o.kind = kind;
  o.mount_point = vp(mount_point);
  return o;
}

// Short debounce for quick tests, and no periodic reconcile that could find a change the watcher
// missed and so hide the failure. Tests that need polling or reconciling set those fields
// themselves.
WatchOptions fast(std::int64_t debounce_ms = 100) {
  WatchOptions o;
  o.debounce = debounce_ms;
  o.reconcile = 0;
  o.poll = 5;
  return o;
}

// Collects changes until the predicate holds or the time is up.
std::vector<std::string> collect(Vfs& vfs, const std::function<bool(const std::vector<std::string>&)>& done,
                                 std::chrono::milliseconds limit = 10s) {
  // Each take_changes call hands over only what is new, so the results are added up here. On
  // timeout the partial list is returned, and the caller's own checks show what was missing.
  std::vector<std::string> seen;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    for (const auto& p : vfs.take_changes()) seen.push_back(p.text);
    if (done(seen)) break;
    std::this_thread::sleep_for(10ms);
  }
  return seen;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(HotReload, QuickWritesGiveOneChangeAfterTheDebounce) {
  test::TempDir dir;
  test::write_file(dir / "routes" / "R" / "a.s", "0");
  test::write_file(dir / "routes" / "R" / "b.s", "b");
  Vfs vfs;
  vfs.mount_folder(dir / "routes", folder_at("Routes"));
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fast(600)));
  // Starting to watch must not report the files that were already there.
  EXPECT_TRUE(vfs.take_changes().empty());
  EXPECT_TRUE(vfs.take_changes().empty());
  const auto generation = vfs.stats().generation;
  Clock::duration longest_gap{};
  auto last_write = Clock::now();
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) std::this_thread::sleep_for(60ms);
    // The content grows from one to three bytes, so each write changes the size even where file
    // times are too coarse to differ.
    test::write_file(dir / "routes" / "R" / "a.s", std::string(static_cast<std::size_t>(i), 'x'));
    if (i > 1) longest_gap = std::max(longest_gap, Clock::now() - last_write);
    last_write = Clock::now();
  }
  // On a machine so busy that a 60 ms sleep outlasts the debounce the writes are no longer quick.
  if (longest_gap >= 400ms) GTEST_SKIP() << "the writes were held up for longer than the debounce allows";
  auto seen = collect(vfs, [](const auto& s) { return !s.empty(); });
  // The debounce restarts with each write, so the report comes about 600 ms after the last one; 50
  // ms are allowed for timer slack.
  EXPECT_GE(Clock::now() - last_write, 550ms);
  // The reported path keeps the case of the mount point and the disk, although lookups below use
  // lower case.
  EXPECT_EQ(seen, (std::vector<std::string>{"Routes/R/a.s"}));
  // Longer than the debounce, so a second report for the same writes would have arrived by now.
  // One generation step confirms a single reload.
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(vfs.take_changes().empty());
  EXPECT_EQ(vfs.stats().generation, generation + 1);
  EXPECT_EQ(*vfs.read(vp("routes/r/a.s")), "xxx");
  EXPECT_TRUE(vfs.stats().watching);
}

TEST(HotReload, NewFoldersDeletionsAndHiddenFiles) {
  test::TempDir dir;
  test::write_file(dir / "base" / "Shapes" / "hidden.s", "base");
  test::write_file(dir / "base" / "gone.s", "g");
  test::write_file(dir / "mod" / "Shapes" / "hidden.s", "mod");
  Vfs vfs;
  vfs.mount_folder(dir / "base", folder_at(""));
  vfs.mount_folder(dir / "mod", folder_at("", SourceKind::mod));
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fast()));
  // The mod's copy hides this one, so the edit changes nothing a reader can see and must not be
  // reported.
  test::write_file(dir / "base" / "Shapes" / "hidden.s", "changed under the mod");
  fs::remove(dir / "base" / "gone.s");
  // Made in one go: the new folders' watches come after their files.
  for (int i = 0; i < 5; ++i)
    test::write_file(dir / "base" / "New" / "Deep" / ("f" + std::to_string(i) + ".s"), "n");
  // Six are expected: five new files and one deletion.
  const auto seen = collect(vfs, [](const auto& s) { return s.size() >= 6; });
  std::vector<std::string> sorted = seen;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"New/Deep/f0.s", "New/Deep/f1.s", "New/Deep/f2.s",
                                              "New/Deep/f3.s", "New/Deep/f4.s", "gone.s"}));
  EXPECT_FALSE(vfs.exists(vp("gone.s")));
  EXPECT_EQ(*vfs.read(vp("shapes/hidden.s")), "mod");
}

TEST(HotReload, PackCopiedInSlowlyIsMountedWhenStable) {
  test::TempDir dir;
  fs::create_directories(dir / "packs");
  std::string big;
  // Varied digits keep the compressed entry from shrinking to almost nothing, so the pack is large
  // enough to arrive in real pieces.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  const std::string pack =
      test::build_zip({test::stored("Routes/new.s", "new"), test::deflated("Routes/big.txt", big)});
  Vfs vfs;
  vfs.add_pack_directory(dir / "packs", SourceKind::base);
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fast(150)));
  {
    std::ofstream out(dir / "packs" / "late.zip", std::ios::binary);
    // Rounded up so that eight pieces are enough: 100 bytes give pieces of 13, seven full ones and
    // a last one of 9.
    const std::size_t piece = pack.size() / 8 + 1;
    for (std::size_t at = 0; at < pack.size(); at += piece) {
      // Looked at before each piece: after the last, a stalled test may rightly see it mounted.
      EXPECT_FALSE(vfs.exists(vp("routes/new.s")));
      out.write(pack.data() + at, static_cast<std::streamsize>(std::min(piece, pack.size() - at)));
      out.flush();
      // Shorter than the 150 ms debounce, so the file does not look settled between two pieces.
      std::this_thread::sleep_for(60ms);
    }
  }
  const auto seen = collect(vfs, [](const auto& s) { return s.size() >= 2; });
  EXPECT_TRUE(contains(seen, "Routes/new.s"));
  EXPECT_TRUE(contains(seen, "Routes/big.txt"));
  EXPECT_EQ(*vfs.read(vp("routes/big.txt")), big);
  ASSERT_EQ(vfs.sources().size(), 1u);
  EXPECT_EQ(vfs.sources()[0].error, "");

  // Overwritten with garbage: the old entries stay and the source carries the open error.
  test::write_file(dir / "packs" / "late.zip", std::string(5000, 'G'));
  const auto until = Clock::now() + 10s;
  while (Clock::now() < until && vfs.sources()[0].error.empty()) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(vfs.sources()[0].error, "Not a ZIP archive (no end of central directory).");
  EXPECT_TRUE(vfs.exists(vp("routes/new.s")));
  std::string error;
  // The index still lists the entry, but its bytes come from the overwritten file, so the read has
  // to fail rather than return garbage.
  EXPECT_FALSE(vfs.read(vp("routes/new.s"), &error));
  EXPECT_EQ(error, "Corrupt local header.");
}

// A watcher the test drives by hand.
struct FakeWatchers {
  struct Fake : detail::DirectoryWatcher {
    // Fixed when the watcher is made: adding a folder to the dead set later affects only watchers
    // created after that.
    std::shared_ptr<std::atomic<bool>> live;
    bool alive() const override { return live->load(); }
  };
  // Guards the maps, since watchers can be made on the reload thread while the test sends events
  // or counts creations.
  std::mutex mutex;
  std::map<fs::path, detail::WatchCallback> callbacks;
  std::map<fs::path, int> created;
  std::set<fs::path> dead;         // watchers here are never alive
  std::set<fs::path> unwatchable;  // no watcher at all: polled

  // The factory captures this object, so a FakeWatchers must outlive the Vfs using it; the tests
  // declare it first for that reason.
  WatchOptions options(std::int64_t debounce_ms = 100) {
    WatchOptions o = fast(debounce_ms);
    o.make_watcher = [this](const fs::path& dir, detail::WatchCallback cb,
                            std::string*) -> std::unique_ptr<detail::DirectoryWatcher> {
      std::lock_guard lock(mutex);
      // Counted before the refusal below, so attempts that yield no watcher are included.
      ++created[dir];
      if (unwatchable.count(dir)) return nullptr;
      callbacks[dir] = std::move(cb);
      auto w = std::make_unique<Fake>();
      w->live = std::make_shared<std::atomic<bool>>(!dead.count(dir));
      return w;
    };
    return o;
  }
  // Delivers an event as the watcher of that folder would. The folder must be spelled as the Vfs
  // passed it to the factory, and its watcher must exist, or the lookup throws.
  void send(const fs::path& dir, detail::WatchEvent e) {
    detail::WatchCallback cb;
    {
      std::lock_guard lock(mutex);
      // Copied under the lock but called outside it, so a callback that leads to a new watcher
      // cannot deadlock on this mutex.
      cb = callbacks.at(dir);
    }
    cb(e);
  }
  int creations(const fs::path& dir) {
    std::lock_guard lock(mutex);
    return created[dir];
  }
};

TEST(HotReload, OverflowWalksTheWholeFolderOnce) {
  test::TempDir dir;
  test::write_file(dir / "f" / "a.s", "a");
  FakeWatchers fakes;
  Vfs vfs;
  vfs.mount_folder(dir / "f", folder_at(""));
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fakes.options()));
  // Changes whose events were lost.
  test::write_file(dir / "f" / "a.s", "changed size");
  test::write_file(dir / "f" / "sub" / "b.s", "b");
  // An empty path with the flag set reports that events were lost without saying which, so only a
  // walk of the folder can find the two changes.
  fakes.send(dir / "f", detail::WatchEvent{{}, true});
  const auto seen = collect(vfs, [](const auto& s) { return s.size() >= 2; });
  EXPECT_TRUE(contains(seen, "a.s"));
  EXPECT_TRUE(contains(seen, "sub/b.s"));
  EXPECT_EQ(vfs.stats().overflows, 1u);
  // Both changes come from one walk, not from one walk per file.
  EXPECT_EQ(vfs.stats().source_rescans, 1u);
}

TEST(HotReload, AFailingWatcherBacksOffAndDoesNotStarveOthers) {
  test::TempDir dir;
  test::write_file(dir / "bad" / "x.s", "x");
  test::write_file(dir / "good" / "y.s", "y");
  FakeWatchers fakes;
  fakes.dead.insert(dir / "bad");
  Vfs vfs;
  vfs.mount_folder(dir / "bad", folder_at("Bad"));
  vfs.mount_folder(dir / "good", folder_at("Good"));
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fakes.options()));
  // Lets the reload thread run into the dead watcher first, so the good folder's event arrives
  // while retries are already going on.
  std::this_thread::sleep_for(300ms);
  test::write_file(dir / "good" / "y.s", "changed");
  fakes.send(dir / "good", detail::WatchEvent{"y.s", false});
  const auto seen = collect(vfs, [](const auto& s) { return contains(s, "Good/y.s"); });
  EXPECT_TRUE(contains(seen, "Good/y.s"));
  EXPECT_FALSE(contains(seen, "Bad/x.s"));
  std::this_thread::sleep_for(700ms);
  // Re-creating the failing watcher rescans its folder but reports no change.
  EXPECT_TRUE(vfs.take_changes().empty());
  // About 1.5 s of ticks: without a pause it would be re-created some fifteen times.
  EXPECT_LE(fakes.creations(dir / "bad"), 5);
  // The first creation and at least one retry: the pause must not turn into giving up.
  EXPECT_GE(fakes.creations(dir / "bad"), 2);
}

TEST(HotReload, UnwatchableFoldersArePolled) {
  test::TempDir dir;
  test::write_file(dir / "net" / "a.s", "a");
  FakeWatchers fakes;
  fakes.unwatchable.insert(dir / "net");
  Vfs vfs;
  vfs.mount_folder(dir / "net", folder_at(""));
  vfs.rebuild_index();
  WatchOptions o = fakes.options();
  // One second instead of five, so a poll falls inside the three seconds the test waits.
  o.poll = 1;
  ASSERT_TRUE(vfs.start_watching(o));
  test::write_file(dir / "net" / "b.s", "b");
  const auto seen = collect(
      vfs, [](const auto& s) { return !s.empty(); }, 3s);
  EXPECT_EQ(seen, (std::vector<std::string>{"b.s"}));
}

TEST(HotReload, ChangesNextToAModArchiveMarkNothing) {
  test::TempDir dir;
  test::write_file(dir / "mods" / "m.zip", test::build_zip({test::stored("a.s", "1")}));
  FakeWatchers fakes;
  Vfs vfs;
  MountOptions mod;
  mod.kind = SourceKind::mod;
  vfs.mount_archive(dir / "mods" / "m.zip", mod);
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fakes.options(50)));
  // An archive is watched through its parent folder, so events about its neighbours arrive too and
  // have to be filtered out.
  fakes.send(dir / "mods", detail::WatchEvent{"other.txt", false});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(vfs.stats().source_rescans, 0u);
  test::write_file(dir / "mods" / "m.zip", test::build_zip({test::stored("a.s", "22")}));
  // The event's case differs from the file name m.zip, and it must still match. The new content is
  // one byte longer, so the archive also differs in size.
  fakes.send(dir / "mods", detail::WatchEvent{"M.ZIP", false});
  const auto seen = collect(vfs, [](const auto& s) { return !s.empty(); });
  EXPECT_EQ(seen, (std::vector<std::string>{"a.s"}));
  EXPECT_EQ(vfs.stats().source_rescans, 1u);
}

using test_support::thread_count;

TEST(HotReload, DestroyingWhileWatchingIsPromptAndLeavesNoThread) {
  test::TempDir dir;
  test::write_file(dir / "a" / "x.s", "x");
  test::write_file(dir / "packs" / "p.zip", test::build_zip({test::stored("p.s", "p")}));
  // Taken before the Vfs exists, as the baseline for both thread counts below.
  const std::size_t before = thread_count();
  auto vfs = std::make_unique<Vfs>();
  vfs->mount_folder(dir / "a", folder_at("A"));
  vfs->add_pack_directory(dir / "packs", SourceKind::base);
  vfs->rebuild_index();
  ASSERT_TRUE(vfs->start_watching(fast()));
  ASSERT_TRUE(vfs->start_watching(fast()));  // a second start does nothing
  EXPECT_EQ(thread_count(), before + 3);     // the reload thread and two watchers
  // Leaves a fresh change waiting in the debounce, so destruction has to cut that wait short as
  // well.
  test::write_file(dir / "a" / "y.s", "y");
  const auto start = Clock::now();
  vfs.reset();
  EXPECT_LT(Clock::now() - start, 2s);  // far under the 5 s poll that a missed wake-up would wait
  EXPECT_EQ(test_support::thread_count_settled_at(before), before);
}

}  // namespace
}  // namespace tarvelo::core

namespace tarvelo::core {
namespace {

// A failed listing is not an empty one: packs already mounted must stay when their directory
// cannot be read for a while.
TEST(HotReload, PackDirectoryThatCannotBeListedKeepsItsPacks) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  test::TempDir dir;
  test::write_file(dir / "packs" / "a.zip", test::build_zip({test::stored("x.s", "x")}));
  FakeWatchers fakes;
  Vfs vfs;
  vfs.add_pack_directory(dir / "packs", SourceKind::base);
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fakes.options(50)));
  // Write permission alone allows neither listing the directory nor reaching the files in it.
  fs::permissions(dir / "packs", fs::perms::owner_write);
  fakes.send(dir / "packs", detail::WatchEvent{"a.zip", false});
  std::this_thread::sleep_for(400ms);
  // Restored before the checks, so that a failing one cannot leave a folder that the temporary
  // directory's cleanup is unable to enter.
  fs::permissions(dir / "packs", fs::perms::owner_all);
  EXPECT_TRUE(vfs.exists(vp("x.s")));
  EXPECT_TRUE(vfs.take_changes().empty());
}

}  // namespace
}  // namespace tarvelo::core

namespace tarvelo::core {
namespace {

TEST(HotReload, ReconcileFindsSilentChangesAndLeavesUnchangedArchives) {
  test::TempDir dir;
  test::write_file(dir / "a.zip", test::build_zip({test::stored("a.s", "1")}));
  test::write_file(dir / "b.zip", test::build_zip({test::stored("b.s", "1")}));
  FakeWatchers fakes;  // delivers nothing by itself
  Vfs vfs;
  MountOptions mod;
  mod.kind = SourceKind::mod;
  vfs.mount_archive(dir / "a.zip", mod);
  vfs.mount_archive(dir / "b.zip", mod);
  vfs.rebuild_index();
  WatchOptions o = fakes.options(50);
  // With no events sent, this one-second pass is the only way the change to b.zip can be found in
  // time.
  o.reconcile = 1;
  ASSERT_TRUE(vfs.start_watching(o));
  // The entry grows from one byte to two, so the archive's size changes even if its file time does
  // not.
  test::write_file(dir / "b.zip", test::build_zip({test::stored("b.s", "22")}));
  const auto seen = collect(
      vfs, [](const auto& s) { return !s.empty(); }, 3s);
  EXPECT_EQ(seen, (std::vector<std::string>{"b.s"}));
  EXPECT_EQ(vfs.stats().source_rescans, 1u);  // a.zip kept its size and time: not reopened
  EXPECT_EQ(*vfs.read(vp("b.s")), "22");
}

}  // namespace
}  // namespace tarvelo::core

namespace tarvelo::core {
namespace {

// Permissions do not bind root, but a pack directory replaced by a file cannot be listed by anyone.
TEST(HotReload, PackDirectoryThatIsNoLongerAFolderKeepsItsPacks) {
  test::TempDir dir;
  test::write_file(dir / "packs" / "a.zip", test::build_zip({test::stored("x.s", "x")}));
  FakeWatchers fakes;
  Vfs vfs;
  vfs.add_pack_directory(dir / "packs", SourceKind::base);
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.start_watching(fakes.options(50)));
  // The fake watcher stays registered under the old path, so an event can still be sent for it
  // after the move.
  fs::rename(dir / "packs", dir / "away");
  test::write_file(dir / "packs", "not a folder");
  fakes.send(dir / "packs", detail::WatchEvent{"a.zip", false});
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(vfs.exists(vp("x.s")));
  EXPECT_TRUE(vfs.take_changes().empty());
  // The pack remains a source even though its file is now under another name.
  EXPECT_EQ(vfs.sources().size(), 1u);
}

TEST(HotReload, AWatcherThatCannotBeMadeIsLoggedAndPolled) {
  test::TempDir dir;
  test::write_file(dir / "f" / "a.s", "a");
  FakeWatchers fakes;
  WatchOptions o = fakes.options();
  o.poll = 1;
  // Replaces the fake factory with one that fails with a message; the fakes then supply only the
  // timings.
  o.make_watcher = [](const fs::path&, detail::WatchCallback,
                      std::string* message) -> std::unique_ptr<detail::DirectoryWatcher> {
    *message = "cannot start watcher thread: Resource temporarily unavailable";
    return nullptr;
  };
  Vfs vfs;
  vfs.mount_folder(dir / "f", folder_at(""));
  vfs.rebuild_index();
  testing::internal::CaptureStderr();
  const bool started = vfs.start_watching(o);
  const std::string log = testing::internal::GetCapturedStderr();
  // One folder without a watcher must not stop watching as a whole; the change below is then found
  // by the one-second poll.
  ASSERT_TRUE(started);
  EXPECT_NE(log.find("vfs: " + (dir / "f").string() + ": cannot start watcher thread: "), std::string::npos)
      << log;
  test::write_file(dir / "f" / "b.s", "b");
  const auto seen = collect(
      vfs, [](const auto& s) { return !s.empty(); }, 3s);
  EXPECT_EQ(seen, (std::vector<std::string>{"b.s"}));
}

// In a child without room for one more thread (an unprivileged user with no process allowance):
// the reload thread and a real watcher's thread fail with a message, and watching starts once
// threads can be made again.
TEST(HotReload, ThreadsThatCannotStartAreReportedNotFatal) {
  test::TempDir dir;
  // The child may switch to another user, who must still be able to open this folder.
  fs::permissions(dir.path(), fs::perms::all);
  // A child process takes the limits, because giving up root and the thread allowance would spoil
  // the tests that follow.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Root is not held to the process limit, so the child gives it up. The group goes first, since
    // setgid is no longer permitted once the user has changed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    rlimit limit{};
    ::getrlimit(RLIMIT_NPROC, &limit);
    // Only the soft limit drops to zero; the hard limit stays, so an unprivileged child can raise
    // it again later.
    const rlimit none{0, limit.rlim_max};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(11);
    std::string message;
    if (detail::make_directory_watcher(
            dir.path(), [](const detail::WatchEvent&) {}, &message))
      ::_exit(12);
    if (message.rfind("cannot start watcher thread: ", 0) != 0) ::_exit(13);
    // Each step that can fail has its own exit code, which tells the parent where the child
    // stopped: 14 means that watching started although no thread could be made.
    int code = 0;
    {
      // Scoped so that the Vfs is destroyed before _exit, which runs no destructors.
      Vfs vfs;
      vfs.rebuild_index();
      std::string error;
      if (vfs.start_watching(fast(), &error))
        code = 14;
      else if (error.rfind("cannot start the reload thread: ", 0) != 0)
        code = 15;
      else if (vfs.stats().watching)
        code = 16;
      else if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
        code = 17;
      else if (!vfs.start_watching(fast(), &error))
        code = 18;
      else if (!vfs.stats().watching)
        code = 19;
    }  // joins the reload thread
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Rules out a crash first, for example from an uncaught thread exception, because the exit code
  // means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's check that failed (see the test)";
}

}  // namespace
}  // namespace tarvelo::core

namespace tarvelo::core {
namespace {

// Names that are not UTF-8 are passed over with a log line wherever they turn up: in a pack
// directory, in a mounted folder, and in changes that arrive while watching.
TEST(HotReload, NamesThatAreNotUtf8NeverStopAScanOrAReload) {
  test::TempDir dir;
  // The bytes FE and FF never occur in valid UTF-8, so these names cannot be converted.
  test::write_file(dir / "packs" / "bad\xFE.zip", test::build_zip({test::stored("in_bad.s", "b")}));
  test::write_file(dir / "packs" / "good.zip", test::build_zip({test::stored("in_good.s", "g")}));
  test::write_file(dir / "f" / "old\xFF" / "x.s", "x");
  Vfs vfs;
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW({
    vfs.add_pack_directory(dir / "packs", SourceKind::base);
    vfs.mount_folder(dir / "f", folder_at(""));
    vfs.rebuild_index();
  });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("not valid utf-8"), std::string::npos) << log;
  EXPECT_TRUE(vfs.exists(vp("in_good.s")));
  ASSERT_TRUE(vfs.start_watching(fast()));
  // A second capture, so that the message from the first scan cannot satisfy the check on the
  // reload.
  testing::internal::CaptureStderr();
  test::write_file(dir / "f" / "new\xFF.s", "n");
  test::write_file(dir / "f" / "sub\xFF" / "y.s", "y");
  test::write_file(dir / "f" / "good.s", "g");
  // The well-named file is written last; once it is reported, the exact comparison below shows
  // that no badly named file came with it.
  const auto seen = collect(vfs, [](const auto& s) { return contains(s, "good.s"); });
  const std::string reload_log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, (std::vector<std::string>{"good.s"}));
  EXPECT_NE(reload_log.find("not valid utf-8"), std::string::npos) << reload_log;
  // The reload thread has to survive the bad names, not just skip them once.
  EXPECT_TRUE(vfs.stats().watching);
}

}  // namespace
}  // namespace tarvelo::core

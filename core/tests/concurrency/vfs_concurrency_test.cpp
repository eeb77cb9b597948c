// Readers on many threads while mounts and rebuilds go on: run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../test_support.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::core {
namespace {

// Eight readers loop while the main thread mounts four mods and four packs, rebuilding after each
// step. The base folder is indexed before they start and nothing is unmounted, so the path they
// read must resolve in every generation.
TEST(VfsConcurrency, ReadersNeverWaitForOrSeeHalfARebuild) {
  test::TempDir dir;
  test::write_file(dir / "base" / "Routes" / "A.s", "base");
  test::write_file(dir / "base" / "Global" / "g.s", "global");
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    test::write_file(dir / ("mod" + n) / "Routes" / "A.s", "mod" + n);
    test::write_file(dir / ("pack" + n + ".zip"),
                     test::build_zip({test::deflated("Routes/A.s", "pack" + n),
                                      test::stored("Packs/p" + n + ".s", std::string(1000, 'p'))}));
  }
  auto vfs = std::make_shared<Vfs>();
  MountOptions base;
  base.kind = SourceKind::base;
  vfs->mount_folder(dir / "base", base);
  vfs->rebuild_index();

  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> reads{0};
  std::vector<std::thread> readers;
  // Lower case on purpose: the files are written as Routes/A.s, and lookups have to ignore case.
  const auto a = *VirtualPath::parse("routes/a.s");
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      std::uint64_t last_generation = 0;
      while (!done.load()) {
        std::string error;
        const auto bytes = vfs->read(a, &error);
        EXPECT_TRUE(bytes) << error;
        if (bytes) {
          // Which layer wins depends on how far the mounts have got, so any layer's text is right,
          // but a failed read never is.
          EXPECT_TRUE(*bytes == "base" || bytes->rfind("mod", 0) == 0 || bytes->rfind("pack", 0) == 0);
        }
        EXPECT_TRUE(vfs->is_directory(*VirtualPath::parse("Global")));
        const auto listed = vfs->list(VirtualPath{});
        // Routes and Global come from the base folder and are there from the first rebuild; Packs
        // joins them only once an archive is mounted.
        EXPECT_GE(listed.size(), 2u);
        if (t % 2 == 0) {
          // Before the first pack is indexed this listing may be empty. Afterwards each listed
          // path must still be readable, although a rebuild may fall between the two calls.
          for (const auto& e : vfs->list(*VirtualPath::parse("packs"))) EXPECT_TRUE(vfs->read(e.path));
          EXPECT_TRUE(vfs->source_of(a));
        }
        const auto stats = vfs->stats();
        EXPECT_GE(stats.generation, last_generation);  // generations only grow
        last_generation = stats.generation;
        EXPECT_FALSE(vfs->sources().empty());
        reads.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 4; ++round) {
    const std::string n = std::to_string(round);
    MountOptions mod;
    mod.kind = SourceKind::mod;
    // Later mods get a higher priority, which is why mod3 has to win at the end.
    mod.priority = round;
    vfs->mount_folder(dir / ("mod" + n), mod);
    vfs->rebuild_index();
    MountOptions pack;
    pack.kind = SourceKind::patch;
    vfs->mount_archive(dir / ("pack" + n + ".zip"), pack);
    vfs->rebuild_index();
    // The same directory is added in every round, so repeated registration runs against the
    // readers too.
    vfs->add_pack_directory(dir.path(), SourceKind::base);
    vfs->rebuild_index();
  }
  while (reads.load() < 200) std::this_thread::yield();
  // Set only after at least 200 full reader passes, so a fast main thread cannot end the test
  // before the readers have done real work.
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(*vfs->read(a), "mod3");
  // One rebuild before the loop and three in each of four rounds: 1 + 4 * 3 = 13.
  EXPECT_EQ(vfs->stats().generation, 13u);
}

}  // namespace
}  // namespace tarvelo::core

namespace tarvelo::core {
namespace {

// Eight threads race for the first listing after a rebuild; each must get all 200 entries with
// their true sizes, whichever thread arrives first.
TEST(VfsConcurrency, SizesLeftForLaterAreReadOnceForAllThreads) {
  test::TempDir dir;
  for (int i = 0; i < 200; ++i)
    test::write_file(dir / "f" / ("file" + std::to_string(i) + ".s"), std::string(i, 'x'));
  Vfs vfs;
  vfs.mount_folder(dir / "f", MountOptions{});
  vfs.rebuild_index();
  // Acts as a starting gate: every thread spins until all eight have arrived, so the list calls
  // overlap as much as possible.
  std::atomic<int> ready{0};
  // Sized before the threads start, so each one writes only its own element and no lock is needed.
  std::vector<std::vector<VfsListEntry>> seen(8);
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < 8) std::this_thread::yield();
      seen[t] = vfs.list(VirtualPath{});
    });
  }
  for (auto& r : readers) r.join();
  for (const auto& listing : seen) {
    ASSERT_EQ(listing.size(), 200u);
    for (const auto& entry : listing) {
      const auto name = entry.path.text;
      // File i holds i bytes, so the name gives the expected size: "file37.s" has 8 characters,
      // and the 8 - 6 = 2 after "file" read 37.
      EXPECT_EQ(entry.size, std::stoul(name.substr(4, name.size() - 6))) << name;
    }
  }
}

// Loading tasks read on their own threads while the reads are counted and the tally is taken.
TEST(VfsConcurrency, ReadsCountedFromManyThreads) {
  test::TempDir dir;
  for (int i = 0; i < 64; ++i) test::write_file(dir / "f" / ("file" + std::to_string(i) + ".s"), "abc");
  Vfs vfs;
  vfs.mount_folder(dir / "f", MountOptions{});
  vfs.rebuild_index();
  vfs.count_reads();
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t)
    readers.emplace_back([&] {
      for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 64; ++i)
          EXPECT_TRUE(vfs.read(*VirtualPath::parse("file" + std::to_string(i) + ".s")));
    });
  for (auto& r : readers) r.join();
  const VfsReadTally tally = vfs.take_read_tally();
  EXPECT_EQ(tally.files, 64u);
  // Bytes count each distinct file once, 64 * 3 = 192, while reads count every call, 8 * 4 * 64 =
  // 2048.
  EXPECT_EQ(tally.bytes, 64u * 3u);
  EXPECT_EQ(tally.reads, 8u * 4u * 64u);
  EXPECT_EQ(tally.real_files.size(), 64u);

  // A tally taken while reads go on counts each of them or none, and stops the counting.
  vfs.count_reads();
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) (void)vfs.read(*VirtualPath::parse("file1.s"));
  });
  const VfsReadTally midway = vfs.take_read_tally();
  EXPECT_LE(midway.files, 1u);
  // The reader touches one 3-byte file, so the only consistent pairs are 0 files with 0 bytes and
  // 1 file with 3 bytes.
  EXPECT_EQ(midway.bytes, midway.files * 3u);
  // Gives the reader time for more reads, which would show up in the next tally if counting were
  // still on.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(vfs.take_read_tally().reads, 0u);
  done.store(true);
  reader.join();
}

// Runs reads, listings and change polling against live reloads. Results are ignored in the loop
// because files are being rewritten under the readers.
TEST(VfsConcurrency, ReadersDuringHotReload) {
  test::TempDir dir;
  test::write_file(dir / "f" / "a.s", "0");
  test::write_file(dir / "packs" / "p0.zip", test::build_zip({test::stored("p.s", "p0")}));
  auto vfs = std::make_shared<Vfs>();
  vfs->mount_folder(dir / "f", MountOptions{});
  vfs->add_pack_directory(dir / "packs", SourceKind::base);
  vfs->rebuild_index();
  WatchOptions options;
  options.debounce = 20;
  options.reconcile = 0;
  ASSERT_TRUE(vfs->start_watching(options));

  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      while (!done.load()) {
        (void)vfs->read(*VirtualPath::parse("a.s"));
        (void)vfs->read(*VirtualPath::parse("p.s"));
        (void)vfs->list(VirtualPath{});
        (void)vfs->stats();
        (void)vfs->take_changes();
      }
    });
  }
  for (int i = 0; i < 6; ++i) {
    test::write_file(dir / "f" / "a.s", std::to_string(i));
    test::write_file(dir / "f" / ("sub" + std::to_string(i)) / "b.s", "b");
    // Alternates between p0.zip and p1.zip, so the reload meets both rewritten archives and, at i
    // = 1, a new one.
    test::write_file(dir / "packs" / ("p" + std::to_string(i % 2) + ".zip"),
                     test::build_zip({test::stored("p.s", "p" + std::to_string(i))}));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // The readers keep every core busy, and this runs under ThreadSanitizer too.
  for (int i = 0; i < 1000 && !vfs->exists(*VirtualPath::parse("sub5/b.s")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_TRUE(vfs->exists(*VirtualPath::parse("sub5/b.s")));
  // Destroys the Vfs while it is still watching, which puts the shutdown under test too; the
  // readers are joined first because they use this pointer.
  vfs.reset();
}

}  // namespace
}  // namespace tarvelo::core

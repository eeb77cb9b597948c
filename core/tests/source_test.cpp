/*
 * Checks how a Source gets its entries, from a folder walk or from a ZIP archive, and how it then
 * gives out sizes, times and content. The folder tests write a tree and let scan_folder fill a
 * SourceEntries map keyed by folded path; they compare it with a plain walk, ask stamp_of for
 * sizes and times, or hand the source to rescan_source for an updated one. The archive tests open
 * their files from a template Source through a small helper. Names that are not UTF-8 are skipped
 * in both kinds with a message on stderr.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "tarvelo/core/source.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "test_support.h"

namespace tarvelo::core {
namespace {

// The id, priority and mount point of the template carry over to the opened source, except that a
// priority written in the archive replaces the one given here. The mount point must be a path that
// VirtualPath::parse accepts, since its result is dereferenced directly.
std::shared_ptr<Source> archive_source(const std::filesystem::path& root, std::int32_t priority = 0,
                                       const char* mount_point = "") {
  Source templ;
  templ.id = 5;
  templ.archive = true;
  templ.root = root;
  templ.priority = priority;
  templ.mount_point = *VirtualPath::parse(mount_point);
  return open_archive_source(templ);
}

TEST(FolderSource, WalkFoldsNamesAndRecordsLocations) {
  test::TempDir dir;
  test::write_file(dir / "root" / "Shapes" / "Foo.s", "upper");
  // This needs a file system that tells case apart; there the two names are two files that share
  // one key.
  test::write_file(dir / "root" / "Shapes" / "foo.s", "lower");
  test::write_file(dir / "root" / "Sub" / "Deep" / "x.txt", "x");
  std::filesystem::create_directories(dir / "root" / "Empty");
  std::filesystem::create_symlink(dir / "root" / "Sub", dir / "root" / "LinkedDir");
  std::filesystem::create_symlink(dir / "root" / "Sub" / "Deep" / "x.txt", dir / "root" / "link.txt");
  SourceEntries entries;
  // The mount point goes in front of the key and the text, but not of the location, which stays
  // relative to the root.
  scan_folder(entries, *VirtualPath::parse("Routes"), dir / "root", dir / "root");
  // Foo.s and foo.s fold together; the linked directory, inside the root, is read under its own name.
  EXPECT_EQ(entries.size(), 4u);
  ASSERT_TRUE(entries.count("routes/shapes/foo.s"));
  ASSERT_TRUE(entries.count("routes/linkeddir/deep/x.txt"));
  EXPECT_EQ(entries.at("routes/linkeddir/deep/x.txt").location, "LinkedDir/Deep/x.txt");
  ASSERT_TRUE(entries.count("routes/sub/deep/x.txt"));
  // One file in three forms: the folded key finds it, the text keeps the spelling on disk for
  // display, and the location leads back to it below the root.
  const auto& x = entries.at("routes/sub/deep/x.txt");
  EXPECT_EQ(x.text, "Routes/Sub/Deep/x.txt");
  EXPECT_EQ(x.location, "Sub/Deep/x.txt");
  EXPECT_EQ(x.size, 1u);
  EXPECT_GT(x.stamp, 116444736000000000);  // after 1970 in 100 ns units since 1601
  EXPECT_TRUE(entries.count("routes/link.txt"));
}

// The plain form of the walk: every entry's status through std::filesystem (links to folders
// followed), every file's size and time by path.
SourceEntries reference_walk(const VirtualPath& mount_point, const std::filesystem::path& root,
                             const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  SourceEntries entries;
  // This iterator follows folder links without looking for cycles, so the tree given to it must
  // not contain a link back to a folder above.
  for (const auto& item :
       fs::recursive_directory_iterator(directory, fs::directory_options::skip_permission_denied |
                                                       fs::directory_options::follow_directory_symlink)) {
    std::error_code ec;
    // Drops folders, pipes and links to nothing. The error code keeps a failed status from
    // throwing and ending the walk.
    if (!item.is_regular_file(ec)) continue;
    const auto stamp = file_stamp(item.path());
    if (!stamp) continue;
    // A name that is not UTF-8 throws during conversion; passing over it here matches scan_folder,
    // which skips such names.
    try {
      add_folder_entry(entries, mount_point, root, item.path(), stamp->size, stamp->time);
    } catch (const Utf8ConversionError&) {
    }
  }
  return entries;
}

TEST(FolderSource, WalkMatchesThePlainWalkWithStampsNowOrLater) {
  test::TempDir dir;
  const auto root = dir / "root";
  // Each file holds as many bytes as its name is long, 12 for Shapes/Foo.s, so mixing up files
  // with names of different length shows as a wrong size.
  for (const char* name : {"Shapes/Foo.s", "Shapes/foo.s", "back\\slash.s", "Sub/..\\..\\up.s", "c:drive.s",
                           "Sub/c:nested.s", "\\lead.s", "Sub/Deep/x.txt",
                           "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0/\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.S",
                           "bad\xFF/inside.s", "Sub/bad\xFE.s", "a\\b/c.s"})
    test::write_file(root / name, std::string(std::string_view(name).size(), 'x'));
  std::filesystem::create_directories(root / "Empty");
  std::filesystem::create_symlink(root / "Sub" / "Deep", root / "LinkedDir");
  std::filesystem::create_symlink(root / "Sub" / "Deep" / "x.txt", root / "link.txt");
  // Neither this link to nothing nor the pipe made next is a regular file, so both walks have to
  // leave them out.
  std::filesystem::create_symlink(root / "nowhere", root / "dangling.s");
  ::mkfifo((root / "pipe.s").c_str(), 0600);

  const auto mount_point = *VirtualPath::parse("Routes");
  // The second round starts in Sub but keeps the root, so keys and locations must still be built
  // from the root.
  for (const auto& from : {root, root / "Sub"}) {
    SCOPED_TRACE(from.string());
    const SourceEntries expected = reference_walk(mount_point, root, from);
    // From the root these are one foo.s, back/slash.s, up.s, Sub/c:nested.s, Sub/Deep/x.txt, the
    // Cyrillic file, a/b/c.s, LinkedDir/x.txt and link.txt. Sub alone gives up.s, c:nested.s and
    // Deep/x.txt. A leading drive or backslash below the root is refused, and up.s has climbed out
    // of the mount point: Routes/Sub/../../up.s.
    ASSERT_EQ(expected.size(), from == root ? 9u : 3u);  // LinkedDir/x.txt beside Sub/Deep/x.txt
    for (const FolderStamps stamps : {FolderStamps::read, FolderStamps::deferred}) {
      Source source;
      // A deferred stamp is read from the root and the entry's location, so the root must be set
      // before stamp_of is called.
      source.root = root;
      testing::internal::CaptureStderr();
      scan_folder(source.entries, mount_point, root, from, stamps);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(source.entries.size(), expected.size());
      for (const auto& [key, want] : expected) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(source.entries.count(key));
        const SourceEntry& got = source.entries.at(key);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.location, want.location);
        // Only a plain file that its location leads back to waits: a link's target had to be
        // looked at anyway, and a backslash in a name is a '/' in the location.
        const bool looked_at = key == "routes/link.txt" || key == "routes/back/slash.s" || key == "up.s" ||
                               key == "routes/a/b/c.s";
        // LinkedDir/x.txt is not among the exceptions: it is a plain file reached through a linked
        // folder, so it can wait like the others.
        EXPECT_EQ(got.deferred, stamps == FolderStamps::deferred && !looked_at);
        // Through stamp_of both modes must give the same answer, whether the walk read the stamp
        // or left it for now.
        EXPECT_EQ(source.stamp_of(got).size, want.size);
        EXPECT_EQ(source.stamp_of(got).time, want.stamp);
      }
    }
  }
}

TEST(FolderSource, DeferredStampsAreReadOnceOnFirstUse) {
  test::TempDir dir;
  const auto root = dir / "root";
  test::write_file(root / "seen.s", "a");
  test::write_file(root / "unseen.s", "b");
  test::write_file(root / "gone.s", "c");
  Source folder;
  folder.root = root;
  scan_folder(folder.entries, folder.mount_point, root, root, FolderStamps::deferred);
  const SourceEntry& seen = folder.entries.at("seen.s");
  EXPECT_EQ(seen.size, 0u);  // nothing read by the walk
  // This first request reads the file and fixes the answer; unseen.s and gone.s are deliberately
  // not asked for yet.
  const FileStamp first = folder.stamp_of(seen);
  EXPECT_EQ(first.size, 1u);
  EXPECT_EQ(first.time, file_stamp(root / "seen.s")->time);

  // A year later and longer: a size or time once given stays what it was, in copies too.
  const ::utimbuf later{1'000'000'000 + 365 * 86400, 1'000'000'000 + 365 * 86400};
  // Six bytes replace one and the time is set to a fixed value, so a second read of seen.s would
  // show in its size as well as its time.
  for (const char* name : {"seen.s", "unseen.s"}) {
    test::write_file(root / name, "longer");
    ASSERT_EQ(::utime((root / name).c_str(), &later), 0);
  }
  std::filesystem::remove(root / "gone.s");
  // Copied after seen.s was asked for, so the copy must bring the remembered stamp along and not
  // read the changed file.
  const Source copy = folder;
  for (const Source* s : std::initializer_list<const Source*>{&folder, &copy}) {
    EXPECT_EQ(s->stamp_of(s->entries.at("seen.s")).size, first.size);
    EXPECT_EQ(s->stamp_of(s->entries.at("seen.s")).time, first.time);
  }
  // One first asked now is the file as it is now; one that cannot be looked at any more is empty.
  const FileStamp now = folder.stamp_of(folder.entries.at("unseen.s"));
  // Six is the length of "longer": the walk noted no size for unseen.s, so the content written
  // after it counts.
  EXPECT_EQ(now.size, 6u);
  EXPECT_EQ(now.time, file_stamp(root / "unseen.s")->time);
  EXPECT_EQ(folder.stamp_of(folder.entries.at("gone.s")).size, 0u);
  EXPECT_EQ(folder.stamp_of(folder.entries.at("gone.s")).time, 0);
}

TEST(FolderSource, NamesThatAreNotUtf8AreSkipped) {
  test::TempDir dir;
  test::write_file(dir / "root" / "good.txt", "g");
  test::write_file(dir / "root" / "bad\xFF.txt", "b");
  SourceEntries entries;
  testing::internal::CaptureStderr();
  // The failed conversion must stay inside the walk, because one bad name would otherwise cost the
  // folder all its other entries.
  EXPECT_NO_THROW(scan_folder(entries, VirtualPath{}, dir / "root", dir / "root"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("vfs: skipping a file name that is not valid utf-8: " +
                     (dir / "root" / "bad\xFF.txt").string()),
            std::string::npos)
      << log;
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries.count("good.txt"));
}

TEST(FolderSource, RescanReplacesChangedPaths) {
  test::TempDir dir;
  test::write_file(dir / "root" / "x" / "a.s", "a");
  test::write_file(dir / "root" / "x" / "b" / "c.s", "c");
  test::write_file(dir / "root" / "gone.s", "g");
  test::write_file(dir / "root" / "keep.s", "k");
  Source folder;
  folder.id = 9;
  folder.root = dir / "root";
  scan_folder(folder.entries, folder.mount_point, folder.root, folder.root);
  ASSERT_EQ(folder.entries.size(), 4u);

  // The folder x gives way to a file of the same name, so its two old entries must go and one
  // named x must come.
  std::filesystem::remove_all(dir / "root" / "x");
  test::write_file(dir / "root" / "x", "now a file");
  std::filesystem::remove(dir / "root" / "gone.s");
  // A changed path stands for itself and everything below it: "x" removes x/a.s and x/b/c.s and
  // then adds the new file. With gone.s no longer on disk, keep.s and x remain.
  const auto fresh = rescan_source(folder, {"gone.s", "x"});
  EXPECT_EQ(fresh->id, 9u);
  EXPECT_EQ(fresh->entries.size(), 2u);
  EXPECT_TRUE(fresh->entries.count("keep.s"));
  ASSERT_TRUE(fresh->entries.count("x"));
  EXPECT_EQ(fresh->entries.at("x").size, 10u);
  EXPECT_EQ(folder.entries.size(), 4u);  // the old record is untouched

  // A changed path that is a link out of the source is not read; one inside it is.
  test::write_file(dir / "outside" / "far.s", "far");
  std::filesystem::create_symlink(dir / "outside" / "far.s", dir / "root" / "far.s");
  std::filesystem::create_symlink("keep.s", dir / "root" / "near.s");
  ::testing::internal::CaptureStderr();
  // Starts from the result of the first rescan, so keep.s and x are already in it and just the two
  // links are looked at.
  const auto linked = rescan_source(*fresh, {"far.s", "near.s"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(linked->entries.count("far.s"));
  EXPECT_TRUE(linked->entries.count("near.s"));
  EXPECT_NE(log.find("vfs: not following a link that leads out of the installation: "), std::string::npos)
      << log;
}

TEST(PackPriority, FirstPriorityLineDecides) {
  // The key may have any case and blanks around it, and the number ends at the first character
  // that is no digit, so "-12 trailing" gives -12. An unreadable first line ends the search even
  // if a good one follows. Both limits of a 32-bit integer are accepted, while 2147483648, one
  // above, gives nothing and does not wrap round.
  const struct {
    const char* text;
    std::optional<std::int32_t> priority;
  } cases[] = {
      {"[Pack]\nName=x\nPriority=7\n", 7},
      {"  PRIORITY\t = -12 trailing\r\n", -12},
      {"priority=\t+3\r\n", 3},
      {"priority = x\npriority=5\n", std::nullopt},
      {"priority=2147483647", 2147483647},
      {"priority=-2147483648", -2147483648},
      {"priority=2147483648", std::nullopt},
      {"priority=99999999999999999999", std::nullopt},
      {"name=priority\nno equals\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pack_priority(c.text), c.priority) << c.text;
}

TEST(ArchiveSource, EntriesPriorityAndErrors) {
  test::TempDir dir;
  // The entries count from 0 in this order, skipped ones included, which puts A/B.S at index 5.
  // The folder entry, the absolute name and the one with a drive are left out. "../up.s" climbs
  // one level from Mods/M and becomes mods/up.s.
  test::write_file(
      dir / "p.zip",
      test::build_zip({test::stored("a/", ""), test::stored("a//b.s", "b"), test::stored("/abs.s", "x"),
                       test::stored("C:x.s", "x"), test::stored("../up.s", "u"),
                       test::stored("A/B.S", "second"), test::stored("TARVELO-PACK.INI", "Priority=7\n"),
                       test::stored("sub/tarvelo-pack.ini", "priority=9\n")}));
  const auto s = archive_source(dir / "p.zip", 3, "Mods/M");
  EXPECT_TRUE(s->error.empty()) << s->error;
  // The ini at the top of the archive turns the given 3 into 7, its name matched in any case; the
  // 9 from the ini in sub has no say.
  EXPECT_EQ(s->priority, 7);
  EXPECT_EQ(s->id, 5u);
  EXPECT_EQ(s->archive_size, std::filesystem::file_size(dir / "p.zip"));
  ASSERT_TRUE(s->entries.count("mods/m/a/b.s"));
  const auto& b = s->entries.at("mods/m/a/b.s");
  EXPECT_EQ(b.text, "Mods/M/A/B.S");  // the later entry that folds to the same key wins
  EXPECT_EQ(b.location, "A/B.S");
  EXPECT_EQ(b.index, 5u);
  EXPECT_EQ(b.size, 6u);
  EXPECT_TRUE(s->entries.count("mods/up.s"));
  EXPECT_EQ(s->entries.size(), 4u);  // a/b.s, up.s and the two ini files
  // The content comes from the entry that won, not from the earlier a//b.s with the same key. A
  // caller that does not want the error text may pass null.
  EXPECT_EQ(*s->read_entry(b, nullptr), "second");

  test::write_file(dir / "plain.zip", test::build_zip({test::stored("x.s", "x")}));
  EXPECT_EQ(archive_source(dir / "plain.zip", 3)->priority, 3);

  // A failed open still returns a Source, with the error set and no entries, so callers have to
  // look at the error and not at the pointer.
  const auto missing = archive_source(dir / "missing.zip");
  EXPECT_EQ(missing->error, "archive not found");
  EXPECT_TRUE(missing->entries.empty());
  test::write_file(dir / "junk.zip", "junk");
  EXPECT_EQ(archive_source(dir / "junk.zip")->error, "Not a ZIP archive (too small).");

  // The archive has 8 entries, so index 99 lies past its end; reading it must give no value and a
  // message.
  SourceEntry stray;
  stray.index = 99;
  std::string error;
  EXPECT_FALSE(s->read_entry(stray, &error));
  EXPECT_EQ(error, "Archive entry unavailable.");
}

TEST(ArchiveSource, NamesThatAreNotUtf8AreSkipped) {
  // An overlong "/" (C0 AF) folds to a real one in the key, so a kept entry would put its key in
  // a directory below the one its text names.
  test::RawEntry overlong = test::stored("Dir\xC0\xAFSub/x.s", "o");
  // This flag marks the name in a ZIP entry as UTF-8, so the overlong form has to be caught by the
  // check of the bytes themselves.
  overlong.flags = 0x0800;
  test::RawEntry extra_name = test::stored("n\xE9.s", "e");
  // A Unicode-path block (0x7075: version, CRC, then the name) whose name is not UTF-8 either.
  extra_name.central_extra = std::string(
      "\x75\x70\x09\x00\x01\x00\x00\x00\x00"
      "a\xFF.s",
      13);
  test::TempDir dir;
  test::write_file(dir / "p.zip", test::build_zip({overlong, extra_name, test::stored("Dir/good.s", "g")}));
  testing::internal::CaptureStderr();
  const auto s = archive_source(dir / "p.zip");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s->entries.size(), 1u);
  EXPECT_TRUE(s->entries.count("dir/good.s"));
  EXPECT_NE(log.find("vfs: skipping an entry name that is not valid utf-8 in " + (dir / "p.zip").string()),
            std::string::npos)
      << log;

  // The same archive once more through a Vfs: had the overlong entry been kept, listing Dir could
  // show something beside good.s.
  Vfs vfs;
  testing::internal::CaptureStderr();
  vfs.mount_archive(dir / "p.zip", {});
  vfs.rebuild_index();
  testing::internal::GetCapturedStderr();
  const auto listed = vfs.list(*VirtualPath::parse("Dir"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path.text, "Dir/good.s");
}

TEST(SourceKind, Names) {
  EXPECT_EQ(source_kind_name(SourceKind::base), "base");
  EXPECT_EQ(source_kind_name(SourceKind::mod), "mod");
  // A value outside the named kinds still gets a printable name.
  EXPECT_EQ(source_kind_name(static_cast<SourceKind>(4)), "unknown");
}

}  // namespace
}  // namespace tarvelo::core

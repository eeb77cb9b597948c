/*
 * Tests the virtual file system against real folders and hand-built archives in a temporary
 * directory, and the index functions against sources made in memory. Most tests mount sources,
 * call rebuild_index() to make them visible, and then query by virtual path. The expectations fix
 * which source wins, how names fold and list, what errors say, and when an archive member is
 * copied out to a cache. Steps inside a test build on each other: the extraction test in
 * particular keeps changing the same cached file, so its blocks cannot be reordered freely.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "test_support.h"

namespace tarvelo::core {
namespace {

// The parse result is dereferenced without a check, so the text must be a valid virtual path; the
// empty text stands for the root.
VirtualPath vp(const char* text) { return *VirtualPath::parse(text); }

MountOptions opts(SourceKind kind, std::int32_t priority = 0, const char* mount_point = "") {
  MountOptions o;
  o.kind = kind;
  o.priority = priority;
  o.mount_point = vp(mount_point);
  return o;
}

// Turns a missing origin into "none", so a failed lookup shows up as a plain string mismatch in
// the test output.
std::string winner(const Vfs& vfs, const char* path) {
  const auto origin = vfs.source_of(vp(path));
  return origin ? origin->source_name : "none";
}

TEST(Vfs, PrecedenceIsKindThenPriorityThenMountOrder) {
  test::TempDir dir;
  // Each file holds the name of its folder, so the content read back tells which source supplied
  // it.
  for (const char* name : {"f1", "f2", "m1", "m2"}) test::write_file(dir / name / "a" / "b.s", name);
  test::write_file(dir / "base.zip",
                   test::build_zip({test::stored("a/b.s", "base"), test::stored("only.s", "o")}));
  Vfs vfs;
  // Priority 9 on the base archive shows that kind is compared first: it still loses to folders of
  // priority 0.
  vfs.mount_archive(dir / "base.zip", opts(SourceKind::base, 9));
  vfs.mount_folder(dir / "f1", opts(SourceKind::folder));
  vfs.mount_folder(dir / "f2", opts(SourceKind::folder));
  EXPECT_FALSE(vfs.exists(vp("a/b.s")));  // nothing is visible before a rebuild
  vfs.rebuild_index();
  // Both folders tie on kind and priority, so the later mount wins.
  EXPECT_EQ(winner(vfs, "A/B.S"), "f2");
  const auto index = vfs.snapshot();
  ASSERT_TRUE(index->conflicts.count("a/b.s"));
  const auto& holders = index->conflicts.at("a/b.s");
  // Holders run from the weakest to the winner, and the winner is part of the list.
  ASSERT_EQ(holders.size(), 3u);
  EXPECT_EQ(holders[0]->name, "base.zip");
  EXPECT_EQ(holders[1]->name, "f1");
  EXPECT_EQ(holders[2]->name, "f2");

  // m2 is mounted before m1 but has the higher priority, so its win shows that priority is
  // compared before mount order.
  vfs.mount_folder(dir / "m2", opts(SourceKind::mod, 2));
  vfs.mount_folder(dir / "m1", opts(SourceKind::mod, 1));
  vfs.rebuild_index();
  EXPECT_EQ(winner(vfs, "a/b.s"), "m2");
  EXPECT_EQ(*vfs.read(vp("a/b.s")), "m2");
  EXPECT_EQ(winner(vfs, "only.s"), "base.zip");
  const auto stats = vfs.stats();
  EXPECT_EQ(stats.generation, 2u);
  EXPECT_EQ(stats.sources, 5u);
  // Files are counted by key: a/b.s, held by five sources at most, counts once, and only.s is the
  // other. Only a/b.s has more than one holder, hence one conflict.
  EXPECT_EQ(stats.files, 2u);
  EXPECT_EQ(stats.conflicts, 1u);
  EXPECT_EQ(stats.directories, 2u);  // the root and a
  const auto sources = vfs.sources();
  ASSERT_EQ(sources.size(), 5u);
  // Sources are listed by rising precedence, not in mount order: m2 was mounted before m1 and
  // still comes last.
  EXPECT_EQ(sources.front().name, "base.zip");
  EXPECT_EQ(sources.back().name, "m2");
}

TEST(Vfs, PackDirectoryMountsArchivesInNameOrder) {
  test::TempDir dir;
  test::write_file(dir / "packs" / "b.zip", test::build_zip({test::stored("x.s", "from b")}));
  // The upper-case extension must be accepted too, while the text file and the directory named
  // d.zip below must be passed over.
  test::write_file(dir / "packs" / "a.ZIP", test::build_zip({test::stored("x.s", "from a")}));
  test::write_file(dir / "packs" / "c.txt", "not a pack");
  std::filesystem::create_directories(dir / "packs" / "d.zip");
  Vfs vfs;
  vfs.add_pack_directory(dir / "packs", SourceKind::patch);
  vfs.rebuild_index();
  // Both packs have the same kind, so b.zip wins by being mounted after a.ZIP.
  EXPECT_EQ(*vfs.read(vp("x.s")), "from b");
  const auto sources = vfs.sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].name, "a.ZIP");
  EXPECT_EQ(sources[0].kind, SourceKind::patch);
  EXPECT_TRUE(sources[0].archive);
}

TEST(Vfs, MissingSourcesCarryTheirErrors) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "empty");
  Vfs vfs;
  EXPECT_FALSE(vfs.is_directory(VirtualPath{}));  // the empty index has not even a root
  vfs.mount_folder(dir / "nowhere", opts(SourceKind::folder));
  vfs.mount_archive(dir / "nowhere.zip", opts(SourceKind::mod));
  vfs.mount_folder(dir / "empty", opts(SourceKind::folder, 0, "Empty"));
  vfs.rebuild_index();
  const auto sources = vfs.sources();
  // A source that cannot be opened stays in the list with its error. The archive was mounted
  // second but is expected last, because mod ranks above folder; the empty folder sits between
  // them.
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].error, "folder not found");
  EXPECT_EQ(sources[2].error, "archive not found");
  EXPECT_TRUE(vfs.is_directory(VirtualPath{}));
  // Directories come from the files below them, so a folder without files does not even create its
  // mount point. Only the root is counted.
  EXPECT_FALSE(vfs.is_directory(vp("Empty")));
  EXPECT_EQ(vfs.stats().directories, 1u);
}

TEST(Vfs, QueriesFoldCaseAndListInKeyOrder) {
  test::TempDir dir;
  test::write_file(dir / "one" / "ROUTES" / "Caf\xC3\x89" / "\xD0\x81\xD0\x96.s", "cyr");
  test::write_file(dir / "one" / "Sound" / "x.wav", "wav");
  test::write_file(dir / "one" / "Trains" / "empty.dat", "");
  // This file and the folder Global in the second source share the key "global", which sets up the
  // checks on a name that is both.
  test::write_file(dir / "one" / "global", "file named like a directory");
  test::write_file(dir / "two" / "Global" / "Shapes" / "a.s", "a");
  test::write_file(dir / "one" /
                       "\xC5\xB8"
                       "x.s",
                   "y-diaeresis");
  Vfs vfs;
  vfs.mount_folder(dir / "one", opts(SourceKind::folder));
  vfs.mount_folder(dir / "two", opts(SourceKind::folder));
  vfs.rebuild_index();

  // The query differs in case in its ASCII, accented Latin and Cyrillic letters, and all of them
  // fold.
  EXPECT_EQ(*vfs.read(vp("routes/caf\xC3\xA9/\xD1\x91\xD0\xB6.S")), "cyr");
  EXPECT_FALSE(
      vfs.exists(vp("\xC3\xBF"
                    "x.s")));  // Ÿ does not fold
  EXPECT_TRUE(
      vfs.exists(vp("\xC5\xB8"
                    "X.S")));
  std::string error;
  EXPECT_FALSE(vfs.read(vp("Routes/Missing.s"), &error));
  // The message repeats the path as the caller spelled it, not the folded key.
  EXPECT_EQ(error, "Not found: Routes/Missing.s");
  const auto empty = vfs.read(vp("TRAINS/EMPTY.DAT"));
  // An empty file gives a value that holds no bytes, which callers can tell from a failed read.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  EXPECT_TRUE(vfs.exists(vp("global")));
  EXPECT_TRUE(vfs.is_directory(vp("GLOBAL")));
  // exists() answers for files only; Global/Shapes is a directory.
  EXPECT_FALSE(vfs.exists(vp("Global/Shapes")));
  const auto root = vfs.list(VirtualPath{});
  std::vector<std::string> names;
  for (const auto& e : root) names.push_back(e.path.text + (e.is_directory ? "/" : ""));
  // The order follows the folded keys: sorted by the shown text, "ROUTES" would come before
  // "global". The name that is both file and directory appears once, as the file.
  EXPECT_EQ(names, (std::vector<std::string>{"global", "ROUTES/", "Sound/", "Trains/",
                                             "\xC5\xB8"
                                             "x.s"}));
  // The names-only listing gives the same children without looking at sizes.
  for (const char* folder : {"", "ROUTES/caf\xC3\xA9", "global/shapes", "Sound/x.wav"}) {
    const auto full = vfs.list(vp(folder));
    const auto only_names = vfs.list_names(vp(folder));
    // Checked with ASSERT because the loop below indexes both lists by the same position. The last
    // folder in the list is really a file and must give no children in either listing.
    ASSERT_EQ(only_names.size(), full.size()) << folder;
    for (std::size_t i = 0; i < only_names.size(); ++i) {
      EXPECT_EQ(only_names[i].path.text, full[i].path.text);
      EXPECT_EQ(only_names[i].path.key, full[i].path.key);
      EXPECT_EQ(only_names[i].is_directory, full[i].is_directory);
    }
  }
  const auto shapes = vfs.list(vp("global/shapes"));
  ASSERT_EQ(shapes.size(), 1u);
  // The listed text keeps the spelling found on disk, although the query was in lower case.
  EXPECT_EQ(shapes[0].path.text, "Global/Shapes/a.s");
  EXPECT_EQ(shapes[0].size, 1u);
  EXPECT_TRUE(vfs.list(vp("Sound/x.wav")).empty());

  const auto origin = vfs.source_of(vp("sound/X.WAV"));
  ASSERT_TRUE(origin);
  EXPECT_FALSE(origin->archive);
  EXPECT_EQ(origin->file, dir / "one" / "Sound" / "x.wav");
  // For a folder source, file is the real path itself and entry stays empty.
  EXPECT_TRUE(origin->entry.empty());

  // The index is not rebuilt after the removal, so the path is still found and the failure comes
  // from opening the file. The message names the source and the path inside it, without the
  // temporary directory.
  std::filesystem::remove(dir / "one" / "Sound" / "x.wav");
  EXPECT_FALSE(vfs.read(vp("Sound/x.wav"), &error));
  EXPECT_EQ(error, "Cannot open one/Sound/x.wav");
}

TEST(Vfs, DiffReportsOnlyCandidateChanges) {
  Source a;
  a.id = 1;
  a.entries["x.s"] = SourceEntry{"X.s", "X.s", 1, 10, 0, 0};
  a.entries["y.s"] = SourceEntry{"y.s", "y.s", 1, 10, 0, 0};
  // Copied before the edits, so b differs from a in three ways: x.s has a new stamp, y.s is gone
  // and z.s is added.
  Source b = a;
  b.entries["x.s"].stamp = 11;
  b.entries.erase("y.s");
  b.entries["z.s"] = SourceEntry{"Z.s", "Z.s", 1, 10, 0, 0};
  const auto before = build_vfs_index({std::make_shared<Source>(a)}, 1);
  const auto after = build_vfs_index({std::make_shared<Source>(b)}, 2);
  const auto changed = diff_indexes(before.get(), *after, {"x.s", "y.s", "z.s", "w.s"});
  // The candidate w.s is in neither index and is not reported. The removed y.s is, with its text
  // taken from the older index, the only one that has it.
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0].text, "X.s");
  EXPECT_EQ(changed[1].text, "y.s");
  EXPECT_EQ(changed[2].text, "Z.s");
  // x.s and z.s changed as well, but only the keys passed in are examined.
  EXPECT_TRUE(diff_indexes(before.get(), *after, {"y.s"}).size() == 1);
  EXPECT_TRUE(diff_indexes(after.get(), *after, {"x.s", "z.s"}).empty());
  // With no earlier index, a candidate present in the new one counts as changed.
  EXPECT_EQ(diff_indexes(nullptr, *after, {"x.s"}).size(), 1u);
}

TEST(Vfs, IndexKeepsFileAndDirectoryOfOneKey) {
  Source a;
  a.id = 1;
  a.entries["a/b"] = SourceEntry{"A/b", "A/b", 1, 0, 0, 0};
  Source b;
  b.id = 2;
  b.mount_order = 1;
  // This file lies below a/b, which makes a/b a directory while the other source holds a file of
  // that key.
  b.entries["a/b/c"] = SourceEntry{"a/B/c", "a/B/c", 1, 0, 0, 0};
  const auto index = build_vfs_index({std::make_shared<Source>(a), std::make_shared<Source>(b)}, 1);
  EXPECT_TRUE(index->files.count("a/b"));
  ASSERT_TRUE(index->directories.count("a/b"));
  // Children are full keys, not last name parts, and a/b is listed once although it is both a file
  // and a directory.
  EXPECT_EQ(index->directories.at("a").children, (std::vector<std::string>{"a/b"}));
  EXPECT_EQ(index->directories.at("").children, (std::vector<std::string>{"a"}));
}

TEST(Vfs, ExtractionUsesAPrivateVerifiedCache) {
  test::TempDir dir;
  const std::string dll(5000, 'D');
  test::write_file(dir / "folder" / "Plugin.so", "folder copy");
  test::write_file(dir / "pack.zip", test::build_zip({test::deflated("Trains/Lib.so", dll)}));
  Vfs vfs;
  vfs.mount_folder(dir / "folder", opts(SourceKind::folder));
  vfs.mount_archive(dir / "pack.zip", opts(SourceKind::mod));
  vfs.rebuild_index();

  const auto cache = dir / "cache";
  std::string error;
  // A file from a folder source already exists on disk, so its own path is returned and the cache
  // is not even created.
  EXPECT_EQ(*vfs.extract_to_file(vp("plugin.so"), cache, &error), dir / "folder" / "Plugin.so");
  EXPECT_FALSE(std::filesystem::exists(cache));

  const auto first = vfs.extract_to_file(vp("trains/lib.so"), cache, &error);
  ASSERT_TRUE(first) << error;
  const auto stamp = *file_stamp(dir / "pack.zip");
  // The folder name depends on the path, size and time of the archive, so a changed pack gets a
  // folder of its own. Below it the member keeps the spelling stored in the archive, not that of
  // the request.
  const std::string key = extract_cache_key(to_generic_utf8(dir / "pack.zip") + "|" +
                                            std::to_string(stamp.size) + "|" + std::to_string(stamp.time));
  EXPECT_EQ(*first, cache / "extracted" / key / "Trains" / "Lib.so");
  EXPECT_EQ(test::read_file(*first), dll);
  struct stat st {};
  ASSERT_EQ(::stat((cache / "extracted").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second call reuses the verified copy without rewriting it.
  const auto inode = std::filesystem::hard_link_count(*first);
  struct stat before {};
  ::stat(first->c_str(), &before);
  EXPECT_EQ(*vfs.extract_to_file(vp("trains/lib.so"), cache, &error), *first);
  struct stat after {};
  ::stat(first->c_str(), &after);
  // Replacing the file by a rename would normally put another inode under the same path.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(inode, 1u);

  // A planted copy of the right size but other bytes is replaced.
  test::write_file(*first, std::string(5000, 'X'));
  // The size matches at 5000 bytes, so only a check of the content can notice the difference.
  EXPECT_EQ(test::read_file(*vfs.extract_to_file(vp("trains/lib.so"), cache, &error)), dll);

  // A link planted at the target is replaced, never followed.
  std::filesystem::remove(*first);
  test::write_file(dir / "victim", "victim");
  std::filesystem::create_symlink(dir / "victim", *first);
  ASSERT_TRUE(vfs.extract_to_file(vp("trains/lib.so"), cache, &error)) << error;
  // Had the write gone through the link, this file would now hold the library bytes.
  EXPECT_EQ(test::read_file(dir / "victim"), "victim");
  EXPECT_FALSE(std::filesystem::is_symlink(*first));

  // The cache folder itself may not be a link to somewhere else.
  const auto other_cache = dir / "cache2";
  std::filesystem::create_directories(other_cache);
  std::filesystem::create_directories(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", other_cache / "extracted");
  // The link leads to an ordinary directory that could be written to, yet extraction must refuse
  // it because "extracted" itself is a link.
  EXPECT_FALSE(vfs.extract_to_file(vp("trains/lib.so"), other_cache, &error));
  EXPECT_NE(error.find("not a private directory"), std::string::npos);

  // Only the renamed file is left behind: the temporary names are gone.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(first->parent_path()))
    names.push_back(e.path().filename());
  // The folder is read after several replacements, so a temporary file left by one of them would
  // show up here.
  EXPECT_EQ(names, (std::vector<std::string>{"Lib.so"}));

  // A cached copy of another size is written again.
  test::write_file(*first, dll + "tail");
  EXPECT_EQ(test::read_file(*vfs.extract_to_file(vp("trains/lib.so"), cache, &error)), dll);

  // An existing cache folder open to others is closed to them before use.
  std::filesystem::permissions(cache / "extracted", std::filesystem::perms::all);
  // Loose permissions on a folder of our own are narrowed and extraction goes on; they are no
  // reason to fail.
  ASSERT_TRUE(vfs.extract_to_file(vp("trains/lib.so"), cache, &error)) << error;
  ASSERT_EQ(::stat((cache / "extracted").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A cache folder or a cached file that belongs to another user is not ours to trust.
  if (::geteuid() == 0) {
    // Changing the owner to another user needs root, hence the condition around this block. A
    // foreign file is replaced by a fresh copy, whereas a foreign cache folder makes the whole
    // call fail.
    ASSERT_EQ(::chown(first->c_str(), 65534, 65534), 0);
    ASSERT_TRUE(vfs.extract_to_file(vp("trains/lib.so"), cache, &error)) << error;
    ASSERT_EQ(::stat(first->c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    ASSERT_EQ(::chown((cache / "extracted").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(vfs.extract_to_file(vp("trains/lib.so"), cache, &error));
    EXPECT_EQ(error, "extraction cache is not a private directory: " + (cache / "extracted").string());
    // Ownership is restored so that the folder cannot be the cause of the failure expected below.
    ASSERT_EQ(::chown((cache / "extracted").c_str(), 0, 0), 0);
  }

  EXPECT_FALSE(vfs.extract_to_file(vp("nothing"), cache, &error));
  EXPECT_EQ(error, "Not found: nothing");
}

TEST(Vfs, NewArchiveExtractsIntoANewFolder) {
  test::TempDir dir;
  test::write_file(dir / "pack.zip", test::build_zip({test::stored("a.bin", "old")}));
  Vfs vfs;
  vfs.mount_archive(dir / "pack.zip", opts(SourceKind::mod));
  vfs.rebuild_index();
  const auto first = vfs.extract_to_file(vp("a.bin"), dir / "cache");
  ASSERT_TRUE(first);

  // The new body is two bytes longer, so the archive size differs, and with it the cache key, even
  // if both writes get the same time.
  test::write_file(dir / "pack.zip", test::build_zip({test::stored("a.bin", "newer")}));
  Vfs fresh;
  fresh.mount_archive(dir / "pack.zip", opts(SourceKind::mod));
  fresh.rebuild_index();
  const auto second = fresh.extract_to_file(vp("a.bin"), dir / "cache");
  ASSERT_TRUE(second);
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(test::read_file(*second), "newer");
  // The earlier copy is left in place, so a path handed out before the pack changed still leads to
  // the old content.
  EXPECT_EQ(test::read_file(*first), "old");
}

// A file read twice counts once, a pack's entries name the pack, a read that fails counts not at
// all, and only the reads between the start and the taking count.
TEST(Vfs, ReadTallyCountsEachFileOnceWithItsRealFile) {
  test::TempDir dir;
  test::write_file(dir / "f" / "Routes" / "A.trk", "route");
  test::write_file(dir / "f" / "b.s", std::string(1000, 'b'));
  test::write_file(dir / "f" / "before.s", "read before counting");
  test::write_file(dir / "p.zip", test::build_zip({test::deflated("x.s", std::string(5000, 'x')),
                                                   test::stored("y.s", "yy")}));
  Vfs vfs;
  vfs.mount_folder(dir / "f", opts(SourceKind::folder));
  vfs.mount_archive(dir / "p.zip", opts(SourceKind::mod));
  vfs.rebuild_index();
  ASSERT_TRUE(vfs.read(vp("before.s")));

  // Counting starts here, so the read of before.s above stays out of the tally.
  vfs.count_reads();
  for (const char* path : {"routes/a.trk", "ROUTES/A.TRK", "b.s", "x.s", "y.s", "x.s", "missing.s"})
    (void)vfs.read(vp(path));
  VfsReadTally tally = vfs.take_read_tally();
  // Seven reads are tried and missing.s fails, leaving 6. They touch 4 different files, since
  // a.trk and x.s are each read twice, and the two spellings of a.trk count as one file.
  EXPECT_EQ(tally.files, 4u);
  // Each file adds its size once, and x.s adds its 5000 unpacked bytes, not its deflated size.
  EXPECT_EQ(tally.bytes, 5u + 1000u + 5000u + 2u);
  EXPECT_EQ(tally.reads, 6u);
  const std::vector<std::filesystem::path> files{dir / "f" / "Routes" / "A.trk", dir / "f" / "b.s",
                                                 dir / "p.zip"};
  std::vector<std::filesystem::path> sorted = files;
  // The tally returns its real files sorted and without repeats: x.s and y.s both come from p.zip,
  // which is listed once.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(tally.real_files, sorted);

  (void)vfs.read(vp("b.s"));  // after the tally: not counted
  tally = vfs.take_read_tally();
  EXPECT_EQ(tally.files, 0u);
  EXPECT_EQ(tally.reads, 0u);
  EXPECT_TRUE(tally.real_files.empty());

  vfs.count_reads();
  (void)vfs.read(vp("y.s"));
  tally = vfs.take_read_tally();
  // A new start begins from zero: y.s was counted in the first round and counts again here.
  EXPECT_EQ(tally.files, 1u);
  EXPECT_EQ(tally.bytes, 2u);
  EXPECT_EQ(tally.real_files, std::vector<std::filesystem::path>{dir / "p.zip"});
}

TEST(Vfs, CacheKeyAndVersion) {
  // The exact value is pinned because the key names a cache folder: with another key function,
  // copies already extracted would no longer be found.
  EXPECT_EQ(extract_cache_key(""), "14650fb0739d0383");
  EXPECT_EQ(extract_cache_key("a").size(), 16u);
  EXPECT_NE(extract_cache_key("a"), extract_cache_key("b"));
  EXPECT_EQ(version_string(), "0.11.0");
}

}  // namespace
}  // namespace tarvelo::core

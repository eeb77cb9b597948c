// The player's paths: the folder under the settings folder, which files are read and in what
// order, replacing the earlier "user/" entries, and folders that are not real directories.

#include "tarvelo/viewer/train/paths/user_paths.h"

#include "tarvelo/core/virtual_path.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// A path file in plain text with `nodes` nodes along +z.
std::string pat(const std::string& display, int nodes) {
  std::string pdps, list;
  for (int i = 0; i < nodes; ++i) {
    // Point i lies at z = 100 * i, and node i names it in its last field, so the two lists must
    // grow together.
    pdps += "\tTrackPDP ( 0 0 10 0 " + std::to_string(100 * i) + " 1 1 )\r\n";
    // The last node has no following index to name, so with 3 nodes the links read 1, 2,
    // 4294967295.
    const std::string next = i + 1 < nodes ? std::to_string(i + 1) : "4294967295";
    list += "\t\tTrPathNode ( 00000000 " + next + " 4294967295 " + std::to_string(i) + " )\r\n";
  }
  // The node count is written from the argument, so 0 gives the same file layout with both lists
  // empty.
  return "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\nSerial ( 1 )\r\nTrackPDPs (\r\n" + pdps +
         ")\r\nTrackPath (\r\n\tTrPathName ( \"p\" )\r\n\tName ( \"" + display + "\" )\r\n\tTrPathNodes ( " +
         std::to_string(nodes) + "\r\n" + list + "\t)\r\n)\r\n";
}

// Only the name is set: display_name and nodes stay empty, which tells such an entry from one read
// from a file.
formats::TrackPath named(const std::string& name) {
  formats::TrackPath path;
  path.name = name;
  return path;
}

// Keeps the list's order, so comparing the result checks the sequence as well as the content.
std::vector<std::string> names(const std::vector<formats::TrackPath>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.name);
  return out;
}

TEST(UserPaths, FolderIsTheRoutesNameUnderTheSettingsFolder) {
  const fs::path settings = "/home/someone/.local/share/Tarvelo";
  EXPECT_EQ(user_paths_folder(settings, *core::VirtualPath::parse("ROUTES/Demo")),
            settings / "user_paths" / "Demo");
  // A backslash separates the parts too, and a name outside ASCII is kept unchanged as the
  // folder's name.
  EXPECT_EQ(user_paths_folder(settings, *core::VirtualPath::parse("ROUTES\\Маршрут")),
            settings / "user_paths" / "Маршрут");
}

TEST(UserPaths, ReadsTheFolderInByteOrderAndReplacesTheEarlierOnes) {
  test_support::TempDir dir("tarvelo-user-paths");
  const fs::path folder = dir / "user_paths" / "Demo";
  test_support::write_file(folder / "b.pat", pat("Second", 2));
  test_support::write_file(folder / "a.pat", pat("First", 3));
  // In byte order "Z" (0x5A) comes before "a" (0x61), and the accented name, starting with 0xC3,
  // after every ASCII one. The single node here is enough for a path, while empty.pat with none is
  // left out.
  test_support::write_file(folder / "Zed.pat", pat("Capital", 1));
  test_support::write_file(folder / "\xC3\xA9t\xC3\xA9.pat", pat("Summer", 2));
  // Only the last extension is cut off: the entry is "user/two.dots".
  test_support::write_file(folder / "two.dots.pat", pat("Dots", 2));
  test_support::write_file(folder / "C.PAT", pat("Shouting", 2));  // the extension is exact
  test_support::write_file(folder / "c.pat.bak", pat("Backup", 2));
  test_support::write_file(folder / "empty.pat", pat("Empty", 0));
  // Content that gives no path is skipped without stopping the files after it.
  test_support::write_file(folder / "junk.pat", "not a path at all");
  test_support::write_file(folder / "odd.pat", "\xFF\xFE\x41");
  // The extension matches, but this is a directory, so it adds no entry.
  fs::create_directories(folder / "dir.pat");

  // Player entries stand between the route's own to show that they are removed wherever they are,
  // while the others keep their order. "user/gone" has no file and disappears; "user/a" has one
  // and must come back once.
  std::vector<formats::TrackPath> paths = {named("Main line"), named("user/gone"), named("Branch"),
                                           named("user/a")};
  load_user_paths(paths, folder);
  const std::vector<std::string> expected = {
      "Main line", "Branch", "user/Zed", "user/a", "user/b", "user/two.dots", "user/\xC3\xA9t\xC3\xA9"};
  EXPECT_EQ(names(paths), expected);
  // Index 3 follows two route paths and "user/Zed". The display name and 3 nodes prove that the
  // entry was read from a.pat, not kept from the list above.
  EXPECT_EQ(paths[3].display_name, "First");
  EXPECT_EQ(paths[3].nodes.size(), 3u);
  EXPECT_EQ(paths[6].display_name, "Summer");

  // Again, after one more was saved: no duplicates.
  test_support::write_file(folder / "c.pat", pat("Third", 2));
  load_user_paths(paths, folder);
  EXPECT_EQ(paths.size(), expected.size() + 1);
  // "user/c" sorts in after "user/b" at index 5 and moves this one from 5 to 6.
  EXPECT_EQ(paths[6].name, "user/two.dots");
  EXPECT_EQ(paths[5].name, "user/c");
}

TEST(UserPaths, FolderThatIsNotARealDirectoryChangesNothing) {
  test_support::TempDir dir("tarvelo-user-paths");
  const fs::path real = dir / "real";
  test_support::write_file(real / "a.pat", pat("First", 2));
  test_support::write_file(dir / "file", pat("First", 2));
  // The link's target holds a readable a.pat, so following it would add "user/a" and drop
  // "user/kept".
  fs::create_directory_symlink(real, dir / "link");

  for (const fs::path& folder : {dir / "missing", dir / "file", dir / "link"}) {
    SCOPED_TRACE(folder.string());
    // A new list each round, so one folder's result cannot hide another's.
    std::vector<formats::TrackPath> paths = {named("Main line"), named("user/kept")};
    load_user_paths(paths, folder);
    EXPECT_EQ(names(paths), (std::vector<std::string>{"Main line", "user/kept"}));
  }
  // An empty folder is a folder: the earlier player paths go.
  fs::create_directory(dir / "empty");
  std::vector<formats::TrackPath> paths = {named("user/old"), named("Main line")};
  load_user_paths(paths, dir / "empty");
  EXPECT_EQ(names(paths), (std::vector<std::string>{"Main line"}));
}

}  // namespace
}  // namespace tarvelo::viewer

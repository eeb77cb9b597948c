// Installing a release archive over a game folder, the roll-back, the old-files list and the two
// folder tests, on real folders with archives written by a script of the test's own.
#include "tarvelo/update/install.h"
#include "release_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;
using tarvelo::update::install_archive;
using tarvelo::update::is_source_build_folder;
using tarvelo::update::remove_old_files;
using tarvelo::update_tests::make_zip;

// Every object under the folder: its kind, mode and bytes (a link: its target).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder, so trees under different roots compare equal when their
  // contents do. The kill test relies on this.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    // lstat describes a link itself. The full st_mode holds the file type too, so a changed
    // permission or a file turned into a link shows up as a difference; a folder is recorded by
    // its mode alone.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISLNK(st.st_mode))
      what += fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode))
      what += read_file(it->path());
    out[fs::relative(it->path(), folder).string()] = what;
  }
  return out;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  // Keeps the set-id and sticky bits beside the permissions, without which the check for a dropped
  // set-id bit could not fail.
  return st.st_mode & 07777;
}

// Each test gets a fresh game folder with an old release in it. The archive and the list lie in a
// second folder, so they do not appear in a snapshot of the game folder.
class Install : public ::testing::Test {
 protected:
  Install() {
    write_file(game_ / "tarvelo_game", "old menu");
    write_file(game_ / "data/readme.txt", "old readme");
    // 0600 differs from the 0644 that a new file gets, so a test can tell a kept mode from a
    // default one.
    fs::permissions(game_ / "data/readme.txt", fs::perms(0600));
  }
  std::string install(const std::string& spec) {
    EXPECT_TRUE(make_zip(zip_, spec));
    std::string error;
    return install_archive(zip_, game_.path(), list_, &error) ? "" : error;
  }
  TempDir dir_{"tarvelo-install"};
  TempDir game_{"tarvelo-game"};
  // Built from dir_, which must therefore be declared before it, as members are initialised in
  // order of declaration.
  fs::path zip_ = dir_ / "release.zip";
  fs::path list_ = dir_ / "update/old_files.txt";
};

TEST_F(Install, StripsTheTopFolderSetsModesAndListsWhatItMovedAside) {
  // All entries share the top folder, which is stripped. Mode 104777 is a regular file with
  // set-user-id and 0777, and must arrive as 0755.
  ASSERT_EQ(install(R"([
      {"name": "Tarvelo-0.12.0/tarvelo_game", "data": "new menu"},
      {"name": "Tarvelo-0.12.0/bin/tool", "data": "tool", "mode": "104777", "deflate": true},
      {"name": "Tarvelo-0.12.0/data/readme.txt", "data": "new readme"},
      {"name": "Tarvelo-0.12.0/new.txt", "data": "new"},
      {"name": "Tarvelo-0.12.0/empty/"}])"),
            "");
  EXPECT_EQ(read_file(game_ / "tarvelo_game"), "new menu");
  EXPECT_EQ(read_file(game_ / "bin/tool"), "tool");
  EXPECT_EQ(read_file(game_ / "data/readme.txt"), "new readme");
  EXPECT_EQ(read_file(game_ / "tarvelo_game.old"), "old menu");
  EXPECT_EQ(mode_of(game_ / "tarvelo_game"), 0755u);     // the menu's program always runs
  EXPECT_EQ(mode_of(game_ / "bin/tool"), 0755u);         // no set-id and no world-write
  EXPECT_EQ(mode_of(game_ / "data/readme.txt"), 0600u);  // the mode of the file it replaced
  EXPECT_EQ(mode_of(game_ / "new.txt"), 0644u);
  // An entry for a folder alone creates nothing.
  EXPECT_FALSE(fs::exists(game_ / "empty"));
  EXPECT_FALSE(fs::exists(game_ / "tarvelo_game.new"));
  // Only replaced files are listed, in archive order: bin/tool and new.txt had no predecessor to
  // move aside.
  const std::string first =
      (game_ / "tarvelo_game.old").string() + "\n" + (game_ / "data/readme.txt.old").string() + "\n";
  EXPECT_EQ(read_file(list_), first);

  // A second install without a start between appends what it moved aside unless the list names it
  // already; a stale ".old" is replaced.
  ASSERT_EQ(install(R"([{"name": "tarvelo_game", "data": "newer menu"}, {"name": "top/a", "data": "a"}])"),
            "");
  // Here tarvelo_game sits at the root, so there is no shared top folder and "top" is kept.
  EXPECT_EQ(read_file(game_ / "top/a"), "a");
  EXPECT_EQ(read_file(game_ / "tarvelo_game.old"), "new menu");
  EXPECT_EQ(read_file(list_), first);
}

TEST_F(Install, RefusesUnsafeArchivesAndLeavesTheFolderAsItWas) {
  // Most cases add this entry so that the archive has its program and is refused only for the flaw
  // beside it.
  const std::string menu = R"({"name": "tarvelo_game", "data": "m"})";
  // Each spec goes with its exact error. nul_at 12 puts the NUL right behind the 12 characters of
  // "tarvelo_game", where a C string would end. 536870913 is 512 MiB plus one byte, and a declared
  // size of 3 is shorter than the stored data. With "t" stripped, t/sub/tarvelo_game still lies
  // one folder too deep.
  const std::pair<std::string, std::string> cases[] = {
      {"[" + menu + R"(, {"name": "../x", "data": "x"}])", "a path outside the folder in the archive: ../x"},
      {"[" + menu + R"(, {"name": "/abs", "data": "x"}])", "a path outside the folder in the archive: /abs"},
      {"[" + menu + R"(, {"name": "a\\b", "data": "x"}])", "a path outside the folder in the archive: a\\b"},
      {"[" + menu + R"(, {"name": "c:d", "data": "x"}])", "a path outside the folder in the archive: c:d"},
      {"[" + menu + R"(, {"name": "a//b", "data": "x"}])", "a path outside the folder in the archive: a//b"},
      {"[" + menu + R"(, {"name": "./a", "data": "x"}])", "a path outside the folder in the archive: ./a"},
      // The file system would write the first name for the second.
      {"[" + menu + R"(, {"name": "tarvelo_gameXdat", "data": "x", "nul_at": 12}])",
       "a name with a NUL byte in the archive: tarvelo_game\\0dat"},
      {R"([{"name": "t/sub/tarvelo_game", "data": "m"}, {"name": "t/readme", "data": "r"}])",
       "not an Tarvelo archive (no tarvelo_game)"},
      {"[" + menu + R"(, {"name": "data", "data": "/etc", "mode": "120777"}])",
       "a link in the archive: data"},
      {"[" + menu + R"(, {"name": "x", "data": "1"}, {"name": "x", "data": "2"}])",
       "a name twice in the archive: x"},
      {"[" + menu + R"(, {"name": "huge", "data": "x", "declare": 536870913}])",
       "an entry larger than 512 MiB in the archive: huge"},
      {"[" + menu + R"(, {"name": "data/readme.txt", "data": "damaged", "damage": true}])",
       "data/readme.txt: CRC mismatch (archive changed or corrupt)."},
      // The folders made for an entry go with it.
      {"[" + menu + R"(, {"name": "new/deep/x", "data": "damaged", "damage": true}])",
       "new/deep/x: CRC mismatch (archive changed or corrupt)."},
      {"[" + menu + R"(, {"name": "data/readme.txt", "data": "longer than said", "declare": 3}])",
       "data/readme.txt: Stored entry size mismatch."},
      // Names the install gives its own files: the data would be swapped with another entry's.
      {R"([{"name": "tarvelo_game.new", "data": "x"}, )" + menu + "]",
       "a name the install gives another entry's files in the archive: tarvelo_game.new"},
      {"[" + menu +
           R"(, {"name": "data/readme.txt.old", "data": "x"}, {"name": "data/readme.txt", "data": "y"}])",
       "a name the install gives another entry's files in the archive: data/readme.txt.old"},
      {"[" + menu + R"(, {"name": "t.old3", "data": "x"}, {"name": "t", "data": "y"}])",
       "a name the install gives another entry's files in the archive: t.old3"},
      // A line break would split the journal's lines and the list's.
      {"[" + menu + R"(, {"name": "a\nb", "data": "x"}])",
       "a name with a control character in the archive: a\nb"},
  };
  // One snapshot serves every case: each must leave names, modes and contents as they were, so the
  // next starts from the same state.
  const auto before = snapshot(game_.path());
  for (const auto& [spec, message] : cases) {
    EXPECT_EQ(install(spec), message) << spec;
    EXPECT_EQ(snapshot(game_.path()), before) << spec;
  }
  EXPECT_FALSE(fs::exists(list_));
}

TEST_F(Install, WritesNeitherThroughAFolderLinkNorThroughAStaleNewLink) {
  TempDir outside("tarvelo-outside");
  write_file(outside / "victim", "keep");
  // A link inside the game folder that leads out of it: writing linked/x would land in the outside
  // folder, so the install must stop with the link's path in the error.
  fs::create_directory_symlink(outside.path(), game_ / "linked");
  EXPECT_EQ(install(R"([{"name": "tarvelo_game", "data": "m"}, {"name": "linked/x", "data": "x"}])"),
            "a link in the game folder: " + (game_ / "linked").string());
  EXPECT_FALSE(fs::exists(outside / "x"));

  // A link left under the name of the temporary new file. Writing through it would overwrite the
  // victim, so the install must replace the link itself. The "linked" folder is still there but
  // does not matter, as this archive names nothing below it.
  fs::create_symlink(outside / "victim", game_ / "tarvelo_game.new");
  ASSERT_EQ(install(R"([{"name": "tarvelo_game", "data": "m"}])"), "");
  EXPECT_EQ(read_file(outside / "victim"), "keep");
  EXPECT_EQ(read_file(game_ / "tarvelo_game"), "m");
}

TEST(InstallOverRunningProgram, RefusesItUnderAnyNameButTheMenusBeforeWritingAnything) {
  // A hard link to this test program stands for the running program: the folder lies in the build
  // tree, on the program's own file system.
  const fs::path game =
      fs::path(tarvelo::test_support::binary_dir()) / "install-running" / std::to_string(::getpid());
  fs::remove_all(game);
  write_file(game / "tarvelo_game", "old menu");
  fs::create_directories(game / "tools");
  std::error_code ec;
  // /proc/self/exe is resolved first because a hard link cannot cross from /proc to another file
  // system. Both names then stand for one inode.
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), game / "tools/helper", ec);
  ASSERT_FALSE(ec) << ec.message();
  const fs::path zip = game.parent_path() / (std::to_string(::getpid()) + ".zip");
  ASSERT_TRUE(
      make_zip(zip, R"([{"name": "tarvelo_game", "data": "m"}, {"name": "tools/helper", "data": "h"}])"));
  std::string error;
  EXPECT_FALSE(install_archive(zip, game, game.parent_path() / "list.txt", &error));
  EXPECT_EQ(error, "the running program under another name in the archive: tools/helper");
  // The menu's entry comes first in the archive, yet the refusal must leave its file unchanged and
  // no ".new" file behind.
  EXPECT_EQ(read_file(game / "tarvelo_game"), "old menu");
  EXPECT_FALSE(fs::exists(game / "tarvelo_game.new"));
  EXPECT_FALSE(fs::exists(game / "tools/helper.new"));
  // Same inode still: the running program's file was not replaced.
  EXPECT_TRUE(fs::equivalent(game / "tools/helper", "/proc/self/exe"));
  fs::remove_all(game);
  fs::remove(zip);
}

TEST_F(Install, RollsBackWhenATargetCannotBeMovedAside) {
  write_file(game_ / "b", "old b");
  write_file(game_ / "c", "old c");
  write_file(game_ / "d", "old d");
  // Every backup name from d.old to d.old9 is a folder with a file in it, so d cannot be renamed
  // to any of them.
  for (const std::string suffix :
       {".old", ".old1", ".old2", ".old3", ".old4", ".old5", ".old6", ".old7", ".old8", ".old9"})
    write_file(game_ / ("d" + suffix) / "keep", "k");
  const auto before = snapshot(game_.path());
  // d comes last in the archive, so the entries before it must be as they were too.
  const std::string error = install(R"([{"name": "tarvelo_game", "data": "m"}, {"name": "b", "data": "b"},
                                        {"name": "c", "data": "c"}, {"name": "d", "data": "d"}])");
  EXPECT_TRUE(error.starts_with("cannot rename " + (game_ / "d").string() + ": ")) << error;
  EXPECT_EQ(snapshot(game_.path()), before);
}

// The install killed at each of its steps in turn (a journal entry, a folder, a new file, a
// rename), in a process of its own: the next start leaves the old release or the new one, file by
// file and mode by mode, and nothing of the install beside it.
TEST_F(Install, AKillAtAnyStepLeavesTheOldReleaseOrTheNewOneAfterTheNextStart) {
  ASSERT_TRUE(make_zip(zip_, R"([{"name": "tarvelo_game", "data": "new menu"},
                                 {"name": "data/readme.txt", "data": "new readme"},
                                 {"name": "bin/deep/tool", "data": "tool", "mode": "100755"},
                                 {"name": "new.txt", "data": "new"}])"));
  // Writes the same old release into each run's folder. mine.txt is not in the archive and must
  // survive in both outcomes.
  const auto old_release = [&](const fs::path& folder) {
    write_file(folder / "tarvelo_game", "old menu");
    fs::permissions(folder / "tarvelo_game", fs::perms(0755));
    write_file(folder / "data/readme.txt", "old readme");
    write_file(folder / "data/mine.txt", "not in the release");
  };
  // An undisturbed install and its clean-up give the "after" picture that the killed runs are
  // measured against.
  const fs::path first = dir_ / "whole";
  old_release(first);
  const auto before = snapshot(first);
  std::string error;
  ASSERT_TRUE(install_archive(zip_, first, dir_ / "whole-list/old_files.txt", &error)) << error;
  remove_old_files(dir_ / "whole-list/old_files.txt");
  const auto after = snapshot(first);
  // Were the two equal, the loop's comparison could not tell an old release from a new one.
  ASSERT_NE(before, after);

  // Counts the runs that were really killed. If the fault variable had no effect, the first run
  // would end by itself and the loop would stop with nothing tested; the count at the end catches
  // that.
  int killed = 0;
  // Step numbers rise until an install ends before its fault is reached; 200 is only a stop for a
  // loop that would not end.
  for (int at = 1; at < 200; ++at) {
    const fs::path game = dir_ / ("run" + std::to_string(at));
    const fs::path list = dir_ / ("list" + std::to_string(at)) / "old_files.txt";
    old_release(game);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The variable is set in the child alone, so the parent's own installs run undisturbed. _exit
    // leaves without running the exit handlers and stream flushes copied from the test program.
    if (child == 0) {
      ::setenv("TARVELO_INSTALL_FAULT_AT", std::to_string(at).c_str(), 1);
      std::string child_error;
      ::_exit(install_archive(zip_, game, list, &child_error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit means the install finished without reaching step "at" and has to report
    // success; any signal other than SIGKILL is a failure.
    const bool ended = WIFEXITED(status);
    if (ended) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << at;
    } else {
      EXPECT_EQ(WTERMSIG(status), SIGKILL) << at;
      ++killed;
    }
    remove_old_files(list);  // what the next start does first
    const auto now = snapshot(game);
    // The whole tree has to match one picture; a mix of old and new files fails.
    EXPECT_TRUE(now == before || now == after) << "killed at step " << at;
    EXPECT_FALSE(fs::exists(list.parent_path() / "install_journal.txt")) << at;
    EXPECT_FALSE(fs::exists(list)) << at;  // every moved-aside file deleted
    if (ended) break;
  }
  // The journal, two folders, four new files, the swap, six renames, its end and the list.
  EXPECT_GE(killed, 15);
}

TEST(OldFiles, DeletesOnlyWhatAnInstallMovedAsideAndKeepsTheRest) {
  TempDir dir("tarvelo-cleanup");
  write_file(dir / "outside", "keep");
  write_file(dir / "game/a.old", "a");
  write_file(dir / "game/b.old1/inner", "b");
  fs::create_symlink(dir / "outside", dir / "game/c.old");
  write_file(dir / "game/settings.ini", "mine");
  const fs::path list = dir / "old_files.txt";
  const std::string other = (dir / "game/settings.ini").string();
  // The list names a file, a folder with contents, a link, a file without an ".old" name and a
  // path that does not exist. It also mixes "\r\n" with "\n" and has an empty line, none of which
  // may become part of a path.
  write_file(list, (dir / "game/a.old").string() + "\r\n" + (dir / "game/b.old1").string() + "\n\n" +
                       (dir / "game/c.old").string() + "\n" + other + "\n" +
                       (dir / "game/gone.old").string() + "\n");
  remove_old_files(list);
  EXPECT_FALSE(fs::exists(dir / "game/a.old"));
  EXPECT_FALSE(fs::exists(dir / "game/b.old1"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game/c.old")));
  EXPECT_EQ(read_file(dir / "outside"), "keep");
  EXPECT_EQ(read_file(dir / "game/settings.ini"), "mine");
  // What was not deleted stays listed, while the missing path is dropped.
  EXPECT_EQ(read_file(list), other + "\n");

  // With no line left to keep, the list itself is deleted.
  write_file(list, (dir / "game/gone.old").string() + "\n");
  remove_old_files(list);
  EXPECT_FALSE(fs::exists(list));
}

TEST(FolderChecks, FindsTheSourceBuildUpToThreeLevelsUpAndWritesItsTestFileOnlyOnce) {
  TempDir dir("tarvelo-folders");
  write_file(dir / "a/CMakeCache.txt", "");
  // CMakeCache.txt lies in a: from a/b/c/d that is three levels up and found, from a/b/c/d/e four
  // and not.
  fs::create_directories(dir / "a/b/c/d/e");
  EXPECT_TRUE(is_source_build_folder(dir / "a/b/c/d"));
  EXPECT_FALSE(is_source_build_folder(dir / "a/b/c/d/e"));
  EXPECT_FALSE(is_source_build_folder(""));

  EXPECT_TRUE(tarvelo::update::folder_is_writable(dir / "a"));
  EXPECT_FALSE(tarvelo::update::folder_is_writable(dir / "missing"));
  // CMakeCache.txt and b make two entries; a leftover test file would be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a"), fs::directory_iterator()), 2);  // nothing left
}

}  // namespace

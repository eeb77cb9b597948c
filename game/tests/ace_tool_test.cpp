// The ACE tool seen from the menu: where it is found, and a bounded run of a stand-in tool that
// records what it got.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tarvelo/game/ace_tool.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::game::ace_tool_failed;
using tarvelo::game::find_ace_tool;
using tarvelo::game::run_and_wait;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;

// Writes a shell script with its parent folders and makes it executable; without the execute bit
// it could not be started as a program.
void write_script(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  tarvelo::test_support::write_file(file, "#!/bin/sh\n" + body);
  ::chmod(file.c_str(), 0755);
}

TEST(FindAceTool, TakesTheFirstRegularFileOfItsPlaces) {
  struct Case {
    std::vector<std::string> files;  // relative to the root; the menu is in build/game
    std::vector<std::string> folders;
    std::string found;
  };
  // The rows fix the order of the places: beside the menu, then its tools folder, then
  // tools/ace/Release two levels above. In the last row one file has a wrong name and the right
  // name belongs to a folder, so nothing is found.
  const Case cases[] = {
      {{"build/game/tarvelo-ace", "build/game/tools/tarvelo-ace"}, {}, "build/game/tarvelo-ace"},
      {{"build/game/tools/tarvelo-ace", "tools/ace/Release/tarvelo-ace"}, {}, "build/game/tools/tarvelo-ace"},
      {{"tools/ace/Release/tarvelo-ace"}, {}, "tools/ace/Release/tarvelo-ace"},
      // A folder of the tool's name, such as its sources, is passed over.
      {{"tools/ace/Release/tarvelo-ace"}, {"build/game/tarvelo-ace"}, "tools/ace/Release/tarvelo-ace"},
      {{"build/game/ace"}, {"build/game/tools/tarvelo-ace"}, ""},
  };
  for (const Case& c : cases) {
    // A new folder for each row, so that a tool left by one row cannot be found in the next.
    const TempDir dir;
    fs::create_directories(dir / "build/game");
    for (const std::string& file : c.files) write_script(dir / file, "exit 0\n");
    for (const std::string& folder : c.folders) fs::create_directories(dir / folder);
    // An empty name is turned into an empty path by hand, because dir / "" would still be the
    // folder itself with a slash at its end.
    EXPECT_EQ(find_ace_tool(dir / "build/game"), c.found.empty() ? fs::path() : dir / c.found) << c.found;
  }
  EXPECT_EQ(find_ace_tool({}), fs::path());
}

TEST(RunAndWait, GivesEachArgumentWholeAndTheToolsExitCode) {
  const TempDir dir;
  write_script(dir / "tool",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$(dirname \"$0\")/args\"\nexit 3\n");
  // The script puts each argument in brackets, which shows that "two words" arrives as one
  // argument and is not split at the space.
  EXPECT_EQ(run_and_wait(dir / "tool", {"--register", "--no-wait", "two words"}), 3u);
  EXPECT_EQ(read_file(dir / "args"), "[--register][--no-wait][two words]");
  // An empty path, a missing file and a file without the execute bit all give the same answer,
  // ace_tool_failed.
  EXPECT_EQ(run_and_wait({}, {"--register"}), ace_tool_failed);
  EXPECT_EQ(run_and_wait(dir / "missing", {"--register"}), ace_tool_failed);
  tarvelo::test_support::write_file(dir / "not-runnable", "x");
  EXPECT_EQ(run_and_wait(dir / "not-runnable", {}), ace_tool_failed);
}

// Past the time-out the tool goes on to its end and is collected then: no kill, no zombie.
TEST(RunAndWait, ATooSlowToolIsLeftToFinishAndIsCollected) {
  const TempDir dir;
  // The last file is written under another name and then moved, so the wait below cannot see it
  // half written. The $$ is the script's own process id.
  write_script(dir / "tool",
               "echo $$ > \"$(dirname \"$0\")/pid\"\nsleep 3\necho done > \"$(dirname \"$0\")/end.part\"\n"
               "mv \"$(dirname \"$0\")/end.part\" \"$(dirname \"$0\")/end\"\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_and_wait(dir / "tool", {}, 200), ace_tool_failed);
  // The limit of 2 s lies between the time-out of 200 ms and the script's sleep of 3 s, so passing
  // it shows that the call did not wait for the end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // not the tool's 3 s
  // Both waits are bounded at 15 s from the start, so a failure ends the test instead of hanging
  // it.
  while (!fs::exists(dir / "end") && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_file(dir / "end"), "done\n");
  const std::string pid = read_file(dir / "pid").substr(0, read_file(dir / "pid").find('\n'));
  const fs::path proc = fs::path("/proc") / pid;
  // A process that has ended but was not collected keeps its entry in /proc. The entry's
  // disappearance therefore shows that the tool was collected, not merely that it finished.
  while (fs::exists(proc) && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(proc)) << "the tool is still there: " << read_file(proc / "stat");
}

}  // namespace

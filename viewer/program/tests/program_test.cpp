// The real program: its banner, the forms of its command line, its messages and exit codes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// Cuts a line at each single blank: "a bc" finds the blank at 1 and pushes "a", then finds none
// from 2 on, so the min turns npos into the length 4 and "bc" is pushed. A blank at the end adds
// nothing, but two blanks in a row give an empty word, which would reach the program as an empty
// argument.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  for (size_t at = 0; at < line.size();) {
    const size_t end = std::min(line.find(' ', at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Tests compare the whole of standard output against this, so a line added to or dropped from the
// program's start must be matched here. The last newline belongs to it, since further output is
// appended directly.
const std::string banner = "Tarvelo viewer\nassets: tarvelo_assets\nrenderer backend: wgpu-native\n";

// Each run keeps its settings in a folder of its own.
struct Viewer {
  // Must stay the first member: work and data are built from it, and members are initialised in
  // the order they are declared.
  TempDir dir;
  fs::path work = dir / "work";
  fs::path data = dir / "data";
  // Only the working directory is made here, because the child starts in it. The data folder is
  // left absent, so a test can see what a first start does without settings.
  Viewer() { fs::create_directories(work); }
  // No display: a start that fails says why on standard error alone, as without a window.
  ChildSetup setup() const {
    // The first list holds variables to set, the second those the child must not inherit, and the
    // last is its working directory. Relative names such as "dusk.view" in the tests resolve
    // against that directory.
    return {{{"XDG_DATA_HOME", data.string()}, {"HOME", dir.path().string()}},
            {"DISPLAY", "WAYLAND_DISPLAY"},
            work};
  }
  // Follows from the XDG_DATA_HOME given in setup(): the program keeps its settings in a Tarvelo
  // folder below it. Change the two together.
  fs::path settings() const { return data / "Tarvelo"; }
  // Returns after the program has ended, with its exit code and both outputs. A test that must act
  // on a living process uses Child with setup() instead.
  ChildResult run(const std::vector<std::string>& args) const {
    return run_child(tarvelo::test_support::built(TARVELO_VIEWER), args, setup());
  }
};

// A command line that starts nothing is said with the usage, and fails; "--help" asks for it.
TEST(ViewerProgram, FormsThatStartNothingPrintTheUsageAndFail) {
  const Viewer v;
  // In order: nothing at all, --ace without its file, --ace with one too many, --route without its
  // value, an unknown word where the content should be named, and --route without --window.
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"--ace"},
                                                                {"--ace", "a", "b"},
                                                                {"--window", "--route"},
                                                                {"--window", "--other", "T"},
                                                                {"--route", "a", "b"}}) {
    const ChildResult r = v.run(args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // After a mistake the usage goes to standard error, so standard output holds the banner and
    // nothing more. With --help it is the other way round.
    EXPECT_EQ(r.out, banner);
    EXPECT_TRUE(r.err.starts_with("tarvelo_viewer: ")) << r.err;
    EXPECT_NE(r.err.find("\nusage: tarvelo_viewer --window --route "), std::string::npos) << r.err;
  }
  const ChildResult help = v.run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with(banner + "usage: tarvelo_viewer --window --route ")) << help.out;
  // Every step word of a capture run's driving is in it.
  for (const char* word : {"release", "forward", "notch <n>", "run <metres>", "halt", "stopped", "putback"})
    EXPECT_NE(help.out.find("\n      " + std::string(word) + " "), std::string::npos) << word;
}

// Unlike the forms above, these command lines name their content properly and fail on one option.
// The error is compared whole, so no usage may follow it.
TEST(ViewerProgram, BadOptionsEndWithOneLineAndTwo) {
  const Viewer v;
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // An option that lacks arguments is reported as unknown: --capture-switch takes two numbers and
  // gets one, --view stands last without a name. Season names are matched by case, so "Summer"
  // fails although "winter" is accepted in the next test.
  for (const Case& c : std::vector<Case>{
           {{"--window", "--route", "R", "--capture-switch", "1"},
            "Unknown viewer option: --capture-switch\n"},
           {{"--window", "--route", "R", "--paused", "--view"}, "Unknown viewer option: --view\n"},
           {{"--window", "--route", "R", "--season", "Summer"}, "Unknown season: Summer\n"},
           {{"--window", "--route", "R", "--weather", "fog"}, "Unknown weather: fog\n"}}) {
    const ChildResult r = v.run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, c.err);
  }
}

// The route does not exist, so the start can get as far as the locate message only if every option
// was accepted. An option that is refused would change standard error and fail the comparison. A
// new option belongs in this list, with valid arguments.
TEST(ViewerProgram, EveryOptionOfTheTableEndsOnlyWithTheLocateLine) {
  const Viewer v;
  // Written to the child's working directory, so the bare file name opens it. It names
  // ROUTES/Dusk, yet the expected message is about /nonexistent/R: the route on the command line
  // wins over the one in the view.
  write_file(v.work / "dusk.view", "root = /srv\nmode = route\ncontent = ROUTES/Dusk\n");
  // Every option of the table once, with its arguments (none of them holds a blank).
  const std::vector<std::string> args =
      words("--window --route /nonexistent/R --view dusk.view --root " + v.work.string() +
            " --mount /srv/mod "
            "--no-hot-reload --consist c --path p --start cold --activity a --situation s "
            "--mp-save-snapshot snap.bin --mp-nick n --mp-console "
            "--mp-snapshot old.bin --save-situation x --spawn cab --track-control --no-sound "
            "--sound-offline --capture c.ppm --capture-at 5 --capture-size 1600x900 --capture-switch 1 2 "
            "--capture-menu 1 "
            "--capture-inspect --capture-ok --capture-report --capture-tape --capture-uncouple 2 "
            "--capture-board 3 --capture-passage 4 --fps-limit 60 --capture-drive 1 --capture-cab "
            "--capture-car 0 --capture-camera 1 2 3 4 5 6 --hdr --reshade-depth on --backend vulkan "
            "--volume 0.3 --msaa 8 --no-batching --no-vsync --shadow-cache off --cab-shadows on "
            "--window-mode borderless --parallel-recording off --paused --multi-draw on "
            "--shadow-settings 250,2048,3,1 --headlight-reach 2 --lamp-shadows 3 --ground-bounce 0.2 "
            "--lamps-daylight 0.5 --light-range 100 --effects shadows,ao --experimental --time 7:30 "
            "--speed 2 --season winter --weather snow");
  const ChildResult r = v.run(args);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, banner + "debug view: dusk.view\n");
  EXPECT_EQ(r.err, "Cannot locate /nonexistent/R (give an existing path, or --root with a route name).\n");

  // A wrong value for these two options is only a warning: both lines appear and the start goes on
  // to the route. Case counts here too, as "vulkan" passed above and "Vulkan" does not. A wrong
  // season or weather, by contrast, ends the start at once.
  const ChildResult warned =
      v.run({"--window", "--route", "/nonexistent/R", "--backend", "Vulkan", "--window-mode", "Full"});
  EXPECT_EQ(warned.exit_code, 2);
  EXPECT_EQ(warned.err,
            "Unknown --backend Vulkan (auto, vulkan, dx12, opengl).\n"
            "Unknown --window-mode Full (windowed, borderless, fullscreen).\n"
            "Cannot locate /nonexistent/R (give an existing path, or --root with a route name).\n");
}

// A server that cannot be reached ends the start with 9 before any content is looked for.
TEST(ViewerProgram, ANetworkStartEndsWithNineAndItsStatusWord) {
  const Viewer v;
  // The first row has a route that cannot be located and the second has none, yet both give the
  // same output, which shows that the connection is tried first. The test relies on nothing
  // listening on port 1 of this machine.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--window", "--route", "/nonexistent/R", "--mp-connect", "127.0.0.1:1"},
           {"--window", "--mp-connect", "127.0.0.1:1", "--mp-nick", "n"}}) {
    const ChildResult r = v.run(args);
    EXPECT_EQ(r.exit_code, 9) << r.err;
    EXPECT_EQ(r.out, banner + "status: connecting 127.0.0.1:1\nstatus: unreachable\n");
    EXPECT_EQ(r.err, "Server 127.0.0.1:1: cannot connect to 127.0.0.1:1\n");
  }
}

TEST(ViewerProgram, SavedViewsNameTheModeAndTheirProblems) {
  const Viewer v;
  const fs::path views = v.settings() / "debug_views";
  // The view's root has to exist, though empty, so that locating succeeds and the failure comes
  // from loading the shape.
  fs::create_directories(v.dir / "none");
  write_file(views / "last.view",
             "root = " + (v.dir / "none").string() + "\nmode = shape\ncontent = GLOBAL/SHAPES/tank.s\n");
  // A decoy: a file called just "last" in the working directory must not be taken for the saved
  // view of that name in debug_views.
  write_file(v.work / "last", "not a view");
  write_file(views / "half.view", "content = ROUTES/X\n");

  const ChildResult last = v.run({"--window", "--view", "last"});
  EXPECT_EQ(last.exit_code, 2);
  // Located with the view's root: a shape name below it, which is not there to load.
  EXPECT_EQ(last.out.rfind(banner + "debug view: " + (views / "last.view").string() + "\n" +
                               "content: " + (v.dir / "none").string() + " -> GLOBAL/SHAPES/tank.s (",
                           0),
            0u)
      << last.out;
  // rfind with position 0 can match only at the very start, so this is a prefix test. The reason
  // after the prefix is left open.
  EXPECT_EQ(last.err.rfind("Shape load failed: ", 0), 0u) << last.err;

  // A name with a slash is taken as a path and is not looked up in debug_views, so the message
  // repeats it unchanged.
  const ChildResult missing = v.run({"--window", "--view", "views/dusk"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "Debug view: cannot open views/dusk\n");
  // This view has content but no mode. One message covers either omission.
  const ChildResult half = v.run({"--window", "--view", "half"});
  EXPECT_EQ(half.err, "Debug view: " + (views / "half.view").string() + ": mode or content missing\n");
}

// The copy happens while the settings folder does not exist yet. The first run creates it, so the
// second, with the same arguments, prints the same content lines without the "settings:" line.
TEST(ViewerProgram, AFirstStartCopiesTheWorkingDirectorysSettingsOnce) {
  const Viewer v;
  write_file(v.work / "viewer_state.ini", "volume=0.1\n");
  write_file(v.work / "debug_views" / "dusk.view", "mode = route\ncontent = ROUTES/Dusk\n");
  const fs::path rts = v.dir / "rts";
  // One file is enough for the route folder to be found and counted as 1 source and 1 file. With
  // no .trk file in it the load then fails, which ends the run without a window.
  write_file(rts / "ROUTES/Dusk/notes.txt", "no route file yet");
  const std::vector<std::string> args = {"--window", "--route", "Dusk", "--root", rts.string()};
  const ChildResult first = v.run(args);
  const std::string content =
      "content: " + rts.string() + " -> ROUTES/Dusk (1 sources, 1 files)\n  folder: ROUTES (1 files)\n";
  // Both the state file and the debug_views folder are carried over, as the checks below confirm.
  EXPECT_EQ(first.out, banner + "settings: copied from " + v.work.string() + " to " + v.settings().string() +
                           "\n" + content);
  EXPECT_EQ(read_file(v.settings() / "viewer_state.ini"), "volume=0.1\n");
  EXPECT_TRUE(fs::exists(v.settings() / "debug_views" / "dusk.view"));
  EXPECT_EQ(first.err, "Route load failed: No .trk file in ROUTES/Dusk\n");
  const ChildResult second = v.run(args);
  EXPECT_EQ(second.out, banner + content);
}

// The names mix Cyrillic, a Latin letter with an umlaut and a blank. They must come through the
// arguments, the file system and both output streams unchanged, in the root as well as in the
// route.
TEST(ViewerProgram, ArgumentsReachTheLauncherAsTheirBytes) {
  const Viewer v;
  const fs::path root = v.dir / "корень";
  write_file(root / "ROUTES/Дорога ü/notes.txt", "no route file yet");
  const ChildResult r = v.run({"--window", "--route", "Дорога ü", "--root", root.string()});
  EXPECT_EQ(r.err, "Route load failed: No .trk file in ROUTES/Дорога ü\n");
  EXPECT_NE(r.out.find("content: " + root.string() + " -> ROUTES/Дорога ü ("), std::string::npos) << r.out;
}

// Blocked opening a FIFO that nobody writes, the program is sent SIGSEGV and reports once.
TEST(ViewerProgram, ASignalSentWhileBlockedIsReportedOnce) {
  const Viewer v;
  const fs::path fifo = v.dir / "blocked.ace";
  // Opening a FIFO for reading blocks until some process opens it for writing, and none does here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--ace", fifo.string()}, v.setup());
  ASSERT_TRUE(child.wait_for_output(banner, std::chrono::seconds(10)));
  // The banner comes just before the open that blocks; wait until the process sleeps in it.
  for (int i = 0; i < 200; ++i) {
    // The third word of this file is the process state, provided that the program's name, in
    // brackets before it, holds no blank. "S" is an interruptible sleep. The loop gives up after
    // 200 tries of 10 ms, about 2 s, and the test then sends the signal anyway.
    std::ifstream stat("/proc/" + std::to_string(child.pid()) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    if (state == "S") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(kill(child.pid(), SIGSEGV), 0);
  const ChildResult r = child.finish();
  // The process must still die of the signal after its report, not exit with a code of its own.
  EXPECT_EQ(r.signal, SIGSEGV);
  // 0x0000000B is 11, the number of SIGSEGV on Linux.
  EXPECT_EQ(r.err.rfind("Tarvelo crashed: exception 0x0000000B at 0x", 0), 0u) << r.err;
  // The search starts at 1 to step over the report at 0, so a hit would be a second report.
  EXPECT_EQ(r.err.find("Tarvelo crashed", 1), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("address"), std::string::npos) << "a sent signal has no faulting access";
  EXPECT_NE(r.err.find("\n  #00 "), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A shape outside any installation, under two mods: a folder and a zip made by zip.
TEST(ViewerProgram, TheContentReportListsEverySourceBeforeTheShapeLoads) {
  const Viewer v;
  // No GLOBAL or ROUTES folder lies above the shape, so the program has to choose a root itself.
  const fs::path shape = v.dir / "loose/x/y/broken.s";
  const fs::path tool =
      fs::path(tarvelo::test_support::source_dir()) / "viewer/program/tests/tools/make_cube_shape.py";
  using tarvelo::test_support::quote;
  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(tool) + " " + quote(shape) + " --broken"), 0);
  write_file(v.dir / "mods/folder/GLOBAL/a.txt", "a");
  write_file(v.dir / "mods/zipped/GLOBAL/b.txt", "b");
  // Zipping from inside the folder makes the entries start at GLOBAL, as in the folder mod. The
  // archive lands beside it, as mods/pack.zip.
  ASSERT_EQ(
      tarvelo::test_support::run("cd " + quote(v.dir / "mods/zipped") + " && zip -qr ../pack.zip GLOBAL"), 0);

  const ChildResult r =
      v.run({"--window", "--shape", shape.string(), "--mount", (v.dir / "mods/folder").string(), "--mount",
             (v.dir / "mods/pack.zip").string(), "--no-hot-reload"});
  EXPECT_EQ(r.exit_code, 2);
  // The root is two levels above the shape; the shape's folder holds it and its texture.
  EXPECT_EQ(r.out, banner + "content: " + (v.dir / "loose/x").string() +
                       " -> y/broken.s (3 sources, 4 files)\n"
                       "  folder: x (2 files)\n  mod: folder (1 files)\n  mod: pack.zip (1 files)\n");
  EXPECT_EQ(r.err.rfind("Shape load failed: ", 0), 0u) << r.err;
  // The bare prefix with its newline is the shortest possible message, so anything longer gives a
  // reason.
  EXPECT_GT(r.err.size(), std::string("Shape load failed: \n").size());
}

// A shape whose records all read but whose sub-objects hold no triangle list fails only the checks
// after reading: the message still names the reason.
TEST(ViewerProgram, AShapeWithoutTrianglesNamesWhyItCannotBeShown) {
  const Viewer v;
  // Keep the word "triangle" out of this path: were the path part of the message, the last check
  // could pass without the reason naming it.
  const fs::path shape = v.dir / "rts/GLOBAL/SHAPES/empty.s";
  const fs::path tool =
      fs::path(tarvelo::test_support::source_dir()) / "viewer/program/tests/tools/make_cube_shape.py";
  using tarvelo::test_support::quote;
  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(tool) + " " + quote(shape) + " --no-triangles"), 0);
  const ChildResult r = v.run({"--window", "--shape", shape.string(), "--no-hot-reload"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("Shape load failed: ", 0), 0u) << r.err;
  // The search begins behind the prefix, so the word must stand in the reason itself.
  EXPECT_NE(r.err.find("triangle", std::string("Shape load failed: ").size()), std::string::npos) << r.err;
}

// A saved snapshot written by Python (one time package: tag 0x460D, total length 10, a float)
// sets the start's time unless "--time" was given; an activity then needs a route.
TEST(ViewerProgram, ASnapshotFileSetsTheTimeAndAnActivityNeedsARoute) {
  const Viewer v;
  const fs::path shape = v.dir / "loose/x/y/cube.s";
  const fs::path tool =
      fs::path(tarvelo::test_support::source_dir()) / "viewer/program/tests/tools/make_cube_shape.py";
  using tarvelo::test_support::quote;
  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(tool) + " " + quote(shape)), 0);
  const fs::path snap = v.dir / "snap.bin";
  // The "<" format packs little-endian without padding: 2 + 4 + 4 = 10 bytes, matching the length
  // stored in the package. The float counts seconds of the day: 27000 / 3600 = 7.5, which is
  // 07:30.
  ASSERT_EQ(tarvelo::test_support::run("python3 -c \"import struct,sys; open(sys.argv[1],'wb').write("
                                       "struct.pack('<HIf', 0x460D, 10, 27000.0))\" " +
                                       quote(snap)),
            0);
  const std::string counts = "snapshot: " + snap.string() + ": 0 junctions, 0 signal heads, 0 trains\n";
  // The activity without a route is there to end the run: its error comes after the snapshot
  // lines, so they can be checked without opening a window.
  const ChildResult r = v.run({"--window", "--shape", shape.string(), "--no-hot-reload", "--mp-snapshot",
                               snap.string(), "--activity", "A"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(r.out.ends_with(" files)\n" + counts + "snapshot: time of day 07:30\n")) << r.out;
  EXPECT_EQ(r.err, "--activity needs a route\n");

  // With --time the file is still read and counted, but no "time of day" line follows the counts.
  const ChildResult timed = v.run({"--window", "--shape", shape.string(), "--no-hot-reload", "--mp-snapshot",
                                   snap.string(), "--time", "8:00", "--activity", "A"});
  EXPECT_TRUE(timed.out.ends_with(counts)) << timed.out;

  // A snapshot that cannot be read ends the start by itself, so no activity is needed here.
  const ChildResult missing = v.run({"--window", "--shape", shape.string(), "--no-hot-reload",
                                     "--mp-snapshot", (v.dir / "none.bin").string()});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "Cannot read " + (v.dir / "none.bin").string() + "\n");
}

}  // namespace

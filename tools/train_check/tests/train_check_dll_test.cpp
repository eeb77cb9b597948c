// The DLL drive test and its command scripts, run as the program over the real DLL host and the
// tests' own DLL, and the command line and script readers on their own.
#include "dll_demo_runs.h"
#include "tarvelo/tools/command_script.h"
#include "tarvelo/tools/dll_test.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <regex>
#include <sstream>

namespace tarvelo::tools {
namespace {

using testing::CheckRun;
using testing::drive_copy;
using testing::lines;
using testing::run_check;
using testing::write_script;

// Groups 1 to 3 are the time, km/h and kN columns, groups 4 and 5 the two numbers after "tail".
// The second word must be a number, so an event line such as "   2.5 switch 6 -> 1: refused" does
// not match and is not counted as a second.
const std::regex kSecondLine(
    R"(^ *(-?\d+\.\d) +(-?\d+\.\d+) +(-?\d+\.\d) .*tail (-?\d+\.\d+)/(-?\d+\.\d+)$)");

// A smatch holds iterators into the string it matched, not a copy. The lines are therefore stored
// in keep first and walked by reference; keep has to outlive the result and stay unchanged. A
// second call with the same keep overwrites the lines under the earlier matches.
std::vector<std::smatch> second_lines(const std::string& out, std::vector<std::string>& keep) {
  keep = lines(out);
  std::vector<std::smatch> found;
  for (const std::string& l : keep) {
    std::smatch m;
    if (std::regex_match(l, m, kSecondLine)) found.push_back(m);
  }
  return found;
}

const std::string& drive_root() {
  static const std::string root = drive_copy("drive").string();
  return root;
}

const std::string& windows_drive_root() {
  static const std::string root = drive_copy("drive-pe", false, true).string();
  return root;
}

TEST(TrainCheckDllProgram, SetUpFailuresGiveOneLineAndExitTwo) {
  ASSERT_TRUE(testing::dll_demo().ok());
  const std::string demo = testing::dll_demo().root().string();
  const std::string root = drive_root();
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the whole standard error, or its start when it ends in "…"
  };
  // A --seconds at the very end has no value to take, so it is read as a second car name and the
  // message speaks of DemoLoco/--seconds. After the word consist comes a consist's name, not a
  // car's; with no name the message is the same as for a consist without DLLs.
  const std::vector<Case> cases = {
      {{demo, "--dll"},
       "--dll <TRAINSET folder> <eng|wag>[!] ... [--script <file>] [--seconds <s>] [--start cold|on|running] "
       "[--cars [--light-defs]] [--triggers]\n"},
      {{demo, "--dll", "consist", "Demo_Goods"}, "legacy DLLs: no DLL in the consist\n"},
      {{demo, "--dll", "consist"}, "legacy DLLs: no DLL in the consist\n"},
      {{root, "--dll", "DemoLoco", "DemoLoco", "--seconds"}, "DemoLoco/--seconds: …"},
      {{root, "--dll", "DemoLoco", "DemoLoco", "--script", "/nonexistent/s.txt"},
       "cannot read /nonexistent/s.txt\n"},
      {{root, "--dll", "consist", "Nope"}, "consist Nope: consist not found\n"},
  };
  for (const Case& c : cases) {
    const CheckRun r = run_check(c.args);
    EXPECT_EQ(r.code, 2) << c.args.back();
    EXPECT_EQ(r.out, "") << c.args.back();
    if (c.err.ends_with("…")) {
      // The ellipsis is one character but three bytes in UTF-8, hence the 3 taken off. The reason
      // that follows the prefix is free, but it has to stay on one line.
      EXPECT_TRUE(r.err.starts_with(c.err.substr(0, c.err.size() - 3))) << r.err;
      EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    } else {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    }
  }
}

// A DLL that fails in _Run after 3 s fails the check with one line that says why; the train is
// braked from then on and never runs faster than it did then.
TEST(TrainCheckDllProgram, ADllThatFailsInRunFailsTheCheckAndTheTrainIsBraked) {
  ASSERT_TRUE(testing::dll_demo().ok());
  // Built once: a copy of the Windows set whose drive.dll is replaced by drive_cxx.dll from the pe
  // folder beside the built DLL. Without overwrite_existing, copy_file would throw on the file
  // already there.
  static const std::string cxx_root = [] {
    const std::filesystem::path copy = drive_copy("drive-cxx", false, true);
    const std::filesystem::path built = test_support::built(TARVELO_DRIVE_DLL);
    std::filesystem::copy_file(built.parent_path() / "pe" / "drive_cxx.dll",
                               copy / "TRAINS/TRAINSET/DemoLoco/drive.dll",
                               std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }();
  // The root member is a reference, so it must bind to strings that live on, here function
  // statics. Each reason is a regex fragment, hence the escapes. In the write case just the DLL is
  // switched off; in the other two the host itself fails.
  const struct {
    const char* kind;
    const std::string& root;
    const char* reason;
  } cases[] = {
      {"write", windows_drive_root(),
       "DLL switched off in car 1: .*drive\\.dll: Run crashed \\(0xC0000005 .*"},
      {"loop", windows_drive_root(),
       "host failed: tarvelo-dllhost32 did not answer in 3000 ms: drive\\.dll\\._Run did not return .*"},
      {"throw", cxx_root,
       "host failed: tarvelo-dllhost32 ended \\(exit code 3\\) while calling drive\\.dll\\._Run: .*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The value is the kind and the second, such as "write 3". It has a blank in it, so it is
    // quoted to stay one word.
    const CheckRun r = run_check({c.root, "--dll", "DemoLoco", "DemoLoco", "--seconds", "20"},
                                 "TARVELO_DRIVE_DLL_FAIL=" + test_support::quote(std::string(c.kind) + " 3"));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    std::vector<std::string> kept;
    const std::vector<std::smatch> seconds = second_lines(r.out, kept);
    std::size_t reasons = 0;
    for (const std::string& l : kept)
      if (std::regex_match(l, std::regex(" *[0-9]+\\.[0-9] (host failed|DLL switched off).*"))) {
        ++reasons;
        EXPECT_TRUE(std::regex_match(l, std::regex(" *[0-9]+\\.[0-9] " + std::string(c.reason)))) << l;
      }
    EXPECT_EQ(reasons, 1u) << r.out;
    EXPECT_EQ(kept.empty() ? "" : kept.back(), "FAILED");
    // Fifteen lines reach well past second 3, so there is something to compare after the failure.
    // The assertion also keeps seconds.back() below from being called on an empty list.
    ASSERT_GE(seconds.size(), 15u) << r.out;
    double at_fault = 0, top = 0;
    for (const std::smatch& m : seconds) {
      const double t = std::stod(m[1]), speed = std::stod(m[2]);
      if (t <= 3.0) at_fault = speed;
      top = std::max(top, speed);
    }
    // The train has to be moving at the fault, or the later drop would prove nothing. If at_fault
    // is 3.6 km/h, top may be at most 8.6 and the last line must be below 3.6.
    EXPECT_GT(at_fault, 1.0) << r.out;
    EXPECT_LE(top, at_fault + 5.0) << r.out;
    const std::smatch& last = seconds.back();
    EXPECT_LT(std::stod(last[2]), at_fault) << r.out;
    // Splits the line at blanks so that a column can be taken by its place in the table head: t,s
    // is 0, TM is 7 and TC is 10.
    std::istringstream columns(last.str());
    std::vector<std::string> words{std::istream_iterator<std::string>(columns), {}};
    ASSERT_GT(words.size(), 10u);
    EXPECT_GT(std::stod(words[10]), 0.0) << r.out;  // the engine's brake cylinder
  }
}

TEST(TrainCheckDllProgram, ACacheFolderOthersCanWriteIsRefused) {
  const std::filesystem::path shared = testing::dll_demo().folder() / "shared-cache";
  // The mode of a newly made folder is cut by the umask, but chmod is not, so 0777 is set in full
  // afterwards.
  std::filesystem::create_directories(shared / "tarvelo" / "dll");
  ::chmod((shared / "tarvelo" / "dll").c_str(), 0777);
  const CheckRun r = run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco"},
                               "XDG_CACHE_HOME=" + test_support::quote(shared.string()));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "cache folder " + (shared / "tarvelo" / "dll").string() + ": not private\n");
  EXPECT_EQ(r.out, "");
}

TEST(TrainCheckDllProgram, DrivesThirtySecondsAtTheDllsForce) {
  const std::filesystem::path runs = testing::dll_demo().folder() / "runs.txt";
  std::filesystem::remove(runs);
  const CheckRun r = run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco"},
                               "TARVELO_DRIVE_DLL_LOG=" + test_support::quote(runs.string()));
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  // Without --seconds the run lasts 30 s. At 0.05 s a step that is 600 steps, and the step at t =
  // 0 makes 601.
  EXPECT_EQ(lines(test_support::read_file(runs)).size(), 601u);  // one run of the DLL a step
  const std::vector<std::string> all = lines(r.out);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], "module drive.dll: loaded, TS_VERSION 104");
  EXPECT_EQ(all[1], "player in car 0 (DemoLoco)");
  EXPECT_EQ(all[2],
            "   t,s    km/h      F,kN notch  rev panto  BV     TM     UR     GR     TC brake,kN   snd");
  EXPECT_EQ(all.back(), "ok");
  std::vector<std::string> keep;
  const auto seconds = second_lines(r.out, keep);
  ASSERT_EQ(seconds.size(), 31u);
  for (size_t i = 0; i < seconds.size(); ++i) {
    const auto& m = seconds[i];
    EXPECT_EQ(std::stod(m[1]), double(i));
    EXPECT_EQ(m[3], "20.0");
    // The line follows the step that starts at t: the DLL has pulled for t + 0.05 s.
    const double ideal = 20000.0 * (double(i) + 0.05) / 60000.0;
    // The division turns km/h into m/s. On the last line i is 30: ideal is 20000 * 30.05 / 60000 =
    // 10.017 m/s, so a speed between about 3.00 and 10.02 m/s passes. The 0.003 matters mostly on
    // the first line, where ideal is just 0.0167 m/s.
    const double speed = std::stod(m[2]) / 3.6;
    EXPECT_GE(speed, 0.3 * ideal - 0.003) << i;
    EXPECT_LE(speed, 1.0 * ideal + 0.003) << i;
    // One car: the tail is the player's car, its TM and TC columns.
    std::istringstream fields{std::string(m[0])};
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // Thirteen columns, the word tail and its pair of numbers make 15 words. The tail is compared
    // with the columns as text, so both must be printed with the same decimals.
    ASSERT_GE(f.size(), 15u);
    EXPECT_EQ(f[7], m[4]) << m[0];
    EXPECT_EQ(f[10], m[5]) << m[0];
  }
}

// A run of 2 s prints a block at 0, 1 and 2 s, hence 3. The prefix ends at the car force, so the
// rest of the line may change freely.
TEST(TrainCheckDllProgram, UnitBlocksOncePerSecond) {
  const CheckRun r = run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco", "--seconds", "2", "--cars",
                                "--light-defs", "--triggers", "--screens"});
  ASSERT_EQ(r.code, 0) << r.err;
  size_t blocks = 0;
  for (const std::string& l : lines(r.out))
    blocks += l.starts_with("         car 0: F 20.0 kN, notch 0, rev 0, panto 0, BV 0, car force 20.0 kN, ");
  EXPECT_EQ(blocks, 3u) << r.out;
}

TEST(TrainCheckDllProgram, RunLengthsAirWordsAndFlippedCars) {
  struct Case {
    std::vector<std::string> words;
    size_t second_lines;
    std::string extra_line;  // a line that must be there; empty: no "realistic air" line at all
  };
  // A length of 0 still prints the line for t = 0; -1 prints none, and the run ends with ok all
  // the same. An --air word that is neither own nor dll does not fail the run, but the realistic
  // air line stays out.
  const std::vector<Case> cases = {
      {{"--seconds", "0"}, 1, ""},
      {{"--seconds", "-1"}, 0, ""},
      {{"--seconds", "0", "--air", "own"}, 1, "realistic air, Tarvelo's valve over Brakes.dll"},
      {{"--seconds", "0", "--air", "dll"}, 1, "realistic air, the DLL's valve"},
      {{"--seconds", "0", "--air", "x"}, 1, ""},
      {{"--seconds", "0", "--start", "cold"}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{drive_root(), "--dll", "DemoLoco", "DemoLoco"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const CheckRun r = run_check(args);
    const std::string what = ::testing::PrintToString(c.words);
    EXPECT_EQ(r.code, 0) << what << r.err;
    std::vector<std::string> keep;
    EXPECT_EQ(second_lines(r.out, keep).size(), c.second_lines) << what;
    EXPECT_EQ(lines(r.out).back(), "ok") << what;
    if (c.extra_line.empty())
      EXPECT_EQ(r.out.find("realistic air"), std::string::npos) << what;
    else
      EXPECT_NE(r.out.find("\n" + c.extra_line + "\n"), std::string::npos) << what;
  }
  const CheckRun flipped = run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco!", "--seconds", "0"});
  EXPECT_EQ(flipped.code, 0) << flipped.err;
  EXPECT_NE(flipped.out.find("\nplayer in car 0 (DemoLoco!)\n"), std::string::npos) << flipped.out;
}

TEST(TrainCheckDllProgram, AHungDllEndsTheRunWithinTheTimeOut) {
  // The host's time-out is 3000 ms, as the loop case above shows, so 10 s leaves room for one wait
  // but not for four. A DLL called again at each step after it hung would go far over.
  const auto start = std::chrono::steady_clock::now();
  const CheckRun r = run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco"}, "TARVELO_DRIVE_DLL_HANG=40");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.code, 1);
  EXPECT_LT(took, 10.0);
  const std::vector<std::string> all = lines(r.out);
  ASSERT_GE(all.size(), 3u);
  // Said once; the braked train runs on to the run's end.
  std::size_t failed = 0;
  for (const std::string& l : all) {
    if (std::regex_match(l, std::regex(R"( +\d+\.\d host failed: .+drive\.dll\._Run did not return.*)")))
      ++failed;
    EXPECT_FALSE(l.starts_with("host ended: ")) << r.out;
  }
  EXPECT_EQ(failed, 1u) << r.out;
  EXPECT_EQ(all.back(), "FAILED");
}

// The good script passes with the DLL as an i386 stand-in and as a real 32-bit Windows DLL.
TEST(TrainCheckScriptProgram, AnAcceptanceScriptPassesAndABadOneFailsOnEveryLine) {
  // The expect without a time in front is skipped, so four remain to be counted below. The refused
  // switch at 2.5 does not fail the run. The last command, at 12 s, outweighs --seconds 5: the run
  // goes on to 13 s, which makes 14 lines from 0 to 13.
  const std::string good = write_script("good.txt",
                                        "# a comment line\n"
                                        "\n"
                                        "expect speed > 0\n"
                                        "2 expect force == 20000\n"
                                        "2.5 switch 6 1\n"
                                        "3 switch throttle 2\n"
                                        "5 expect force == 60000\n"
                                        "5 expect alive == 1\n"
                                        "6 expect speed > 0\n"
                                        "12 display 0\n");
  for (const std::string& root : {drive_root(), windows_drive_root()}) {
    SCOPED_TRACE(root);
    const CheckRun r = run_check({root, "--dll", "DemoLoco", "DemoLoco", "--script", good, "--seconds", "5"});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    std::vector<std::string> keep;
    const auto seconds = second_lines(r.out, keep);
    ASSERT_EQ(seconds.size(), 14u);
    EXPECT_EQ(seconds.back()[1], "13.0");
    const std::vector<std::string> all = lines(r.out);
    const auto has = [&](const std::string& line) {
      return std::find(all.begin(), all.end(), line) != all.end();
    };
    EXPECT_TRUE(has("   2.5 switch 6 -> 1: refused")) << r.out;
    EXPECT_TRUE(has("   3.0 switch 0 -> 2: allowed")) << r.out;
    EXPECT_TRUE(has("   2.0 expect force == 20000: 20000 ok")) << r.out;
    EXPECT_TRUE(has("   5.0 expect force == 60000: 60000 ok")) << r.out;
    EXPECT_TRUE(has("   5.0 expect alive == 1: 1 ok")) << r.out;
    size_t expects = 0;
    for (const std::string& l : all) expects += l.find(" expect ") != std::string::npos && l.ends_with(" ok");
    EXPECT_EQ(expects, 4u);
    EXPECT_EQ(all.back(), "ok");
  }

  // Each command here fails at 1 s, and the run still carries on through the whole list.
  // Quantities that cannot be found read as nan, which no comparison accepts, so even sw7 >= 0
  // fails. The sign = is no operator and fails whatever the speed is.
  const std::string bad = write_script("bad.txt",
                                       "1 expect speed = 0\n"
                                       "1 expect nosuch > 0\n"
                                       "1 expect_car 9 pipe > 0\n"
                                       "1 switch nosuch 1\n"
                                       "1 cut 0\n"
                                       "1 enter 5\n"
                                       "1 screen 9 0 shown\n"
                                       "1 expect sw7 >= 0\n");
  const CheckRun f =
      run_check({drive_root(), "--dll", "DemoLoco", "DemoLoco", "--script", bad, "--seconds", "0"});
  EXPECT_EQ(f.code, 1);
  const std::vector<std::string> expected = {"   1.0 expect speed = 0: ",
                                             "   1.0 expect nosuch > 0: nan FAILED",
                                             "   1.0 expect car 9 pipe > 0: nan FAILED",
                                             "   1.0 switch nosuch: no such switch",
                                             "   1.0 cut 0: no such car",
                                             "   1.0 enter car 5: refused",
                                             "   1.0 screen 9 object 0: '(none)' FAILED",
                                             "   1.0 expect sw7 >= 0: nan FAILED"};
  const std::vector<std::string> out = lines(f.out);
  // The index moves on only when its own expected text turns up, so the eight texts must come in
  // this order; table lines between them are passed over.
  size_t at = 0;
  for (const std::string& l : out)
    if (at < expected.size() && l.starts_with(expected[at])) ++at;
  EXPECT_EQ(at, expected.size()) << f.out;
  // Script speeds are in km/h: 20 kN on 60 t is 0.333 m/s per second, so after 1 s the train does
  // 0.333 m/s, or 1.2 km/h.
  EXPECT_NE(f.out.find(" expect speed = 0: 1.2 FAILED\n"), std::string::npos) << f.out;
  EXPECT_EQ(out.back(), "FAILED");
}

TEST(TrainCheckScriptProgram, CutAndCoupleKeepTheDlls) {
  // The consist has five cars. After cut 2 the player's part is cars 0 and 1, and expect_cut
  // counts the cut-off part from 0 again. After couple, car 4 is the last one. Had the cars not
  // come back, that check would read nan and fail, as car 9 does in the bad script.
  const std::string script =
      write_script("cut.txt", "2 cut 2\n3 expect_cut 0 pipe >= 0\n4 couple\n5 expect_car 4 pipe >= 0\n");
  const CheckRun r =
      run_check({drive_root(), "--dll", "consist", "Demo_Goods", "--script", script, "--seconds", "0"});
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  const std::vector<std::string> all = lines(r.out);
  const auto has = [&](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  EXPECT_TRUE(has("player in car 0 (DemoLoco)")) << r.out;
  EXPECT_TRUE(has("   2.0 cut: 2 cars, the DLLs kept, the player in car 0")) << r.out;
  EXPECT_TRUE(has("   4.0 coupled: 5 cars, the DLLs kept, the player in car 0")) << r.out;
  EXPECT_TRUE(has("   3.0 expect cut car 0 pipe >= 0: 0 ok")) << r.out;
  EXPECT_TRUE(has("   5.0 expect car 4 pipe >= 0: 0 ok")) << r.out;
  EXPECT_EQ(all.back(), "ok");
}

TEST(TrainCheckDll, OptionsStartWordsAndFlippedCars) {
  // The words are matched in lower case only. Unknown and empty words give -1, the same as running
  // and as no --start at all.
  for (const auto& [word, code] : std::vector<std::pair<std::string, int>>{
           {"cold", 0}, {"on", 1}, {"running", -1}, {"COLD", -1}, {"", -1}})
    EXPECT_EQ(start_state_code(word), code) << word;
  EXPECT_EQ(read_dll_options({"F", "A"}).start, -1);

  // Options may stand among the names, and one that takes a value also uses up the next word, so
  // 4.5 and own do not become names.
  const DllTestOptions o =
      read_dll_options({"F", "A", "--cars", "B!", "--seconds", "4.5", "--air", "own", "--script"});
  EXPECT_EQ(o.first, "F");
  EXPECT_EQ(o.names, (std::vector<std::string>{"A", "B!", "--script"}));  // a last valued option is a name
  EXPECT_TRUE(o.cars);
  EXPECT_EQ(o.seconds, 4.5);
  EXPECT_EQ(o.air, 2);
  EXPECT_TRUE(o.script.empty());
  // A trailing ! is taken off and sets flipped. A lone ! leaves an empty name, and the car still
  // keeps its place in the list.
  const std::vector<DllCarSpec> cars = folder_cars("F", {"A", "X!", "!"});
  ASSERT_EQ(cars.size(), 3u);
  EXPECT_FALSE(cars[0].flipped);
  EXPECT_EQ(cars[1].name, "X");
  EXPECT_TRUE(cars[1].flipped);
  EXPECT_EQ(cars[2].name, "");
}

TEST(TrainCheckDll, RunLengthFollowsTheScriptAndStopsAtADay) {
  bool cut = false;
  // A script's last command stretches the length to its time plus 1 s: 10 s asked for and a
  // command at 45 give 46. A negative length without commands is passed through as it is. The cap
  // holds for both sources, 1e12 asked for and 1e9 from a script, and cut reports it.
  EXPECT_EQ(run_length(30, {}, cut), 30);
  EXPECT_FALSE(cut);
  EXPECT_EQ(run_length(10, parse_command_script("45 expect speed > 0\n"), cut), 46);
  EXPECT_EQ(run_length(-1, {}, cut), -1);
  EXPECT_EQ(run_length(1e12, {}, cut), kLongestRun);
  EXPECT_TRUE(cut);
  EXPECT_EQ(run_length(0, parse_command_script("1e9 couple\n"), cut), kLongestRun);
  EXPECT_TRUE(cut);
}

TEST(TrainCheckDll, DllTextsCannotDriveTheTerminal) {
  EXPECT_EQ(dll_text(u"ok\x1b[2J\n"), "ok\\x1B[2J\\x0A");
  // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. The expected text
  // is split in two literals because a b right after \xBD would be read as one more hex digit.
  EXPECT_EQ(dll_text(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(dll_text(u"\u0416"), "\xD0\x96");
  // The consist's log keeps its lines; what is in them cannot move the cursor.
  EXPECT_EQ(log_text("module: a\x1b[H\nDLL says\r\n"), "module: a\\x1B[H\nDLL says\\x0D\n");
  EXPECT_EQ(log_text(""), "");
}

TEST(TrainCheckScript, ReadsTimesAsAStreamDoesAndSkipsTheRest) {
  // The number is read as far as it goes and the rest of that word is dropped: 0x10 gives 0, not
  // 16, and 3x gives 3. Words such as inf and nan, the overflowing 1e999 and a time without a
  // command give no entry. Tabs and the carriage return separate words, and # ends the line.
  // Entries stay in the order of the text, not of time: 0, 10, 2.5.
  const std::vector<ScriptCommand> c = parse_command_script(
      "0x10 a\n1e1 b\n+2.5 c\n.5 d\n3x e\n"
      "inf f\nnan g\n1e999 h\nword i\n5\n# 1 j\n"
      "7\tk one\ttwo\r\n8 l # 9 m\n");
  std::vector<std::pair<double, std::string>> got;
  for (const ScriptCommand& s : c) got.emplace_back(s.time, s.name);
  const std::vector<std::pair<double, std::string>> want = {{0, "a"}, {10, "b"}, {2.5, "c"}, {0.5, "d"},
                                                            {3, "e"}, {7, "k"},  {8, "l"}};
  EXPECT_EQ(got, want);
  ASSERT_EQ(c.size(), want.size());
  EXPECT_EQ(c[5].arguments, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(c[6].arguments.empty());
  std::string error;
  EXPECT_TRUE(read_command_script("/nonexistent/x", error).empty());
  EXPECT_EQ(error, "cannot read /nonexistent/x");
}

TEST(TrainCheckScript, ComparisonOperators) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double actual;
    const char* op;
    double expected;
    bool result;
  };
  // Both == and != use a tolerance that lies between 5e-7 and 2e-6: 1 equals 1.0000005 but not
  // 1.000002. An unknown operator gives false even for equal values. With nan, != gives false too,
  // where plain C++ would give true, so a quantity that cannot be read does not pass.
  for (const Case& c : std::vector<Case>{{1, "==", 1 + 5e-7, true},
                                         {1, "==", 1 + 2e-6, false},
                                         {1, "!=", 1 + 2e-6, true},
                                         {1, "!=", 1, false},
                                         {1, "=", 1, false},
                                         {2, ">", 1, true},
                                         {1, ">", 1, false},
                                         {1, ">=", 1, true},
                                         {1, "<", 2, true},
                                         {2, "<=", 2, true},
                                         {nan, "!=", 0, false},
                                         {nan, "<", 1e300, false}})
    EXPECT_EQ(compare_expect(c.actual, c.op, c.expected), c.result) << c.actual << c.op << c.expected;
}

TEST(TrainCheckScript, SignalCommandsSetTheSignalAhead) {
  DllRun run;
  std::ostringstream out;
  const auto signal = [&](std::vector<std::string> args) {
    run_command(run, ScriptCommand{0, "signal", std::move(args), false}, out);
  };
  // The state alone is enough; distance is then 500 and kinds 1. The next call gives all three,
  // and the size stays 1 because a new signal replaces the last one. Since off empties the list,
  // [0] may be read only after the size check.
  signal({"2"});
  ASSERT_EQ(run.world.signals[1].size(), 1u);
  const dllhost::SignalRecord s = run.world.signals[1][0];
  EXPECT_EQ(s.distance, 500.0f);
  EXPECT_EQ(s.states[0], 2u);
  EXPECT_EQ(s.kinds, 1u);  // the value
  EXPECT_EQ(s.value, -1.0f);
  EXPECT_EQ(s.signal_unit, -1);
  signal({"3", "120.5", "7"});
  ASSERT_EQ(run.world.signals[1].size(), 1u);
  EXPECT_EQ(run.world.signals[1][0].distance, 120.5f);
  EXPECT_EQ(run.world.signals[1][0].kinds, 7u);
  signal({"off"});
  EXPECT_TRUE(run.world.signals[1].empty());
  run_command(run, ScriptCommand{0, "voltage", {"25000", "50"}, false}, out);
  EXPECT_EQ(run.world.supply_voltage, 25000.0f);
  EXPECT_EQ(run.world.supply_frequency, 50.0f);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tarvelo::tools

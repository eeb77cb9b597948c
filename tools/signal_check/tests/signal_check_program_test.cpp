// The route report of tarvelo-signal-check: command line, counters, messages, world files.
#include "signal_check_program.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/signal_check.h"

namespace tarvelo::tools {
namespace {

using testing::demo_root;
using testing::edit_file;
using testing::signal_check;

// Exit codes tell the cases apart: 2 for a command line that cannot be used, 1 for a root or route
// that cannot be checked. A wrong command line must also print the usage text, while a failed
// route still gets its report and total.
TEST(SignalCheckProgram, CommandLineAndRootErrors) {
  ASSERT_TRUE(demo_root().ok());
  const std::string exe = test_support::quote(test_support::built(TARVELO_SIGNAL_CHECK_EXE));
  // The order of the redirections matters: standard error is first joined to the captured output,
  // then standard output alone is discarded. The capture therefore holds only what went to
  // standard error, and the exact comparison below also proves that the usage text is written
  // there.
  const auto usage = test_support::output(exe + " 2>&1 >/dev/null");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.out,
            "usage: tarvelo-signal-check <installation root> [route...] [--asm <file>] [--dump <file>]\n");
  const std::string root = demo_root().root().string();
  // The head number must be plain decimal digits that fit 32 bits: 4294967296 is 2^32, one more
  // than the largest such value. An empty value and the exponent form 1e2 are refused as well, not
  // read as 0 or as 1.
  for (const std::string bad : {"x", "-3", "4294967296", "", "1e2"}) {
    const auto r = signal_check({root, "Demo", "--head", bad}, " 2>&1");
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.out.find("usage: "), std::string::npos) << bad;
  }

  // No redirection is passed here, so the message about the root has to be on standard output. A
  // root that cannot be opened ends the run before any total line.
  const auto missing = signal_check({(demo_root().folder() / "no-such-root").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out.find("total:"), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("no-such-root"), std::string::npos) << missing.out;

  const auto nowhere = signal_check({root, "Nowhere"});
  EXPECT_EQ(nowhere.code, 1);
  // Searching backwards from position 0 can only match at position 0, so this tests a prefix. The
  // text after "Not found: " is left open.
  EXPECT_EQ(nowhere.out.rfind("Nowhere\n  sigcfg: sigcfg.dat: Not found: ", 0), 0u) << nowhere.out;
  EXPECT_NE(nowhere.out.find("\ntotal: 0 scripts, 0 with errors, 0 heads\n"), std::string::npos)
      << nowhere.out;

  // An option without its value is a route name.
  const auto last = signal_check({root, "Demo", "--asm"});
  // With nothing after it, --asm is looked up as a second route, which has no signal
  // configuration. Demo itself passes, so the exit code 1 comes from that second name alone.
  EXPECT_EQ(last.code, 1);
  EXPECT_NE(last.out.find("\n--asm\n  sigcfg: "), std::string::npos) << last.out;
}

// With no route on the command line the program finds the routes itself. The whole output is
// compared, so any change to a counter, a space or the line order of the report fails here.
TEST(SignalCheckProgram, DemoRouteReport) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = signal_check({demo_root().root().string()});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(
      r.out,
      "Demo\n"
      "  sigcfg: 1 types, 1 shapes, 1 light textures; 0 warnings\n"
      "  scripts: 1 compiled, 0 with errors, 0 read a local before writing it, 0 types without a script\n"
      "  world: 3 signals, 3 heads; 0 unknown shapes, 0 heads without a TDB item, 0 on a non-signal item, 0 "
      "of "
      "an unknown type\n"
      "total: 1 scripts, 0 with errors, 3 heads\n");
}

// A warning that the configuration line counts is also shown.
TEST(SignalCheckProgram, EveryCountedWarningIsShown) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("count-mismatch");
  // Only the declared count changes and the list keeps its single entry, which gives "says 2,
  // holds 1". The fatal assertion in edit_file leaves only that helper: if the text is not found,
  // this test goes on with an unchanged file and fails a second time below.
  edit_file(root / "ROUTES" / "Demo" / "sigcfg.dat", "LightTextures ( 1", "LightTextures ( 2");
  const auto r = signal_check({root.string(), "Demo"});
  EXPECT_NE(r.out.find("  sigcfg: 1 types, 1 shapes, 1 light textures; 1 warnings\n"
                       "    warning: LightTextures: the count says 2, the list holds 1\n"),
            std::string::npos)
      << r.out;
}

// A route without sigcfg.dat is passed over when the program looks for routes itself, so the
// result is an empty total and exit code 0. The same lack is an error when the route is named, as
// with Nowhere above.
TEST(SignalCheckProgram, NoRouteWithASignalConfiguration) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("no-sigcfg");
  std::filesystem::remove(root / "ROUTES" / "Demo" / "sigcfg.dat");
  const auto r = signal_check({root.string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "total: 0 scripts, 0 with errors, 0 heads\n");
}

TEST(SignalCheckProgram, ScriptThatDoesNotCompileFailsTheRoute) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("broken-script");
  // The search text must match the demo script to the character, so rewording that script line
  // means changing it here too.
  edit_file(root / "ROUTES" / "Demo" / "demo_sigscr.dat", "else state = SIGASP_STOP;", "else state = = ;");
  const auto r = signal_check({root.string(), "Demo"});
  EXPECT_EQ(r.code, 1) << r.out;
  // A script with errors still counts as compiled: the two counters overlap and do not add up to
  // the number of scripts. The heads are counted as before, because they come from the world
  // files.
  EXPECT_NE(r.out.find("  scripts: 1 compiled, 1 with errors,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("total: 1 scripts, 1 with errors, 3 heads\n"), std::string::npos) << r.out;
}

TEST(SignalCheckProgram, ScriptFileInUtf16ReportsAsItsUtf8Twin) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("utf16-scripts");
  const auto scripts = root / "ROUTES" / "Demo" / "demo_sigscr.dat";
  // The reference run has to come before the script file is overwritten further down.
  const auto utf8 = signal_check({root.string(), "Demo"});
  // Without this check the final comparison would also pass if both runs failed in the same way.
  ASSERT_NE(utf8.out.find("  scripts: 1 compiled, 0 with errors,"), std::string::npos) << utf8.out;

  const auto utf16 = root / "utf16.dat";
  // The bytes 377 376 (octal, FF FE) are the little-endian byte order mark. iconv writes none when
  // the target is named UTF-16LE, so printf creates the file with the mark and iconv appends to
  // it; a single > in the second command would erase the mark.
  ASSERT_EQ(test_support::run("printf '\\377\\376' > " + test_support::quote(utf16) +
                              " && iconv -f UTF-8 -t UTF-16LE " + test_support::quote(scripts) + " >> " +
                              test_support::quote(utf16)),
            0);
  // The converted file stays in the root folder as a source, because the odd-length case below is
  // built from it again.
  std::filesystem::copy_file(utf16, scripts, std::filesystem::copy_options::overwrite_existing);
  const auto r = signal_check({root.string(), "Demo"});
  EXPECT_EQ(r.code, utf8.code);
  EXPECT_EQ(r.out, utf8.out);

  // One byte more: the file cannot be converted, and the report names it.
  testing::write_file(scripts, testing::read_file(utf16) + "x");
  // With its only script file refused, the route has no scripts left, so the single signal type
  // moves to the "without a script" counter.
  const auto odd = signal_check({root.string(), "Demo"});
  EXPECT_NE(odd.out.find("  scripts: 0 compiled, 0 with errors, 0 read a local before writing it, 1 types "
                         "without a script\n"
                         "    script file demo_sigscr.dat: UTF-16LE file has an odd byte count.\n"),
            std::string::npos)
      << odd.out;
}

// Each script file that the configuration names and that is missing is one message.
std::string script_files(int n) {
  // The real file stays first in the list, so the result names n + 1 files, of which missing0 to
  // missing(n-1) do not exist.
  std::string list = "ScriptFile ( \"demo_sigscr.dat\" )";
  for (int i = 0; i < n; ++i) list += "\r\n\t\tScriptFile ( \"missing" + std::to_string(i) + ".dat\" )";
  return list;
}

TEST(SignalCheckProgram, EightMessagesAreAllShownAndNineAreCut) {
  ASSERT_TRUE(demo_root().ok());
  // These are the two sides of the limit: 8 messages are all printed, while of 9 the first eight
  // are printed and a closing line gives the full number.
  for (const int n : {8, 9}) {
    const auto root = demo_root().copy("messages" + std::to_string(n));
    const auto sigcfg = root / "ROUTES" / "Demo" / "sigcfg.dat";
    // The declared count includes the real file, so it is 9 for n = 8 and 10 for n = 9. It keeps
    // the list consistent, leaving the missing files as the only thing changed.
    edit_file(sigcfg, "ScriptFiles ( 1", "ScriptFiles ( " + std::to_string(n + 1));
    edit_file(sigcfg, "ScriptFile ( \"demo_sigscr.dat\" )", script_files(n));
    const auto r = signal_check({root.string(), "Demo"});
    // Missing script files are reported but do not fail the check as long as the signal type still
    // finds its script.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("    script file missing7.dat: "), std::string::npos) << r.out;
    // For n = 8 this name is not in the configuration at all; for n = 9 it is the ninth message,
    // the one cut off.
    EXPECT_EQ(r.out.find("missing8.dat"), std::string::npos) << r.out;
    // Comparing the two truth values checks both directions at once: the closing line is there for
    // 9 and absent for 8.
    EXPECT_EQ(r.out.find("    ... 9 messages\n") != std::string::npos, n == 9) << r.out;
  }
}

// The extension decides, in either case, and it needs its dot: a file called just "w" or "W" is
// not a world file.
TEST(SignalCheckProgram, WorldFileNames) {
  for (const auto& [name, read] : std::vector<std::pair<std::string, bool>>{{"a.w", true},
                                                                            {"W", false},
                                                                            {"w", false},
                                                                            {"", false},
                                                                            {"x.ws", false},
                                                                            {"w+000001-000002.W", true}})
    EXPECT_EQ(is_world_file_name(name), read) << name;
}

TEST(SignalCheckProgram, WorldFilesAreThoseEndingInW) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("world-names");
  const auto world = root / "ROUTES" / "Demo" / "WORLD";
  std::string with_signals;
  // Directory order is unspecified, so the tile is picked by its content and not by its name or
  // position.
  for (const auto& entry : std::filesystem::directory_iterator(world))
    if (testing::read_file(entry.path()).find("Signal (") != std::string::npos)
      with_signals = entry.path().string();
  // An empty path would make every copy below throw, which would hide the real reason.
  ASSERT_FALSE(with_signals.empty());
  // Only the first name counts as a world file. The other three are a name without a dot, a longer
  // extension and a further extension after .w.
  for (const char* name : {"w+000005+000005.W", "W", "w+000006+000006.ws", "w+000007+000007.w.bak"})
    std::filesystem::copy_file(with_signals, world / name);
  const auto r = signal_check({root.string()});
  EXPECT_EQ(r.code, 0) << r.out;
  // The demo has 3 heads and the one accepted copy brings 3 more, giving 6. Each further name
  // accepted by mistake would add another 3.
  EXPECT_NE(r.out.find("total: 1 scripts, 0 with errors, 6 heads\n"), std::string::npos) << r.out;
}

// A compressed binary tile beside the text tiles loses its signals: the report names it, and the
// check fails however well the other tiles read.
TEST(SignalCheckProgram, AWorldTileThatCannotBeReadFailsTheCheck) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("binary-tile");
  test_support::write_file(root / "ROUTES/Demo/WORLD/w+000000+000001.w",
                           test_support::compressed_binary_world_tile());
  const auto r = signal_check({root.string(), "Demo"});
  EXPECT_EQ(r.code, 1) << r.out;
  // The unreadable tile takes nothing away from the others: their 3 signals are still counted, and
  // only the FAIL line and the exit code show the loss.
  EXPECT_NE(r.out.find("  world: 3 signals, 3 heads; "), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("\n  FAIL world tile w+000000+000001.w cannot be read: binary SIMIS file; only text files "
                 "can be read\n"),
      std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tarvelo::tools

// The DLL probe as a process on fresh demo roots: its command line and private folder, a car's
// DLL settings as the content gives them, and a native plug-in driving the demo engine.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dll_probe_session.h"
#include "probe_demo.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::built;
using tarvelo::test_support::quote;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::demo;
using tarvelo::tools::testing::DllProbe;
using tarvelo::tools::testing::kLoco;
using tarvelo::tools::testing::root_with_dll_cab;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The directory's order is unspecified, so callers should rely on the number of names, or sort
// them first.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Tells two failures apart by exit code: 2 with the usage line for a wrong command line, 1 with an
// "error" line for a root or route that does not load. Standard error is joined to the output so
// that one string holds either text, and the empty input keeps a probe that did start from
// waiting.
TEST(DllProbe, CommandLineAndLoadFailures) {
  ASSERT_TRUE(demo().ok());
  const std::string exe = quote(built(TARVELO_DLL_PROBE_EXE));
  const auto run = [&](const std::string& args) {
    return tarvelo::test_support::output(exe + " " + args + " </dev/null 2>&1");
  };
  // No arguments, one too few, --host without its value, --host with only one name after it, one
  // too many, and an unknown option.
  for (const char* args : {"", "onlyroot", "--host", "--host x onlyroot", "a b c", "-x root Demo"}) {
    const auto got = run(args);
    EXPECT_EQ(got.code, 2) << args;
    EXPECT_EQ(got.out, "usage: tarvelo-dll-probe [--host PATH] ROOT ROUTE\n") << args;
  }
  const auto missing = run(quote(demo().root()) + " NoSuchRoute");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out.rfind("error ", 0), 0u) << missing.out;
  EXPECT_EQ(run(quote(demo().folder() / "nothing") + " Demo").code, 1);
}

TEST(DllProbe, SettingsOfTheDemoEngineAsGenerated) {
  // With a TMPDIR of its own, this probe's private folder is the only thing expected in there, so
  // it can be counted.
  const fs::path tmp = demo().folder() / "tmp-plain";
  fs::create_directories(tmp);
  DllProbe probe({demo().root().string(), "Demo"}, {"TMPDIR=" + tmp.string()});
  // The demo engine's 3D cab has four switches.
  EXPECT_EQ(probe.ask("settings DemoLoco DemoLoco"),
            "settings kind 2 dll 0 aux 0/0 cab 1 switches 4 sets 0 path -");
  EXPECT_EQ(probe.ask("settings DemoFlat DemoFlat"),
            "settings kind 0 dll 0 aux 0/0 cab 0 switches 0 sets 0 path -");
  EXPECT_THAT(probe.ask("settings Nowhere Nothing"), HasSubstr("error car Nowhere/Nothing: "));
  EXPECT_EQ(probe.ask("settings DemoLoco"), "error usage: settings FOLDER FILE");
  EXPECT_EQ(probe.ask("frobnicate"), "error unknown request frobnicate");
  // The answers above prove that the probe is up, so its private folder must exist by now; listing
  // right after the launch could come too early.
  const std::vector<std::string> during = folder_entries(tmp);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind("tarvelo-dll-probe-", 0), 0u);
  EXPECT_EQ(probe.finish(), 0);
  EXPECT_TRUE(folder_entries(tmp).empty()) << "the private folder goes with the probe";
}

// The first probe has no drive.dll anywhere: the settings still come, with a note, "dll 0" and "-"
// for the path. The second root has one in GLOBAL/LIB and one beside the engine, and the one
// beside the engine must win.
TEST(DllProbe, SettingsNoteAMissingDllAndTakeTheOneBesideTheEngine) {
  {
    DllProbe probe({root_with_dll_cab("missing").string(), "Demo"});
    EXPECT_THAT(probe.lines("settings DemoLoco DemoLoco"),
                ElementsAre("note: DLL not found: drive.dll (demoloco)",
                            "settings kind 2 dll 0 aux 0/0 cab 1 switches 7 sets 0 path -"));
  }
  const fs::path root = root_with_dll_cab("both");
  fs::create_directories(root / "GLOBAL/LIB");
  fs::copy_file(built(TARVELO_KIT_DLL), root / "GLOBAL/LIB/drive.dll");
  // Here "dll 1" means found, not loadable: this stub is enough for the settings, while a consist
  // over the same bytes reports it as refused.
  write_file(root / kLoco / "drive.dll",
             std::string("MZ\x90\0\3\0\0\0", 8) + "This program cannot be run in DOS mode.");
  DllProbe probe({root.string(), "Demo"});
  const std::string beside = (root / kLoco / "drive.dll").string();
  EXPECT_THAT(probe.lines("settings DemoLoco DemoLoco"),
              ElementsAre("note: module: " + beside,
                          "settings kind 2 dll 1 aux 0/0 cab 1 switches 7 sets 0 path " + beside));
}

// One probe goes through the failures in a row and then loads a plug-in that works, so a failed
// load must leave nothing that blocks the next. Failures to load name the file's path; a failed
// create is reported under the plug-in's own name.
TEST(DllProbe, PluginsThatDoNotLoad) {
  DllProbe probe({demo().root().string(), "Demo"});
  const std::string size48 = built(TARVELO_PLUGIN_SIZE48), no_export = built(TARVELO_PLUGIN_NO_EXPORT);
  const std::string missing = (demo().folder() / "missing.so").string();
  EXPECT_EQ(probe.ask("plugin " + size48 + " DemoLoco DemoLoco"),
            "error " + size48 + ": the plugin table is incomplete or newer than this tarvelo");
  EXPECT_EQ(probe.ask("plugin " + no_export + " DemoLoco DemoLoco"),
            "error " + no_export + ": no tarv_train_plugin export");
  EXPECT_EQ(probe.ask("plugin " + built(TARVELO_PLUGIN_CREATE_FAILS) + " DemoLoco DemoLoco"),
            "error fake plugin: create failed");
  EXPECT_EQ(probe.ask("plugin " + missing + " DemoLoco DemoLoco"), "error cannot load " + missing);
  // None of the four failures above may leave a plug-in behind to step.
  EXPECT_EQ(probe.ask("pstep 1"), "error no plugin");
  // Values for the ids 0 to 4 of the demo cab's switches and 0 to 3 of its displays.
  EXPECT_EQ(probe.ask("plugin " + built(TARVELO_PLUGIN_SIZE64) + " DemoLoco DemoLoco"),
            "plugin fake plugin controls 5 displays 4");
}

TEST(DllProbe, APluginDrivesTheDemoEngineThroughItsCab) {
  const fs::path calls = demo().folder() / "plugin-calls";
  // The log must start out absent, since it is compared as a whole text below.
  fs::remove(calls);
  DllProbe probe({root_with_dll_cab("plugin").string(), "Demo"},
                 {"TARVELO_FAKE_PLUGIN_LOG=" + calls.string()});
  EXPECT_EQ(probe.ask("plugin " + built(TARVELO_PLUGIN) + " DemoLoco DemoLoco"),
            "plugin fake plugin controls 7 displays 0");
  // Taking empties what was gathered: the messages from the making come here once, and the ptake
  // after the next step shows only that step's message. A "-" stands where no switch has moved.
  EXPECT_THAT(probe.lines("ptake"), ElementsAre("pmsg: made for demoloco kind 2 throttle 0",
                                                "pmsg: error: a level-2 line", "ptake car - cab -"));
  EXPECT_EQ(probe.ask("pstep 1"), "pstep 1 force 0.000 emergency 0");
  EXPECT_THAT(probe.lines("ptake"),
              ElementsAre("pmsg: input time 0.050 volts 3000.000 hz 0.000 flags 5", "ptake car - cab -"));

  // The new throttle value reaches the plug-in only after the step that carries it, so the first
  // pstep still gives force 0 and the second 3000. The switch then shows as cab 0 and car 100;
  // control 6 below shows as cab 6 and car 106.
  EXPECT_EQ(probe.ask("pset 0 3"), "pset 1");
  EXPECT_EQ(probe.ask("pstep 1"), "pstep 1 force 0.000 emergency 0") << "the throttle moves after the step";
  EXPECT_EQ(probe.ask("pstep 1"), "pstep 1 force 3000.000 emergency 0");
  EXPECT_THAT(probe.lines("ptake"), ElementsAre("pmsg: switched 0 from 0.000", "ptake car 100 cab 0"));
  // A refused pset leaves the control's value, target and position at 0.
  EXPECT_EQ(probe.ask("pset 4 1"), "pset 0");
  EXPECT_EQ(probe.ask("pcontrol 4"), "pcontrol 4 value 0.000 target 0.000 position 0.000");
  // Seven controls have the ids 0 to 6, so 7 is the first one out of range.
  EXPECT_EQ(probe.ask("pset 7 1"), "pset 0");

  // Two seconds of animation at 0.05 s a step: the lever arrives on the 80th step, once.
  EXPECT_EQ(probe.ask("pset 6 2"), "pset 1");
  // The position moves 2 / 80 = 0.025 a step, while the value stays at 0 until the lever arrives.
  probe.ask("pstep 1");
  EXPECT_EQ(probe.ask("pcontrol 6"), "pcontrol 6 value 0.000 target 2.000 position 0.025");
  // With these, 79 steps are done and the position is one step short of 2, so there is no switch
  // to take yet; the single step that follows completes the 80.
  probe.ask("pstep 78");
  EXPECT_EQ(probe.ask("ptake"), "ptake car - cab -");
  probe.ask("pstep 1");
  EXPECT_THAT(probe.lines("ptake"), ElementsAre("pmsg: switched 6 from 0.000", "ptake car 106 cab 6"));
  EXPECT_EQ(probe.ask("pcontrol 6"), "pcontrol 6 value 2.000 target 2.000 position 2.000");
  // Further steps at rest must not report the same arrival a second time.
  probe.ask("pstep 5 25000");
  EXPECT_EQ(probe.ask("ptake"), "ptake car - cab -");
  EXPECT_EQ(probe.ask("pcontrol 9"), "pcontrol 9 none");

  // The plug-in writes "destroy" when it is let go. The log is empty while it is in use, has one
  // line after pdrop, and still has just one after the probe ends, so the exit does not destroy it
  // again.
  EXPECT_EQ(read_file(calls), "");
  EXPECT_EQ(probe.ask("pdrop"), "pdrop");
  EXPECT_EQ(read_file(calls), "destroy\n");
  EXPECT_EQ(probe.ask("ptake"), "error no plugin");
  EXPECT_EQ(probe.finish(), 0);
  EXPECT_EQ(read_file(calls), "destroy\n");
}

}  // namespace

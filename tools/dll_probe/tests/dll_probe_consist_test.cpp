// The DLL probe's consists on fresh demo roots: the goods train without a DLL, with one that is
// missing or refused, driven by the tests' own DLL through its cab, and regrouped into trains.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dll_probe_session.h"
#include "probe_demo.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::built;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::demo;
using tarvelo::tools::testing::DllProbe;
using tarvelo::tools::testing::host_names_left;
using tarvelo::tools::testing::kLoco;
using tarvelo::tools::testing::root_with_dll_cab;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Node 2, offset 300, direction 1, in the order that the usage answer gives.
const char* kPlace = "consist Demo_Goods 2 300 1";

// The speed in a "stepped N speed S" answer.
float speed_of(const std::string& answer) {
  // The last " speed " counts, and 7 is its length: "stepped 1 speed 0.312" gives 0.312. An answer
  // without it, such as an error, gives -1, which fails the lower bounds below.
  const std::size_t at = answer.rfind(" speed ");
  return at == std::string::npos ? -1.0f : std::stof(answer.substr(at + 7));
}

// Puts the given DLL beside the engine under the name that the engine's content asks for.
// copy_file throws if a drive.dll is there already, so the copied root must come without one.
fs::path root_driven_by(const std::string& name, const std::string& dll) {
  const fs::path root = root_with_dll_cab(name);
  fs::copy_file(dll, root / kLoco / "drive.dll");
  return root;
}

// Each row gets a probe of its own, so no consist carries over from one case to the next. A
// refused request must still let the probe end with code 0 and leave no shared names behind.
TEST(DllProbeConsist, ConsistsWhoseDllsDoNotRun) {
  ASSERT_TRUE(demo().ok());
  // This root has a real DLL in GLOBAL/LIB and a mere stub beside the engine. The expected "loaded
  // 0 refused 1" shows that the stub is the one tried, with no falling back to the other.
  const fs::path refused = root_with_dll_cab("refused");
  fs::create_directories(refused / "GLOBAL/LIB");
  fs::copy_file(built(TARVELO_KIT_DLL), refused / "GLOBAL/LIB/drive.dll");
  // The length 8 is needed because the literal holds zero bytes; without it the string would end
  // after three characters.
  write_file(refused / kLoco / "drive.dll",
             std::string("MZ\x90\0\3\0\0\0", 8) + "This program cannot be run in DOS mode.");
  const fs::path no_host = demo().folder() / "no-such-host";
  const std::string driven = root_driven_by("hostless", built(TARVELO_DRIVE_DLL)).string();
  struct Case {
    std::vector<std::string> args;
    std::string request, answer;
  } cases[] = {
      {{demo().root().string(), "Demo"}, kPlace, "error no DLL in the consist"},
      {{demo().root().string(), "Demo"}, "consist Nothing 2 300 1", "error consist Nothing: "},
      {{demo().root().string(), "Demo"},
       "consist Demo_Goods 2 300",
       "error usage: consist NAME NODE OFFSET DIR"},
      {{demo().root().string(), "Demo"}, "step 1", "error no consist"},
      {{root_with_dll_cab("missing").string(), "Demo"}, kPlace, "error DLL not found: drive.dll (demoloco)"},
      {{refused.string(), "Demo"}, kPlace, "consist units 5 dll 1 loaded 0 refused 1"},
      // The client's own reason, as it gives it.
      {{"--host", no_host.string(), driven, "Demo"},
       kPlace,
       "error tarvelo-dllhost32.exe not found: " + no_host.string()},
  };
  for (const Case& c : cases) {
    DllProbe probe(c.args);
    EXPECT_THAT(probe.ask(c.request), StartsWith(c.answer)) << c.request;
    EXPECT_EQ(probe.finish(), 0);
    EXPECT_THAT(host_names_left(probe.pid()), IsEmpty()) << c.request;
  }
}

TEST(DllProbeConsist, TheTestDllDrivesTheGoodsTrainThroughItsCab) {
  const fs::path runs = demo().folder() / "drive-runs";
  // A log left by an earlier run would upset the count of lines at the end; removing a file that
  // is not there is no error.
  fs::remove(runs);
  DllProbe probe({root_driven_by("drive", built(TARVELO_DRIVE_DLL)).string(), "Demo"},
                 {"TARVELO_DRIVE_DLL_LOG=" + runs.string()});
  EXPECT_EQ(probe.ask(kPlace), "consist units 5 dll 1 loaded 1 refused 0");
  EXPECT_EQ(probe.ask("enter 0"), "entered 0");
  EXPECT_THAT(probe.ask("output 0"), StartsWith("output 0 valid 1 "));

  std::vector<float> speeds{0};  // before each exchange
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) speeds.push_back(speed_of(probe.ask("step 1")));
  };
  // Forty exchanges cover the 2 s reckoned below, 0.05 s each. The ideal speed is 40000 / 128000 =
  // 0.3125, so the bounds are about 0.094 and 0.319.
  steps(40);
  // 20 kN for 2 s on 60 + 2 x 20 + 2 x 14 t, standing level; the force may start within the
  // first exchange's step, a little early.
  const double ideal = 20000.0 * 2.0 / 128000.0;
  const float first = speeds.back();
  EXPECT_GT(first, 0.3 * ideal);
  EXPECT_LE(first, 1.02 * ideal);

  // Moving the control to 2 triples the force from 20 to 60 kN. The next 40 exchanges, 2 and then
  // 38, should therefore add about three times the first speed; 2.5 leaves room for the delay.
  EXPECT_EQ(probe.ask("can 0 0 2"), "can 1");
  steps(2);
  EXPECT_EQ(probe.ask("control 0 0"), "control 0 0 state 2 set 2");
  EXPECT_THAT(probe.ask("car 0"), StartsWith("car 0 force 60000.000 "));
  steps(38);
  EXPECT_GE(speeds.back() - first, 2.5 * first);

  // A refused change answers "can 0", and two exchanges later both the state and the set value are
  // still 0.
  EXPECT_EQ(probe.ask("can 0 6 1"), "can 0");
  steps(2);
  EXPECT_EQ(probe.ask("control 0 6"), "control 0 6 state 0 set 0");
  EXPECT_EQ(probe.finish(), 0);
  EXPECT_THAT(host_names_left(probe.pid()), IsEmpty());

  // One run per exchange, each seeing the speed that the step before left.
  std::vector<std::string> lines;
  std::istringstream text(read_file(runs));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The exchanges number 40 + 2 + 38 + 2 = 82, and speeds has one entry more, its starting 0. This
  // has to be an ASSERT, since the loop uses the line number as an index into speeds.
  ASSERT_EQ(lines.size() + 1, speeds.size());
  for (std::size_t n = 0; n < lines.size(); ++n)
    EXPECT_NEAR(speed_of(lines[n]), speeds[n], 0.01) << lines[n] << " at " << n;
}

// Unit 0 carries the DLL. Kept in the first group it stays entered; moved to the second group,
// entered turns to -1. Left out and then brought back it counts as resumed, but nobody is put back
// into its cab.
TEST(DllProbeConsist, LayoutsKeepLoseAndBringBackTheDllUnit) {
  DllProbe probe({root_driven_by("layout", built(TARVELO_DRIVE_DLL)).string(), "Demo"});
  ASSERT_EQ(probe.ask(kPlace), "consist units 5 dll 1 loaded 1 refused 0");
  ASSERT_EQ(probe.ask("enter 0 brakes"), "entered 0");
  EXPECT_EQ(probe.ask("layout 0,1,2 3,4"), "layout groups 2 units 5 entered 0 resumed 0");
  EXPECT_EQ(probe.ask("layout 1,2 0,3,4"), "layout groups 2 units 5 entered -1 resumed 0");
  EXPECT_EQ(probe.ask("layout 1,2"), "layout groups 1 units 2 entered -1 resumed 0");
  EXPECT_EQ(probe.ask("layout 0,1,2,3,4"), "layout groups 1 units 5 entered -1 resumed 1");
  // In turn: a unit twice in one group, a unit in two groups, a number past the last unit 4, a
  // word that is no number, and no groups. The step afterwards shows that the refusals leave the
  // consist running.
  for (const char* bad : {"layout 0,0", "layout 1 1", "layout 5", "layout 0,x", "layout"})
    EXPECT_THAT(probe.ask(bad), StartsWith("error ")) << bad;
  EXPECT_THAT(probe.ask("step 1"), StartsWith("stepped 1 speed "));
  EXPECT_EQ(probe.ask("status"), "status 1");
  EXPECT_EQ(probe.finish(), 0);
}

}  // namespace

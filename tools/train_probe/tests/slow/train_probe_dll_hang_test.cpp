// A set whose DLL hangs in its run: the step waits out the host client's time-out, so this runs
// apart with the slow tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../probe_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/demo/dll_cab_content.h"
#include "tarvelo/test_support/paths.h"

namespace {

using tarvelo::tools::testing::Session;
using ::testing::StartsWith;

// Checks that a hanging run is reported in the step's answer, the cab window and the message list,
// and that the probe itself lives on to exit normally.
TEST(ProbeDllHang, AHungRunStopsTheHostAndTheWindowSaysSo) {
  const tarvelo::demo::ScratchDemoRoot demo("train-probe-dll-hang-tests");
  ASSERT_TRUE(demo.ok());
  const std::filesystem::path root = demo.copy("hang");
  tarvelo::demo::write_dll_cab(root);
  // Without options copy_file throws if the target exists, so the cab content must not already
  // contain a drive.dll.
  std::filesystem::copy_file(tarvelo::test_support::built(TARVELO_HANG_DLL),
                             root / tarvelo::demo::kDllLoco / "drive.dll");
  Session s(root, demo.folder() / "home");
  ASSERT_EQ(s.lines("place Demo_Goods 2 300 1 0").size(), 1u);
  // Starting succeeds because the DLL hangs only in its run, so the first step is where the
  // failure shows.
  ASSERT_EQ(s.ask("dll start 0"), "dll started 0");
  EXPECT_THAT(s.ask("dll step 1"), StartsWith("error the DLL host stopped: "));

  const std::vector<std::string> window = s.lines("dll window");
  ASSERT_GE(window.size(), 2u);
  EXPECT_EQ(window[0], "window: Cab (locomotive DLL)");
  EXPECT_THAT(window[1], StartsWith("window: The DLL host stopped: "));
  const std::vector<std::string> messages = s.lines("dll messages");
  ASSERT_GE(messages.size(), 2u);
  // The last line is the answer itself, so the newest message is the one before it.
  EXPECT_THAT(messages[messages.size() - 2], StartsWith("message: the DLL host stopped: "));
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace

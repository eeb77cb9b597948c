// The simulator with a start train, as a real process under Xvfb on lavapipe: the train stands on
// its path and reports its status with the statistics; a consist or path that is not there is
// said once and the route still runs.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_train_display_tests");
  return root;
}

ChildResult run_with_train(const std::vector<std::string>& train) {
  static const tarvelo::test_support::TempDir dir("tarvelo-train-program");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir.path();
  std::vector<std::string> args{"--window", "--route", (demo().root() / "ROUTES/Demo").string()};
  args.insert(args.end(), train.begin(), train.end());
  for (const char* a : {"--no-sound", "--capture", "c.ppm", "--capture-at", "2"}) args.emplace_back(a);
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), args, setup);
}

std::size_t count(const std::string& out, const std::string& pattern) {
  const std::regex re("(^|\n)" + pattern + "\n");
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(out.begin(), out.end(), re), {}));
}

TEST(TrainProgram, TheStartTrainStandsOnItsPathAndEndsTheStatistics) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = run_with_train({"--consist", "Demo_Goods", "--path", "Demo_Main"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::regex order(
      "loading: done in [0-9.e+-]+ s\n(.*\n)*captured: c\\.ppm\n(.*\n)*world: .*\ntrains: 0 light glows, 0 "
      "beams, "
      "0 cab lamps; demo goods \\(driven, 5 cars\\): lights 0, car 1 panto 0x0 line 0 V 0 A heat 0 cables "
      "0x0\n");
  EXPECT_TRUE(std::regex_search(r.out, order)) << r.out;
  EXPECT_EQ(count(r.out, "train: .*"), 0u) << r.out;
}

TEST(TrainProgram, AConsistOrPathThatIsNotThereIsSaidOnce) {
  ASSERT_TRUE(demo().ok());
  const struct {
    std::vector<std::string> train;
    std::string line;
    bool placed;  // the consist stays loaded when only its path is missing
  } cases[] = {
      {{"--consist", "Nope", "--path", "Demo_Main"}, "train: consist 'Nope': consist not found", false},
      {{"--consist", "Demo_Goods", "--path", "Nope"}, "train: no path 'Nope' on the route", true},
  };
  for (const auto& c : cases) {
    const ChildResult r = run_with_train(c.train);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, std::regex_replace(c.line, std::regex("[()'.]"), "\\$&")), 1u) << r.out;
    EXPECT_EQ(count(r.out, "captured: c\\.ppm"), 1u);
    EXPECT_EQ(count(r.out, "trains: .*demo goods \\(driven, 5 cars\\).*"), c.placed ? 1u : 0u) << r.out;
  }
}

}  // namespace

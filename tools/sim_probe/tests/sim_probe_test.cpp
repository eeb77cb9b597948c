// The probe program on the demo route: one answer a request line, in the protocol's formats,
// with the junction states kept from line to line; its exit codes.
#include "tarvelo/demo/demo_root.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/shell.h>
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using tarvelo::test_support::quote;
using tarvelo::test_support::read_file;
using tarvelo::test_support::run;
using tarvelo::test_support::write_file;

// Runs the built program as a separate process, through the shell, against one demo installation
// that the whole suite shares.
class SimProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once for the suite and freed in TearDownTestSuite; the tests only read the installation
    // and put their own files in the scratch folder beside it.
    root_ = new tarvelo::demo::ScratchDemoRoot("sim-probe-tests");
    ASSERT_TRUE(root_->ok());
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // The program's exit code; its standard output and error land in out_ and err_.
  int probe(const std::string& arguments, const std::string& input) {
    const auto folder = root_->folder();
    write_file(folder / "requests", input);
    // Input, output and errors go through three files that each call overwrites, so out_ and err_
    // hold the latest run only.
    const int code = run(quote(tarvelo::test_support::built(TARVELO_SIM_PROBE_EXE)) + " " + arguments +
                         " < " + quote(folder / "requests") + " > " + quote(folder / "answers") + " 2> " +
                         quote(folder / "errors"));
    out_ = read_file(folder / "answers");
    err_ = read_file(folder / "errors");
    return code;
  }

  static tarvelo::demo::ScratchDemoRoot* root_;
  std::string out_, err_;
};

tarvelo::demo::ScratchDemoRoot* SimProbe::root_ = nullptr;

TEST_F(SimProbe, AnswersEveryRequestLineWithOneLine) {
  // The order of the rows matters, as they share one process. Junction 3 is requested, set,
  // occupied and released step by step, and each junction 3 row expects what the rows before it
  // left behind.
  struct Exchange {
    const char* request;
    const char* answer;
  } exchanges[] = {
      {"pose 2 450", "0 0 0.000000 0.749999 -450.000000 0.000000 -0.005000 0"},
      {"pose 5 10", "0 0 0.166651 1.500000 -290.001852 0.033333 0.000000 1"},
      {"pose 12 0", "none"},
      {"tpose 2 450 0", "0 0 0.000000 0.749999 -450.000000 3.141593 0.005000 0"},
      {"near 0 0 0 0.75 -450 20 2", "2 450.000000 0.000001"},
      {"near 0 0 500 0 0 20 2", "none"},
      {"near 0 0 0 0 -450 20 0", "none"},
      {"move 2 0 1 5000 0 0", "9 400.000000 1 1 1799.999998 3:1:0:0 6:0:0:0 8:1:0:0"},
      {"move 2 0 1 nan 0 0", "2 0.000000 1 1 0.000000"},
      {"move 4 10 0 -20 0 0", "4 30.000000 0 0 20.000000"},
      {"move 2 590 1 20 2 5", "4 10.000000 1 0 20.000000 3:1:0:0"},
      {"junction 3", "0 0 0 0 5:50.000000"},
      {"request 3 9 1", "ok"},
      {"set 3 1 0", "0"},
      {"set 3 1 9", "1"},
      {"move 2 590 1 20 1 7", "5 10.000000 1 0 20.000000 3:1:1:1"},
      {"junction 3", "1 0 1 1 5:50.000000"},
      {"set 3 0 9", "0"},
      {"release 3 7", "ok"},
      {"junction 3", "1 0 0 1 5:50.000000"},
      {"cancel 3 9", "ok"},
      {"junction 3", "0 0 0 0 5:50.000000"},
      {"release 3 5", "ok"},
      {"junction 3", "0 0 0 0"},
      {"junction 2", "none"},
      {"ahead 2 20 1 3000 64",
       "1 1779.999998 0:2:540.000000:1 1:4:636.560802:1 2:4:766.560806:1 3:4:966.560791:1 4:4:1121.560791:1 "
       "6:9:1436.560801:1 7:9:1579.999998:1"},
      {"ahead 2 20 1 3000 1", "0 0.000000 0:2:540.000000:1"},
      {"ahead 4 100 0 3000 64", "1 700.000000 1:4:43.439198:0 0:2:140.000000:0"},
      {"limit 2 100 1 0", "27.777800"},
      {"limit 4 100 1 1", "16.666668"},
      {"limit 9 100 1 2", "11.111112"},
      {"post 1", "4 56.560802 1 1"},
      {"post 0", "none"},
      {"bogus 1", "error unknown command bogus"},
      {"", "error empty request"},
      {"pose 2", "error pose takes 2 fields"},
      {"pose x 1", "error bad field in pose"},
      {"locate 2 2500 620 0 0", "5 7.500000"},
      {"move 2 0 1 5 3 0", "error bad field in move"},
      {"limit 2 0 1 3", "error bad field in limit"},
  };
  std::string input, expected;
  for (const Exchange& e : exchanges) {
    input += std::string(e.request) + "\n";
    expected += std::string(e.answer) + "\n";
  }
  // All requests go in as one input, which is what lets the junction state carry over.
  ASSERT_EQ(probe(quote(root_->root()) + " Demo", input), 0) << err_;
  std::istringstream got(out_), want(expected);
  std::string got_line, want_line;
  // Comparing line by line names the request whose answer is wrong.
  for (const Exchange& e : exchanges) {
    std::getline(got, got_line);
    EXPECT_EQ(got_line, e.answer) << e.request;
  }
  // The loop stops at the last request, so the total size is what shows up surplus output.
  EXPECT_EQ(out_.size(), expected.size());
}

// Commands that work from numbers alone are answered without a route, while pose, which needs the
// network, gets an error line. The exit code is 0 all the same, because a refused request does not
// end the loop.
TEST_F(SimProbe, WithoutARouteAnswersTheTrackModelsOnly) {
  ASSERT_EQ(
      probe("",
            "joints 2 120\njoints 2 0\nlocate 2 2500 620 0 0\nlocate 2 120 110 0 1\nlocate 2 120 110 1 1\n"
            "dip 3 4\nirregularity 2 500 0 2.4\nirregularity 2 500 100 2.4\npose 2 0\njoints 2\n"),
      0);
  EXPECT_EQ(out_,
            "4 25.000000 50.000000 75.000000 100.000000\n0\n5 7.500000\n4 inf\n4 10.000000\n0.001290347\n"
            "0.000000000 0.000000000 0.000000000\n-0.004013978 0.001450950 0.000172744\n"
            "error pose needs a route\nerror joints takes 2 fields\n");
  EXPECT_EQ(err_, "");
}

// 2 stands for arguments that fit no mode, 1 for a well-formed call whose route or section data
// cannot be loaded.
TEST_F(SimProbe, ExitCodesTellAWrongCommandLineFromARouteThatWillNotLoad) {
  EXPECT_EQ(probe("Demo", ""), 2);
  EXPECT_EQ(err_, "usage: tarvelo-sim-probe [ROOT ROUTE | --air FILE | --train FILE]\n");
  EXPECT_EQ(probe(quote(root_->root()) + " Demo extra", ""), 2);
  EXPECT_EQ(probe(quote(root_->root()) + " Nowhere", "pose 2 0\n"), 1);
  EXPECT_EQ(err_, "track database: No .tdb in ROUTES/Nowhere\n");
  EXPECT_EQ(out_, "");
  EXPECT_EQ(probe(quote(root_->folder() / "empty") + " Demo", ""), 1);
  // Takes the last line of err_: the search starts before the closing newline, finds the newline
  // ahead of that line and steps past it. With a single line rfind gives npos, and npos + 1 wraps
  // to 0, the start of the text.
  EXPECT_EQ(err_.substr(err_.rfind('\n', err_.size() - 2) + 1),
            "tsection.dat: Not found: GLOBAL/tsection.dat\n");
}

TEST_F(SimProbe, AirRunsATrainFromAFile) {
  const auto file = root_->folder() / "train.air";
  write_file(file, "car 14 50000 292 2.5 0\ncar 14 50000 292 2.5 0\ninit 5 5 0\nhose 1 rear\nsteps 2 -1 0\n");
  ASSERT_EQ(probe("--air " + quote(file), ""), 0) << err_;
  std::istringstream lines(out_);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int step = 0;
    fields >> step;
    EXPECT_EQ(step, ++count);
    float pipe = 0, zr = 0, tc = 0;
    // flag starts at -1, a value the check below cannot take for a real answer if no car was read.
    int flag = -1, cars = 0;
    while (fields >> pipe >> zr >> tc >> flag) ++cars;
    EXPECT_EQ(cars, 2) << line;
    EXPECT_EQ(flag, 3) << line;  // the open hose's car brakes in emergency
  }
  EXPECT_EQ(count, 2);

  // The same car line as above but for 291 in place of 292, which is enough for it to be refused.
  write_file(file, "car 14 50000 291 2.5 0\n");
  EXPECT_EQ(probe("--air " + quote(file), ""), 1);
  EXPECT_NE(err_.find("train.air:1: not understood: car 14 50000 291 2.5 0\n"), std::string::npos) << err_;
  EXPECT_EQ(probe("--air " + quote(root_->folder() / "missing.air"), ""), 1);
}

// Each output line of --train: the step, then six values per car.
struct TrainCarLine {
  double speed, brake_force, main_reservoir, cylinder, skid;
  int sliding;
};

// Turns the output back into one vector per step. The step number is checked on the way, so a
// skipped or repeated step fails here and not in the caller.
std::vector<std::vector<TrainCarLine>> train_lines(const std::string& out) {
  std::vector<std::vector<TrainCarLine>> steps;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    size_t step = 0;
    fields >> step;
    EXPECT_EQ(step, steps.size() + 1) << line;
    // Added before any car is read, so a line with no cars still counts as a step.
    auto& cars = steps.emplace_back();
    // A car is kept only when all six of its values were read; the first failed read ends the
    // line.
    for (TrainCarLine c{};
         fields >> c.speed >> c.brake_force >> c.main_reservoir >> c.cylinder >> c.skid >> c.sliding;)
      cars.push_back(c);
  }
  return steps;
}

// Covers three things: the charging pipe evening out the engines' main reservoirs, sliding with
// and without the brake force limit, and the refusal of lines that come in the wrong order.
TEST_F(SimProbe, TrainRunsTheRealisticAirStepFromAFile) {
  const auto file = root_->folder() / "train.run";
  // Two engines on the charging pipe, a car between them.
  const std::string engines =
      "engine 80000 18 100000 800\ncar 40000 14 60000\nengine 80000 18 100000 800\n"
      "pressures 0 5 0 8\npressures 2 5 0 6\n";
  // Joined, the reservoirs at 8 and 6 meet at 7, the plain mean, as both engines have the same
  // volume of 800. With the middle car's rear end disconnected the path between them is cut and
  // each keeps its own pressure.
  for (const bool disconnected : {false, true}) {
    write_file(file, engines + (disconnected ? "charging 1 rear\n" : "") + "steps 1\n");
    ASSERT_EQ(probe("--train " + quote(file), ""), 0) << err_;
    const auto steps = train_lines(out_);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0].size(), 3u);
    EXPECT_NEAR(steps[0][0].main_reservoir, disconnected ? 8 : 7, 1e-4) << out_;
    EXPECT_NEAR(steps[0][2].main_reservoir, disconnected ? 6 : 7, 1e-4) << out_;
  }

  // A car braking with five times its weight's worth slides until it stands; held to what real
  // shoes give it does not slide at all.
  for (const bool limit : {false, true}) {
    // The limit line has to precede the train's placing, so it goes first. The car weighs about
    // 40000 * 9.81 = 392400 N, and a cylinder at 3.8 gives the full 2000000 N, some five times
    // that.
    write_file(file, std::string(limit ? "limit\n" : "") +
                         "car 40000 14 2000000\npressures 0 3.5 3.8 0\nspeed 15\nsteps 900\n");
    ASSERT_EQ(probe("--train " + quote(file), ""), 0) << err_;
    const auto steps = train_lines(out_);
    ASSERT_EQ(steps.size(), 900u);
    // The starting value matches the file's speed line, as no output line shows the speed before
    // step 1.
    double speed = 15, skid = 0;
    int sliding = 0;
    for (const auto& cars : steps) {
      ASSERT_EQ(cars.size(), 1u);
      if (cars[0].sliding) {
        // A step lasts 0.05 s and the slide is reckoned with the speed at its start, which is why
        // speed is updated only after this. The first sliding step at 15 m/s adds 0.75 m.
        skid += speed * 0.05;
        ++sliding;
      }
      speed = cars[0].speed;
    }
    EXPECT_EQ(speed, 0);
    // The allowance grows by 1 mm for each sliding step; with none, the skid must be practically
    // 0.
    EXPECT_NEAR(steps.back()[0].skid, skid, 1e-3 * sliding + 1e-9);
    if (limit) {
      EXPECT_EQ(sliding, 0);
    } else {
      EXPECT_GT(sliding, 100);
      EXPECT_GT(skid, 20);
    }
  }

  // No car has been given, so place() has nothing to build and the first line is refused.
  write_file(file, "pressures 0 5 0 8\n");
  EXPECT_EQ(probe("--train " + quote(file), ""), 1);
  EXPECT_NE(err_.find("train.run:1: not understood: pressures 0 5 0 8\n"), std::string::npos) << err_;
  write_file(file, "car 40000 14 60000\nsteps 1\nrails 2\n");
  EXPECT_EQ(probe("--train " + quote(file), ""), 1);
  EXPECT_NE(err_.find("train.run:3: not understood: rails 2\n"), std::string::npos) << err_;
}

}  // namespace

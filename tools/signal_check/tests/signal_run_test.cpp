// The live run: the mismatch count between the two evaluations, aspect names, the test train's
// stop before a danger signal, and the run through the program on the demo route.
#include "tarvelo/tools/signal_run.h"
#include "signal_check_program.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <cmath>
#include <deque>
#include <limits>

namespace tarvelo::tools {
namespace {

using testing::demo_root;
using testing::edit_file;
using testing::signal_check;

// The fraction is cut off, so 1.9 is named like 1, and negative values count as 0. Values past the
// named aspects, NaN and infinity give FAILED. Converting 1e30 or NaN to an integer is undefined
// in C++, so the range has to be decided on the float, before any conversion.
TEST(SignalRun, AspectNames) {
  const std::vector<std::pair<float, const char*>> cases = {
      {0.0f, "STOP"},
      {-3.0f, "STOP"},
      {1.9f, "STOP_AND_PROCEED"},
      {7.0f, "CLEAR_2"},
      {9.0f, "FAILED"},
      {12.7f, "FAILED"},
      {1e30f, "FAILED"},
      {-1e30f, "STOP"},
      {std::nanf(""), "FAILED"},
      {std::numeric_limits<float>::infinity(), "FAILED"}};
  for (const auto& [value, name] : cases) EXPECT_EQ(aspect_name_of(value), name) << value;
}

// The demo route's network, configuration and signal objects, with scripts of the test's own.
class DemoSignals : public ::testing::Test {
 protected:
  // Each step needs the one before: the mounted files give the network and the configuration, and
  // then the world tiles are read. When a fatal assertion fails here, GoogleTest skips the test
  // body, so the tests may use network_ and config_ without checking them.
  void SetUp() override {
    ASSERT_TRUE(demo_root().ok());
    core::mount_installation(vfs_, demo_root().root(), core::read_vfs_config(demo_root().root()));
    folder_ = *core::VirtualPath::parse("ROUTES/Demo");
    std::string error;
    network_ = simulation::load_track_network(vfs_, folder_, &error);
    ASSERT_TRUE(network_) << error;
    config_ = std::make_shared<formats::SignalConfig>(formats::load_signal_config(vfs_, folder_));
    ASSERT_TRUE(config_->error.empty()) << config_->error;
    // Tiles are read in the order in which the file system lists them, and that order decides the
    // order of placements_. All systems of one test get the same list, so head i means the same
    // signal in each of them.
    for (const auto& entry : vfs_.list(*folder_.join("WORLD")))
      for (const auto& object : formats::load_world_tile(vfs_, entry.path).objects)
        if (object.kind == formats::kWorldSignal) placements_.push_back(object);
    // The tests below address heads 0 to 2 directly and rely on this number.
    ASSERT_EQ(placements_.size(), 3u);
  }

  // Compiles the body as the script of the one signal type and builds a fresh system from it. Two
  // calls with the same body give independent systems that start out equal, which is what the
  // mismatch tests compare.
  std::unique_ptr<simulation::SignalSystem> system(const std::string& body) {
    auto scripts = std::make_shared<formats::SignalScriptFile>(formats::compile_signal_script_file(
        "SIMISA@@@@@@@@@@JINX0s1t______\r\n\r\nSCRIPT DemoHome\r\n" + body, config_.get()));
    // These checks are non-fatal because GoogleTest's fatal ones need a function returning void.
    // The test goes on after a failure, hence the guard before the first script is read.
    EXPECT_EQ(scripts->scripts.size(), 1u);
    if (!scripts->scripts.empty()) {
      EXPECT_EQ(scripts->scripts[0].error, "");
    }
    return std::make_unique<simulation::SignalSystem>(*network_, config_, scripts, placements_);
  }

  core::Vfs vfs_;
  core::VirtualPath folder_;
  std::unique_ptr<simulation::TrackNetwork> network_;
  // Shared with every system made by system(), and also used to compile their scripts.
  std::shared_ptr<formats::SignalConfig> config_;
  std::vector<formats::WorldObjectPlacement> placements_;
};

// The result depends on nothing outside the script, so after a step no head needs to run every
// time: every_step_heads stays 0.
const char* kAlwaysStop =
    "extern float state;\r\nextern float draw_state;\r\nextern float def_draw_state ();\r\n"
    "state = SIGASP_STOP;\r\ndraw_state = def_draw_state (state);\r\n";
// The script reads the aspect of its own signal, so its result can depend on its previous one.
// Such heads are marked to run in every step.
const char* kOwnSignal =
    "extern float state;\r\nextern float draw_state;\r\nextern float def_draw_state ();\r\n"
    "extern float this_sig_lr ();\r\n"
    "state = this_sig_lr (SIGFN_NORMAL);\r\ndraw_state = def_draw_state (state);\r\n";

TEST_F(DemoSignals, MarkedHeadsAreLeftOutOnlyWhileHeadsRunEveryStep) {
  auto first = system(kOwnSignal);
  auto second = system(kOwnSignal);
  ASSERT_EQ(first->heads.size(), 3u);
  // The mark is already there after construction, while the counter every_step_heads is filled by
  // the first step. The two states are tested separately below.
  ASSERT_TRUE(first->runs_every_step(0));
  uint64_t count = 0;
  count_head_mismatches(*first, *second, count);
  EXPECT_EQ(count, 0u);
  // Before the first step the system counts no always-run heads, so its marks are not read.
  ASSERT_EQ(first->every_step_heads, 0u);
  // One changed head gives a count of exactly 1, although that head carries the mark.
  first->heads[0].state = 5;
  count_head_mismatches(*first, *second, count);
  EXPECT_EQ(count, 1u);

  first->step({}, 0.05);
  second->step({}, 0.05);
  ASSERT_EQ(first->every_step_heads, 3u);
  // Setting the value relative to the other system guarantees a difference whatever the scripts
  // have produced. It must not be counted now, since all 3 heads are marked and counted as
  // always-run.
  first->heads[1].state = second->heads[1].state + 1;
  // Clears the 1 from the first half, so the zero below belongs to this call alone.
  count = 0;
  count_head_mismatches(*first, *second, count);
  EXPECT_EQ(count, 0u);
}

TEST_F(DemoSignals, NanAndDrawStatesDiffer) {
  auto first = system(kAlwaysStop);
  auto second = system(kAlwaysStop);
  first->step({}, 0.05);
  second->step({}, 0.05);
  // With no always-run heads nothing is left out of the comparison that follows.
  ASSERT_EQ(first->every_step_heads, 0u);
  uint64_t count = 0;
  count_head_mismatches(*first, *second, count);
  EXPECT_EQ(count, 0u);
  // NaN is unequal even to itself, so head 1 counts as a mismatch although both systems hold the
  // same value. Head 2 differs by 1, which makes 2. The state fields still agree, so a difference
  // in draw_state alone is enough.
  first->heads[1].draw_state = second->heads[1].draw_state = std::nanf("");
  first->heads[2].draw_state += 1;
  count_head_mismatches(*first, *second, count);
  EXPECT_EQ(count, 2u);
}

// Drives a real train towards a signal that always shows stop, with two systems side by side: one
// evaluates heads when something changed, the other evaluates all of them in every step. Both must
// agree to the end.
TEST_F(DemoSignals, TrainBeforeAStopSignalStandsAfterTheLeastSteps) {
  auto changed = system(kAlwaysStop);
  auto every = system(kAlwaysStop);
  every->run_all = true;
  const simulation::SignalHead& head = changed->heads[0];
  // Node, offset and direction of the head are used below to place the train, so the head must
  // have been found on the track.
  ASSERT_TRUE(head.located);

  const formats::ConsistDefinition consist = formats::load_consist(vfs_, "Demo_Goods");
  ASSERT_TRUE(consist.error.empty()) << consist.error;
  // The car list keeps pointers to these definitions. A deque leaves existing elements in place
  // when it grows at the end, whereas a vector could move them and leave the pointers dangling.
  // The deque must also stay alive while cars is in use.
  std::deque<formats::WagonDefinition> stock;
  std::vector<simulation::Train::CarSpec> cars;
  for (const auto& entry : consist.entries) {
    stock.push_back(formats::load_rolling_stock_file(vfs_, entry.folder, entry.file, entry.engine));
    cars.push_back({&stock.back(), 0, 0, {}});
  }
  simulation::Train train(cars, simulation::TrainSettings{});
  simulation::TrackTraveller front(*network_, head.node, head.offset, head.forward);
  // The traveller starts at the signal, facing the way the head does, and backs up 350, so the
  // train stands before the signal and drives towards it. That is why the distance checked below
  // begins with 3.
  front.move(-350.0, simulation::JunctionMode::plain, simulation::kNoHolder);
  std::string error;
  ASSERT_TRUE(train.put_on_track(network_.get(), front.node, front.offset, front.forward, &error)) << error;
  const auto handles = simulation::make_keyboard_controller(train, std::numeric_limits<uint64_t>::max());
  ASSERT_TRUE(handles);
  handles->reverser = 1;
  // This is an integer division: a third of the notches, rounded down.
  handles->notch = handles->notch_count / 3;

  uint64_t mismatches = 0;
  const TestTrainRun run = drive_test_train(train, *handles, *changed, every.get(), mismatches);
  EXPECT_EQ(run.first_signal.rfind("STOP at 3", 0), 0u) << run.first_signal;
  // The exact count pins the whole drive, so a change in the motion of the train or in the rule
  // that ends the run shows up here.
  EXPECT_EQ(run.steps, 202u);
  // The speed must be exactly zero, not just small: the run may end only when the train really
  // stands.
  EXPECT_EQ(train.cars().front().speed, 0.0f);
  EXPECT_EQ(handles->valve_position, 6);
  EXPECT_EQ(handles->notch, 0u);
  EXPECT_EQ(run.passed, 0u);
  EXPECT_EQ(mismatches, 0u);
}

// The expected pieces are searched one by one. Those that break off before a value leave it open,
// while the zero mismatches at the end are checked in full.
TEST(SignalRunProgram, DemoRunAgreesAndReportsHeads) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = signal_check({demo_root().root().string(), "Demo", "--head", "0", "--run", "Demo_Goods"});
  EXPECT_EQ(r.code, 0) << r.out;
  for (const char* line :
       {"  head 0: type DemoHome, item 0, node ", "    link: junction 3 branch 0 (selected ",
        "    route_set ", "    TrSignalDir: junction 3 values 0 0 0\n",
        "  run: 3 heads, 0 always-run, 0 without script, 0 unplaced; first evaluation ",
        "  aspects with no train:", "  second step: ", "  path Demo_Main: first signal ",
        "  changed-only vs every-step evaluation: 0 head-step mismatches\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Asking for a head also starts the live run, even without --run, and it then uses the default
// consist. Heads are numbered from 0, so with 3 heads number 3 does not exist: it is passed over
// without a report and without failing the check.
TEST(SignalRunProgram, HeadAloneRunsTheDefaultConsist) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = signal_check({demo_root().root().string(), "Demo", "--head", "3"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("  head 3:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  run: consist 1,5VL10k-1654+943b: "), std::string::npos) << r.out;
  // The settling steps were compared, so their count is printed all the same.
  EXPECT_NE(r.out.find("  changed-only vs every-step evaluation: 0 head-step mismatches\n"),
            std::string::npos)
      << r.out;
}

TEST(SignalRunProgram, JunctionLinkToANodeWithoutAJunction) {
  ASSERT_TRUE(demo_root().ok());
  const auto root = demo_root().copy("no-junction");
  // The link of head 0 now leads to node 2, which is not a junction. The report must cope with
  // that and prints 99 for both the selected and the main branch.
  edit_file(root / "ROUTES" / "Demo" / "Demo.tdb", "TrSignalDir ( 3 0 0 0 )", "TrSignalDir ( 2 0 0 0 )");
  // A consist without a locomotive ends the run before any path, with the count printed.
  const auto consist = root / "TRAINS" / "CONSISTS" / "Demo_Light.con";
  // Both edits are needed to turn the locomotive into a wagon: the block name and the line naming
  // the vehicle. The search text with its space and bracket cannot match "EngineData (", so the
  // order of the two edits does not matter.
  edit_file(consist, "Engine (", "Wagon (");
  edit_file(consist, "EngineData ( DemoLoco DemoLoco )", "WagonData ( DemoFlat DemoFlat )");
  const auto r = signal_check({root.string(), "Demo", "--run", "Demo_Light", "--head", "0"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("    link: junction 2 branch 0 (selected 99, main 99)\n"), std::string::npos) << r.out;
  // No path line may appear, as the run ends before the first path; the exit code stays 0 all the
  // same.
  EXPECT_EQ(r.out.find("  path "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  changed-only vs every-step evaluation: 0 head-step mismatches\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tarvelo::tools

// The signal system: construction from the world's signal objects, the script interpreter's
// opcodes and built-ins, the tick's chains and passed signals, and its change detection.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "network_builder.h"
#include "signal_type_fixture.h"
#include "tarvelo/formats/signals/signal_name.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

namespace tarvelo::simulation {
namespace {

using formats::SignalInstruction;
using formats::SignalOpcode;
using formats::SignalOperand;
using formats::SignalOperandKind;
using testing::at_end;
using testing::at_start;

const std::string kHeader = "SIMISA@@@@@@@@@@JINX0s1t______\r\n";

// Clear block: CLEAR_1 when the next NORMAL signal shows more than STOP, APPROACH_1 before a STOP.
const std::string kThreeAspect =
    "SCRIPT three\r\n"
    "extern float block_state ();\r\nextern float next_sig_lr ();\r\nextern float state;\r\n"
    "float bs;\r\nfloat nx;\r\n"
    "bs = block_state ();\r\nnx = next_sig_lr (SIGFN_NORMAL);\r\n"
    "if (bs !=# BLOCK_CLEAR) state = SIGASP_STOP;\r\n"
    "else if (nx ==# SIGASP_STOP) state = SIGASP_APPROACH_1;\r\n"
    "else state = SIGASP_CLEAR_1;\r\n";
// The block-state example: CLEAR_1 over a clear block, else STOP.
const std::string kExample =
    "SCRIPT example\r\n"
    "extern float block_state ();\r\nextern float state;\r\nfloat bs;\r\nbs = block_state ();\r\n"
    "if (bs ==# BLOCK_CLEAR) state = SIGASP_CLEAR_1;\r\nelse state = SIGASP_STOP;\r\n";

// The chain tests build on the default clear-ahead of 2: with it a train's chain takes in four
// NORMAL signals.
formats::SignalType make_type(const std::string& name, formats::SignalFnType fn, int clear_ahead = 2) {
  return testing::three_aspect_type(name, fn, clear_ahead);
}

// Gathers what a SignalSystem is built from. Set the network and the signal types first, then
// compile scripts against that config, add placements and call build, which dereferences network.
// The system goes on reading this network and shares config and scripts, so the fixture must
// outlive it.
struct Fixture {
  std::unique_ptr<TrackNetwork> network;
  std::shared_ptr<formats::SignalConfig> config = std::make_shared<formats::SignalConfig>();
  std::shared_ptr<formats::SignalScriptFile> scripts = std::make_shared<formats::SignalScriptFile>();
  std::vector<formats::WorldObjectPlacement> placements;

  // Adds one signal object with one head per track item. Heads are numbered on through the calls,
  // so the order of the calls fixes the indices that tests use. Unit k belongs to sub-object k,
  // and shown holds one bit per sub-object.
  void add_signal(std::vector<uint32_t> items, std::string file = "sig.s", uint32_t shown = 0) {
    formats::WorldObjectPlacement p;
    p.kind = formats::kWorldSignal;
    p.file_name = file;
    p.signal_sub_objects = shown;
    for (uint32_t k = 0; k < items.size(); ++k) p.signal_units.push_back({k, items[k]});
    placements.push_back(p);
  }
  void compile(const std::string& text) {
    *scripts = formats::compile_signal_script_file(kHeader + text, config.get());
    for (const auto& s : scripts->scripts) EXPECT_EQ(s.error, "") << s.name;
  }
  std::unique_ptr<SignalSystem> build() {
    return std::make_unique<SignalSystem>(*network, config, scripts, placements);
  }
};

// One 2000 m node between two ends.
std::unique_ptr<TrackNetwork> long_line(testing::NetworkBuilder& b) {
  // The network is finished here, so signal items must be on b before the call. The single node
  // keeps all heads and trains of a test on the same node.
  b.straight(1, 100);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, std::vector<uint32_t>(20, 1), {at_end(1), at_start(3)});
  b.end_node(3, {at_end(2)});
  return b.build();
}

TEST(SignalSystemBuild, HeadsTypesScriptsAndFeatures) {
  Fixture f;
  testing::NetworkBuilder b;
  const uint32_t a = b.signal_item(2, 100, "Three");
  const uint32_t plain = b.signal_item(2, 50, "plain", 1);
  const uint32_t post = b.speed_post(2, 70, 40);
  f.network = long_line(b);
  f.config->signal_types = {make_type("Three", formats::SignalFnType::NORMAL),
                            make_type("plain", formats::SignalFnType::DISTANCE)};
  formats::SignalShape shape;
  // The placement below writes this name in capitals and with a folder in front. The lookup has to
  // drop the folder and fold Cyrillic case, or head 0 would show no features.
  shape.shape_file = formats::lower_signal_name("сигнал.s");
  const auto sub = [](int32_t index, formats::SignalSubObjectKind kind, int32_t user = 0) {
    formats::SignalSubObject s;
    s.index = index;
    s.kind = kind;
    s.user_number = user;
    return s;
  };
  shape.sub_objects = {
      sub(0, formats::SignalSubObjectKind::SIGNAL_HEAD), sub(1, formats::SignalSubObjectKind::NUMBER_PLATE),
      sub(2, formats::SignalSubObjectKind::USER, 1), sub(3, formats::SignalSubObjectKind::USER, 0)};
  f.config->signal_shapes = {shape};
  f.compile(kThreeAspect);
  f.add_signal({a, plain}, "Shapes\\СИГНАЛ.S", 0xF);
  f.add_signal({post, 999});
  // A placement that is no signal goes in front, so heads and signals must be numbered by the
  // signals found and not by placements.
  formats::WorldObjectPlacement stat;
  f.placements.insert(f.placements.begin(), stat);
  const auto sys = f.build();

  EXPECT_EQ(sys->signals.size(), 2u);
  ASSERT_EQ(sys->head_count, 4u);
  // Without a script are the head whose type has none of its name and the two with no type, on the
  // speed post and the missing item 999. Only the latter two bring a message. Type "Three" does
  // find script "three", so case does not matter there.
  EXPECT_EQ(sys->heads_without_script, 3u);
  EXPECT_EQ(sys->heads_off_network, 2u);  // only signal items are placed
  EXPECT_EQ(sys->messages,
            (std::vector<std::string>{"signal head on item " + std::to_string(post) + ": unknown type",
                                      "signal head on item 999: unknown type"}));
  const SignalHead& h = sys->heads[0];
  ASSERT_NE(h.type, nullptr);
  ASSERT_NE(h.script, nullptr);
  EXPECT_TRUE(h.located && h.forward);
  EXPECT_EQ(h.node, 2u);
  EXPECT_DOUBLE_EQ(h.offset, 100);
  // The number plate and USER1 show; USER0 names no feature.
  EXPECT_EQ(h.features, 16u | 64u);
  EXPECT_FALSE(sys->heads[1].forward);
  EXPECT_EQ(sys->heads[2].features, 0u);
  EXPECT_EQ(sys->heads[2].type, nullptr);
}

TEST(SignalSystemBuild, EmptyPlacementsStillTick) {
  Fixture f;
  testing::NetworkBuilder b;
  f.network = long_line(b);
  const auto sys = f.build();
  sys->step({}, 0.05);
  EXPECT_EQ(sys->head_count, 0u);
  EXPECT_TRUE(sys->messages.empty());
}

TEST(SignalSystemStep, OnlyFlashingHeadsRunTheirFlashClockAndItWraps) {
  Fixture f;
  testing::NetworkBuilder b;
  const uint32_t steady = b.signal_item(2, 100, "Steady");
  const uint32_t flashing = b.signal_item(2, 200, "Flash");
  f.network = long_line(b);
  f.config->signal_types = {make_type("Steady", formats::SignalFnType::NORMAL),
                            make_type("Flash", formats::SignalFnType::NORMAL)};
  f.config->signal_types[1].flash_on = 0.5f;
  f.config->signal_types[1].flash_off = 0.25f;
  f.add_signal({steady});
  f.add_signal({flashing});
  const auto sys = f.build();
  ASSERT_EQ(sys->head_count, 2u);
  // The cycle is 0.5 + 0.25 = 0.75 s. After three ticks the clock stands exactly on that and is
  // kept; the fourth takes it past, and it restarts at 0, not at the 0.25 s left over. Steps of
  // 0.25 are exact in binary, so rounding plays no part.
  for (int tick = 0; tick < 3; ++tick) sys->step({}, 0.25);
  EXPECT_FLOAT_EQ(sys->heads[1].flash_time, 0.75f);
  sys->step({}, 0.25);  // past on + off
  EXPECT_FLOAT_EQ(sys->heads[1].flash_time, 0.0f);
  EXPECT_FLOAT_EQ(sys->heads[0].flash_time, 0.0f);
}

// A single head on the long line with a hand-made program.
struct ProgramCase {
  const char* name;
  std::vector<SignalInstruction> program;
  float state;
};

SignalOperand reg(int i) { return {SignalOperandKind::Register, i, 0}; }
SignalOperand num(float v) { return {SignalOperandKind::Constant, 0, v}; }
SignalOperand state_cell() { return {SignalOperandKind::Builtin, 7, 0}; }
SignalInstruction op(SignalOpcode o, SignalOperand a, SignalOperand b = {}) {
  return {static_cast<uint8_t>(o), a, b, 0, 0};
}

// One head at 100 m on the long line running the given program.
std::unique_ptr<SignalSystem> program_system(Fixture& f, std::vector<SignalInstruction> program) {
  // The program skips the compiler: the script is put in by hand under the name of the type, which
  // ties it to the head. The system keeps using the fixture's network, so f must outlive what is
  // returned.
  testing::NetworkBuilder b;
  const uint32_t item = b.signal_item(2, 100, "prog");
  f.network = long_line(b);
  f.config->signal_types = {make_type("prog", formats::SignalFnType::NORMAL)};
  formats::SignalScript s;
  s.name = "prog";
  s.program = std::move(program);
  f.scripts->scripts = {s};
  f.add_signal({item});
  return f.build();
}

TEST(SignalInterpreter, OpcodesSaturateAndCompare) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto round_to_state = [](float v) {
    return std::vector<SignalInstruction>{op(SignalOpcode::MOV, reg(0), num(v)),
                                          op(SignalOpcode::ROUND, reg(0)),
                                          op(SignalOpcode::MOV, state_cell(), reg(0))};
  };
  // A comparison writes its 1 or 0 over its first operand, so the result is read from register 0
  // and copied to the state cell.
  const auto compare_to_state = [](SignalOpcode o, float a, float b) {
    return std::vector<SignalInstruction>{op(SignalOpcode::MOV, reg(0), num(a)), op(o, reg(0), num(b)),
                                          op(SignalOpcode::MOV, state_cell(), reg(0))};
  };
  // ROUND acts as if it added 0.5 and cut towards zero: -2.7 becomes -2.2 and then -2. Values
  // beyond the 64-bit range stop at its edge, so infinity gives 2^63 and 1e30 equals 1e38 under
  // CMPE. XOR cuts fractions first, making 2.7 and 2.1 both 2. NaN is 0 to CMPE but true to AND,
  // and of the float comparisons here only equality fails for it.
  const std::vector<ProgramCase> cases = {
      {"round 2.5", round_to_state(2.5f), 3},
      {"round -2.7", round_to_state(-2.7f), -2},
      {"round 0.5", round_to_state(0.5f), 1},
      {"round -0.5", round_to_state(-0.5f), 0},
      {"round inf", round_to_state(std::numeric_limits<float>::infinity()), 9.223372e18f},
      {"cmpef nan", compare_to_state(SignalOpcode::CMPEF, nan, 1), 0},
      {"cmpnef nan", compare_to_state(SignalOpcode::CMPNEF, nan, 1), 1},
      {"cmpgf nan", compare_to_state(SignalOpcode::CMPGF, nan, 1), 1},
      {"cmplef nan", compare_to_state(SignalOpcode::CMPLEF, 1, nan), 1},
      {"cmpe nan as 0", compare_to_state(SignalOpcode::CMPE, nan, 0), 1},
      {"cmpe huge", compare_to_state(SignalOpcode::CMPE, 1e30f, 1e38f), 1},
      {"xor", compare_to_state(SignalOpcode::XOR, 2.7f, 2.1f), 0},
      {"and nan", compare_to_state(SignalOpcode::AND, nan, 1), 1},
      {"neg",
       {op(SignalOpcode::MOV, reg(0), num(3)), op(SignalOpcode::NEG, reg(0)),
        op(SignalOpcode::MOV, state_cell(), reg(0))},
       -3},
      {"constant write lost",
       {op(SignalOpcode::MOV, num(3), num(4)), op(SignalOpcode::MOV, state_cell(), num(3))},
       3},
      {"ret",
       {op(SignalOpcode::MOV, state_cell(), num(4)), op(SignalOpcode::RET, {}),
        op(SignalOpcode::MOV, state_cell(), num(5))},
       4},
  };
  for (const ProgramCase& c : cases) {
    Fixture f;
    const auto sys = program_system(f, c.program);
    sys->step({}, 0.05);
    EXPECT_FLOAT_EQ(sys->heads[0].state, c.state) << c.name;
  }
}

// A lone JMP with blank operands goes back to itself, and the interpreter has to break off such a
// run. The run still counts once, and the head does not join those that run every step.
TEST(SignalInterpreter, EndlessLoopStops) {
  Fixture f;
  const auto sys = program_system(f, {op(SignalOpcode::JMP, {})});
  const auto t0 = std::chrono::steady_clock::now();
  sys->step({}, 0.05);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(sys->free_runs, 1u);
  EXPECT_FALSE(sys->runs_every_step(0));
}

// A line of six 200 m nodes; five NORMAL heads at the starts of the second to the sixth, so a
// place x along the line is node 2 + x / 200.
struct Line {
  Fixture f;
  std::unique_ptr<SignalSystem> sys;
  formats::WagonDefinition wagon = testing::make_wagon(40000, 20);

  explicit Line(const std::string& script = kThreeAspect, const char* type = "three") {
    testing::NetworkBuilder b;
    b.straight(1, 100);
    b.end_node(1, {at_start(2)});
    for (uint32_t n = 2; n <= 7; ++n)
      b.vector_node(n, {1, 1}, {n == 2 ? at_end(1) : at_end(n - 1), at_start(n + 1)});
    b.end_node(8, {at_end(7)});
    std::vector<uint32_t> items;
    for (uint32_t k = 1; k <= 5; ++k) items.push_back(b.signal_item(2 + k, 0, type));
    f.network = b.build();
    f.config->signal_types = {make_type(type, formats::SignalFnType::NORMAL)};
    f.compile(script);
    for (const uint32_t i : items) f.add_signal({i});
    sys = f.build();
    sys->step({}, 0.05);
  }
  // x is the front of the train, with its 20 m wagon behind. For 500 the division gives 2, so the
  // train goes on node 4 at offset 500 - 400 = 100, and its rear is at 480.
  std::unique_ptr<Train> train_at(double x) {
    auto t = std::make_unique<Train>(testing::specs(wagon, 1), TrainSettings{});
    const auto node = static_cast<uint32_t>(x / 200);
    EXPECT_TRUE(t->put_on_track(f.network.get(), 2 + node, x - 200.0 * node, true));
    return t;
  }
};

TEST(SignalInterpreter, ExampleBlockClearAndOccupied) {
  Line line(kExample, "example");
  EXPECT_FLOAT_EQ(line.sys->heads[0].state, 6);
  // A train inside the first block (200 m to 400 m).
  auto train = line.train_at(300);
  std::vector<Train*> none;
  Train* t = train.get();
  // The block is filled, emptied and filled again, so the last reading has to come from a fresh
  // change and not from the first step.
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  line.sys->step(none, 0.05);
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  EXPECT_EQ(line.sys->block_state(0, 1), 1);
  EXPECT_FLOAT_EQ(line.sys->heads[0].state, 0);
  EXPECT_EQ(line.sys->block_state(1, 1), 0);
  EXPECT_EQ(line.sys->block_state(99, 1), 0);
}

TEST(SignalInterpreter, SpanJustPastTheHead) {
  // A front 0.005 m past the head does not yet occupy the block, 0.02 m does. Each distance gets a
  // new Line, so no state carries over.
  for (const auto& [past, occupied] : std::vector<std::pair<double, int>>{{0.005, 0}, {0.02, 1}}) {
    Line line(kExample, "example");
    auto train = line.train_at(200 + past);
    Train* t = train.get();
    line.sys->step(std::span<Train* const>(&t, 1), 0.05);
    EXPECT_EQ(line.sys->block_state(0, 1), occupied) << past;
  }
}

TEST(SignalSystemStep, ChainAspectsAndPassedSignals) {
  Line line;
  auto leader = line.train_at(500);  // between signals 1 (400) and 2 (600): block of head 1
  auto follower = line.train_at(150);
  Train* trains[] = {leader.get(), follower.get()};
  line.sys->step(trains, 0.05);
  // The follower meets heads 0, 1, 2, 3: clear-ahead 2 gives depth 4.
  const auto summary = line.sys->train_signals(*follower, true);
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0].normal, 3u);  // APPROACH_1 before the occupied block's STOP
  EXPECT_EQ(summary[1].normal, 0u);
  EXPECT_EQ(line.sys->train_state(*follower), (NextSignal{true, 0, 50, 3, -1}));
  EXPECT_FLOAT_EQ(line.sys->heads[3].enabled, 2);
  // Move the leader away: head 1 goes STOP, APPROACH_1, CLEAR_1 as the leader clears 2 and 3.
  std::vector<int> seen_states = {line.sys->heads[1].aspect_index()};
  // At 1 m a step no state is jumped over. Head 1 stays at STOP until the leader's rear leaves its
  // block at 600, with the front at 620. It shows APPROACH_1 while head 2 is at STOP for the block
  // up to 800, and CLEAR_1 once the rear is past that.
  for (int k = 0; k < 900; ++k) {
    leader->advance(1);
    line.sys->step(trains, 0.05);
    const int s = line.sys->heads[1].aspect_index();
    if (s != seen_states.back()) seen_states.push_back(s);
  }
  EXPECT_EQ(seen_states, (std::vector<int>{0, 3, 6}));
  // The leader passed signals 2, 3 and 4 in order.
  const auto passed = line.sys->take_pending();
  // Only the leader passes signals, at 600, 800 and 1000 m; it began beyond head 1, and the
  // follower stands still. take_pending hands the list over and empties it, so the second call
  // gives none.
  ASSERT_EQ(passed.size(), 3u);
  EXPECT_EQ(passed[0].signal, 2);
  EXPECT_EQ(passed[1].signal, 3);
  EXPECT_EQ(passed[2].signal, 4);
  EXPECT_EQ(passed[0].train, leader->id());
  EXPECT_TRUE(line.sys->take_pending().empty());
}

TEST(SignalSystemStep, DepthLimitAndExclusion) {
  Line line;
  auto train = line.train_at(100);
  Train* t = train.get();
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  // The fourth NORMAL group is the depth's last: its head ran disabled.
  ASSERT_EQ(line.sys->train_signals(*train, true).size(), 4u);
  // From 100 the heads are 100, 300, 500 and 700 m ahead, so only head 0 is within 250 m. The
  // limit does not cut the chain short: four scripts still run.
  line.sys->set_first_callback([](const Train&) { return std::optional<double>(250.0); });
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  // Head 1 stands 300 m ahead, beyond the 250 m limit; its script still ran and set `enabled` after.
  EXPECT_EQ(line.sys->chain_runs, 4u);

  SignalOverride excl;
  // Mode 3 takes the head out of the train's summary, and the head itself goes to state 9 with
  // draw state -1.
  excl.mode = 3;
  excl.has_mode = true;
  line.sys->force_state(1, excl);
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  for (const SignalSummary& s : line.sys->train_signals(*train, true)) EXPECT_NE(s.signal, 1u);
  EXPECT_FLOAT_EQ(line.sys->heads[1].state, 9);
  EXPECT_FLOAT_EQ(line.sys->heads[1].draw_state, -1);
  EXPECT_TRUE(line.sys->release_signal(1));
  EXPECT_FALSE(line.sys->release_signal(1));
}

TEST(SignalSystemStep, StandingTrainWakesNothingAndCreepingTrainDoes) {
  // Two heads on one long node, at 200 m and 400 m.
  Fixture f;
  testing::NetworkBuilder b;
  const uint32_t first = b.signal_item(2, 200, "example");
  const uint32_t second = b.signal_item(2, 400, "example");
  f.network = long_line(b);
  f.config->signal_types = {make_type("example", formats::SignalFnType::NORMAL)};
  f.compile(kExample);
  f.add_signal({first});
  f.add_signal({second});
  const auto sys = f.build();
  // Rear at 400.5, just past the second head: the first head's block is clear.
  // The train holds the wagon by pointer: it must outlive the train.
  const formats::WagonDefinition wagon = testing::make_wagon(40000, 20);
  Train train(testing::specs(wagon, 1), TrainSettings{});
  ASSERT_TRUE(train.put_on_track(f.network.get(), 2, 420.5, true));
  Train* t = &train;
  sys->step(std::span<Train* const>(&t, 1), 0.05);
  EXPECT_FLOAT_EQ(sys->heads[0].state, 6);
  // The first tick, above, met a train that was new to the system. From then on nothing changes,
  // so no free head may run.
  for (int k = 2; k <= 100; ++k) {
    sys->step(std::span<Train* const>(&t, 1), 0.05);
    EXPECT_EQ(sys->free_runs, 0u) << k;
  }
  // Creep back 0.0008 m a tick, under the tolerance each tick: the rear enters the first block.
  for (int k = 0; k < 1500; ++k) {
    // 1500 steps of 0.0008 m make 1.2 m and bring the rear from 400.5 to 399.3. The move must be
    // measured from the place last acted on: a comparison from tick to tick would see 0.0008 m
    // each time, and head 0 would stay at CLEAR_1.
    train.advance(-0.0008);
    sys->step(std::span<Train* const>(&t, 1), 0.05);
  }
  ASSERT_LT(train.rear()->offset, 399.5);
  EXPECT_EQ(sys->block_state(0, 1), 1);
  EXPECT_FLOAT_EQ(sys->heads[0].state, 0);
}

TEST(SignalSystemStep, ChangeDetectionMatchesRunningEveryHead) {
  // lazy uses change detection, while eager runs every head and serves as the yardstick. Both get
  // the same trains, moves and overrides, so an input that changes without waking its head shows
  // up as a difference between them.
  Line lazy;
  Line eager;
  eager.sys->run_all = true;
  std::vector<std::unique_ptr<Train>> own[2];
  std::vector<Train*> trains[2];
  Line* lines[2] = {&lazy, &eager};
  for (int l = 0; l < 2; ++l) {
    for (const double x : {150.0, 560.0}) own[l].push_back(lines[l]->train_at(x));
    for (auto& t : own[l]) trains[l].push_back(t.get());
  }
  // The seed is fixed, so a failure comes back at the same tick. All draws are made before the
  // loop over the two lines; drawing inside it would give them different moves.
  std::mt19937 random(22);
  uint64_t runs[2] = {0, 0};
  const double moves[] = {0, 0, 0.0004, 0.0009, 0.3, 2.5, -0.0007, -1.0};
  for (int tick = 0; tick < 600; ++tick) {
    const double move[2] = {moves[random() % 8], moves[random() % 8]};
    const uint32_t head = static_cast<uint32_t>(random() % 5);
    const uint32_t edit = static_cast<uint32_t>(random() % 20);
    SignalOverride forced;
    forced.has_aspect = edit == 0;
    forced.aspect = 7;
    forced.has_mode = edit == 1;
    forced.mode = 2;
    for (int l = 0; l < 2; ++l) {
      for (size_t k = 0; k < 2; ++k) trains[l][k]->advance(move[k]);
      if (edit <= 1) lines[l]->sys->force_state(head, forced);
      if (edit == 2) lines[l]->sys->release_signal(head);
      lines[l]->sys->step(trains[l], 0.05);
      runs[l] += lines[l]->sys->free_runs;
    }
    for (size_t h = 0; h < 5; ++h) {
      const SignalHead& a = lazy.sys->heads[h];
      const SignalHead& b = eager.sys->heads[h];
      ASSERT_EQ(a.state, b.state) << tick << " " << h;
      ASSERT_EQ(a.draw_state, b.draw_state) << tick << " " << h;
      ASSERT_EQ(a.speed, b.speed) << tick << " " << h;
      ASSERT_EQ(a.mode, b.mode) << tick << " " << h;
    }
  }
  // The heads would also agree if lazy ran everything, so it must have run fewer scripts as well.
  EXPECT_LT(runs[0], runs[1]);
}

TEST(SignalSystemStep, ShuntingRestrictionAndOwnSignalFunctions) {
  const std::string clear2 = "SCRIPT three\r\nextern float state;\r\nstate = SIGASP_CLEAR_2;\r\n";
  for (const bool automatic : {false, true}) {
    Line line(clear2);
    // The Line has already built its system with the first config, so a change takes three steps:
    // swap the config, compile again and build again. The train choice comes after that, as it is
    // set on the system and would go with the old one.
    auto config = std::make_shared<formats::SignalConfig>(*line.f.config);
    config->shunting_auto_mode = automatic;
    line.f.config = config;
    line.f.compile(clear2);
    line.sys = line.f.build();
    auto train = line.train_at(100);
    line.sys->set_train_choice(train->id(), TrainSignalChoice{1, true, false, false, false});
    Train* t = train.get();
    line.sys->step(std::span<Train* const>(&t, 1), 0.05);
    EXPECT_FLOAT_EQ(line.sys->heads[0].mode, 1) << automatic;
    // The script asks for CLEAR_2, state 7, in both rounds. Without the automatic mode the head
    // gets state 2 and speed 5 instead; with it the script's 7 stands and the speed is -1.
    EXPECT_FLOAT_EQ(line.sys->heads[0].state, automatic ? 7 : 2) << automatic;
    EXPECT_FLOAT_EQ(line.sys->heads[0].speed, automatic ? -1 : 5) << automatic;
    // A free head is back in NORMAL mode and shows CLEAR_2.
    EXPECT_FLOAT_EQ(line.sys->heads[4].state, 7);
  }

  const std::string own =
      "SCRIPT three\r\nextern float this_sig_mr ();\r\nextern float this_sig_lr ();\r\n"
      "extern float state;\r\nextern float draw_state;\r\n"
      "state = this_sig_mr (SIGFN_NORMAL);\r\ndraw_state = this_sig_lr (SIGFN_NORMAL);\r\n";
  Line line(own);
  EXPECT_TRUE(line.sys->runs_every_step(0));
  // From 100 the chain of four holds heads 0 to 3 and leaves head 4 free, so one step shows the
  // answers inside and outside a chain.
  auto train = line.train_at(100);
  Train* t = train.get();
  line.sys->step(std::span<Train* const>(&t, 1), 0.05);
  EXPECT_FLOAT_EQ(line.sys->heads[0].state, 0);        // in a chain: no head before it
  EXPECT_FLOAT_EQ(line.sys->heads[0].draw_state, -1);  // nor another NORMAL head
  EXPECT_FLOAT_EQ(line.sys->heads[4].state, -1);       // outside a chain
  EXPECT_FLOAT_EQ(line.sys->heads[4].draw_state, -1);
  EXPECT_EQ(line.sys->every_step_heads, 5u);
}

TEST(SignalInterpreter, TrailingJunctionSetAgainstAndOverrides) {
  // Node 2 runs into junction 5 by its first branch; node 4 by its second; the trunk leads on to 6.
  testing::NetworkBuilder b;
  b.straight(1, 100).junction_shape(10, 0u);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1, 1, 1}, {at_end(1), {5, 0}});
  b.end_node(3, {at_start(4)});
  b.vector_node(4, {1}, {at_end(3), {5, 0}});
  b.junction(5, 10, {at_start(6), at_end(2), at_end(4)});
  b.vector_node(6, {1}, {{5, 1}, at_start(7)});
  b.end_node(7, {at_end(6)});
  // The item names junction 5, so route_set follows how that junction lies: 1 as built, on branch
  // 0, and 0 once it is set to branch 1.
  const uint32_t item = b.signal_item(2, 100, "example", 0, {{5, 0, 0, 0}});
  Fixture f;
  f.network = b.build();
  f.config->signal_types = {make_type("example", formats::SignalFnType::NORMAL)};
  f.compile(kExample);
  f.add_signal({item});
  const auto sys = f.build();
  sys->step({}, 0.05);
  EXPECT_EQ(sys->block_state(0, 1), 0);
  EXPECT_EQ(sys->route_set(0, 1), 1);
  // The train holds the wagon by pointer: it must outlive the train.
  const formats::WagonDefinition wagon = testing::make_wagon(40000, 20);
  Train train(testing::specs(wagon, 1), TrainSettings{});
  ASSERT_TRUE(train.put_on_track(f.network.get(), 2, 200, true));
  Train* t = &train;
  sys->step(std::span<Train* const>(&t, 0), 0.05);
  ASSERT_TRUE(f.network->set_junction(5, 1, kNoHolder));
  sys->step(std::span<Train* const>(&t, 1), 0.05);
  // The train covers 180 to 200, inside the block of the head at 100, yet the answer is 2 and not
  // 1: a junction set against the way outranks an occupied block.
  EXPECT_EQ(sys->block_state(0, 1), 2);
  EXPECT_EQ(sys->route_set(0, 1), 0);

  // FAILED by override: FAILED and no draw state, or the forced aspect with its draw state.
  SignalOverride failed;
  failed.has_mode = true;
  failed.mode = 2;
  sys->force_state(0, failed);
  sys->step({}, 0.05);
  EXPECT_FLOAT_EQ(sys->heads[0].state, 9);
  EXPECT_FLOAT_EQ(sys->heads[0].draw_state, -1);
  failed.has_aspect = true;
  failed.aspect = 7;
  failed.has_draw_state = true;
  // The -2 does not reach the head as it stands: aspect 7 comes out with draw state 2. This second
  // override takes effect over the first with no release between them.
  failed.draw_state = -2;
  sys->force_state(0, failed);
  sys->step({}, 0.05);
  EXPECT_FLOAT_EQ(sys->heads[0].state, 7);
  EXPECT_FLOAT_EQ(sys->heads[0].draw_state, 2);
  EXPECT_FLOAT_EQ(sys->heads[0].speed, 40);
}

}  // namespace
}  // namespace tarvelo::simulation

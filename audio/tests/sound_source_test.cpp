// Sound sources on a recording sink: activation, codes and their pairs, triggers, actions.
#include "tarvelo/audio/sound_source.h"

#include "recording_sink.h"
#include "sound_source_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tarvelo::audio {
namespace {

using namespace formats;
using testing::RecordingSink;
using K = SoundActionKind;

// Builds sound scripts in memory with small helpers, runs them through a SoundSource, and reads
// the outcome from a RecordingSink. Rig ties these together: a test sets inputs, calls step to run
// one update with that update's codes, then asks which clips were started or are still playing.
// The sink never ends a voice by itself unless one_shots_end is set, so tests mark voices as
// finished where a stream has to become free. Inputs other than the codes persist from step to
// step.
SoundAction action(K kind, std::vector<std::string> files = {}, float fade = 0) {
  SoundAction a;
  a.kind = kind;
  for (auto& f : files) a.files.push_back({f, -1});
  a.fade = fade;
  return a;
}
// For actions that work on a number or a variable instead of files: the code to post, or the
// amount to add.
SoundAction argument(K kind, uint32_t number, float value = 1, SoundVariable variable = SoundVariable::none) {
  SoundAction a;
  a.kind = kind;
  a.number = number;
  a.value = value;
  a.variable = variable;
  return a;
}
SoundTrigger trigger(SoundTriggerKind kind, std::vector<SoundAction> actions, uint32_t code = 0) {
  SoundTrigger t;
  t.kind = kind;
  t.number = code;
  t.actions = std::move(actions);
  return t;
}
SoundTrigger discrete(uint32_t code, std::vector<SoundAction> actions) {
  return trigger(SoundTriggerKind::discrete, std::move(actions), code);
}
SoundStream stream(std::vector<SoundTrigger> triggers) {
  SoundStream s;
  s.triggers = std::move(triggers);
  return s;
}

// One source over one group, its clips 1000 frames at 1000 Hz made on demand by name.
struct Rig {
  // Declared before source, so it is destroyed after it; the source is given a pointer into this
  // script's groups.
  std::shared_ptr<SoundScript> script = std::make_shared<SoundScript>();
  std::map<std::string, std::shared_ptr<AudioClip>> clips;
  RecordingSink sink;
  std::unique_ptr<SoundSource> source;
  SoundInputs inputs;

  explicit Rig(SoundGroup group, uint8_t kind = 0) {
    script->groups.push_back(std::move(group));
    // The group must already be in the vector, and nothing may be added to it later, as growth
    // would move the group the source points to. The callback captures this, so a Rig must not be
    // copied or moved.
    source = std::make_unique<SoundSource>(
        script, &script->groups[0], kind, [this](const std::string& name) { return clip(name); }, 7);
    // Index 1 is the distance. At 10 the group switches on at the first update unless a test sets
    // it farther away.
    inputs.values[1] = 10;
  }
  // The same name gives the same object each time, which lets starts and playing identify clips by
  // pointer. Asking about a name that was never played creates its clip and counts zero.
  std::shared_ptr<const AudioClip> clip(const std::string& name) {
    auto& c = clips[name];
    if (!c) {
      c = std::make_shared<AudioClip>();
      c->channels = 1;
      c->sample_rate = 1000;
      c->frames = 1000;
      c->samples.assign(1000, 0.0f);
    }
    return c;
  }
  // Codes last for one update; a step without them passes an empty list.
  void step(float dt = 0.05f, std::vector<int32_t> codes = {}) {
    inputs.codes = codes;
    source->update(dt, inputs, sink);
    inputs.codes = {};
  }
  // Counts the whole start history, including voices that have ended or been removed, unlike
  // playing, which sees those alive now.
  int starts(const std::string& name) {
    return int(std::count(sink.started_clips.begin(), sink.started_clips.end(), clip(name).get()));
  }
  std::vector<uint32_t> playing(const std::string& name) { return sink.playing_clip(clip(name).get()); }
};

SoundGroup looping_group() {
  SoundGroup g;
  g.streams.push_back(stream({trigger(SoundTriggerKind::initial, {action(K::start_loop, {"hum.wav"})})}));
  return g;
}

// 520 appears twice with opposite results: coming from 600 the group stays off, coming from 480 it
// stays on. Between the two limits it keeps its state, so a listener hovering near one edge
// doesn't toggle it.
TEST(SoundSource, DistanceSwitchesTheGroupOnAndOffWithItsBand) {
  Rig rig(looping_group());
  const std::pair<float, bool> steps[] = {{600, false}, {520, false}, {480, true}, {520, true}, {560, false}};
  for (const auto& [distance, on] : steps) {
    rig.inputs.values[1] = distance;
    rig.step();
    EXPECT_EQ(rig.source->is_active(), on) << distance;
    EXPECT_EQ(rig.playing("hum.wav").size(), on ? 1u : 0u) << distance;
  }
}

// Camera 0 switches the group on and camera 1 off. Camera 2 matches neither rule, so the group
// stays on as camera 0 left it.
TEST(SoundSource, CameraRulesSwitchTheGroup) {
  SoundGroup g = looping_group();
  g.activation.present = true;
  g.activation.external_cam = true;
  g.deactivation.present = true;
  g.deactivation.cab_cam = true;
  Rig rig(g);
  for (const auto& [camera, on] : {std::pair<uint8_t, bool>{0, true}, {1, false}, {0, true}, {2, true}}) {
    rig.inputs.camera = camera;
    rig.step();
    EXPECT_EQ(rig.source->is_active(), on) << int(camera);
  }
}

TEST(SoundSource, PairsPassTheFirstOnAndOffCodeOnly) {
  SoundGroup g;
  g.trigger_pairs.push_back({{10}, {11}, {}});
  g.trigger_pairs.push_back({{20}, {21}, {}});
  g.streams.push_back(stream({discrete(10, {action(K::play_one_shot, {"on.wav"})})}));
  g.streams.push_back(stream({discrete(11, {action(K::play_one_shot, {"off.wav"})})}));
  g.streams.push_back(stream({discrete(30, {action(K::play_one_shot, {"free.wav"})})}));
  Rig rig(g);
  // Without this, the second 30 in one update would be dropped, as its stream would still be busy
  // with the first.
  rig.sink.one_shots_end = true;
  rig.step();
  // No paired code has come yet, so there is no state to report.
  EXPECT_FALSE(rig.source->trigger_states());
  rig.step(0.05f, {10, 10, 30, 30});
  // Code 21 switches off a pair whose state was unknown until now, which sets its known bit. Code
  // 30 belongs to no pair, so repeats pass: two before and one here make three.
  rig.step(0.05f, {11, 11, 30, 21});
  EXPECT_EQ(rig.starts("on.wav"), 1);
  EXPECT_EQ(rig.starts("off.wav"), 1);
  EXPECT_EQ(rig.starts("free.wav"), 3);
  rig.step(0.05f, {10});
  const auto states = rig.source->trigger_states();
  ASSERT_TRUE(states);
  // Bit 0 is the pair 10/11 and bit 1 the pair 20/21. Both have been heard from, but only the
  // first is on.
  EXPECT_EQ(states->known[0], 0b11u);
  EXPECT_EQ(states->on[0], 0b01u);
}

// The plain stream falls from 0.5 at 50 to 0.25 at 100, yet gives 0.25 at 40 once the deactivation
// distance is 100 instead of 550, so the default depends on that distance too. Of the two block
// modes, the first is still audible at 200, while the second is silent at 150.
TEST(SoundSource, DefaultAndBlockAttenuation) {
  SoundStream plain;
  SoundStream mode1 = plain, mode2 = plain;
  mode1.attenuation = SoundAttenuation{1, 100, 1};
  mode2.attenuation = SoundAttenuation{1, 100, 2};
  struct Case {
    const SoundStream* s;
    float d, deactivation, expected;
  } cases[] = {{&plain, 50, 550, 0.5f},  {&plain, 100, 550, 0.25f}, {&plain, 40, 100, 0.25f},
               {&mode1, 50, 550, 0.75f}, {&mode1, 200, 550, 0.25f}, {&mode2, 50, 550, 0.5f},
               {&mode2, 150, 550, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(stream_attenuation(*c.s, c.d, c.deactivation), c.expected, 1e-6)
        << c.d << " " << c.deactivation;
}

// A distance of 50 counts as having fallen below 100 although no earlier distance was seen, while
// a speed of 10 does not count as having risen past 5. The triggers sit on separate streams so
// that neither one-shot can keep the other from starting.
TEST(SoundSource, TheFirstUpdateFiresDistanceFallsButNotSpeedRises) {
  SoundGroup g;
  SoundTrigger near = trigger(SoundTriggerKind::variable, {action(K::play_one_shot, {"near.wav"})});
  near.variable = SoundVariable::distance;
  near.rising = false;
  near.threshold = 100;
  SoundTrigger fast = trigger(SoundTriggerKind::variable, {action(K::play_one_shot, {"fast.wav"})});
  fast.variable = SoundVariable::speed;
  fast.threshold = 5;
  g.streams.push_back(stream({near}));
  g.streams.push_back(stream({fast}));
  Rig rig(g);
  rig.inputs.values[0] = 10;
  rig.inputs.values[1] = 50;
  rig.step();
  EXPECT_EQ(rig.starts("near.wav"), 1);
  EXPECT_EQ(rig.starts("fast.wav"), 0);
}

TEST(SoundSource, RandomTriggerWithNoDelayFiresEveryTwentiethOfASecond) {
  SoundGroup g;
  g.streams.push_back(stream({trigger(SoundTriggerKind::random, {action(K::play_one_shot, {"tick.wav"})})}));
  Rig rig(g);
  rig.sink.one_shots_end = true;
  // Ten updates of 0.025 s make 0.25 s, and 0.25 / 0.05 gives the five starts: one for every
  // second update.
  for (int i = 0; i < 10; ++i) rig.step(0.025f);
  EXPECT_EQ(rig.starts("tick.wav"), 5);
}

// With 95 fillers the list is 5, 6 and 94 times 99, which is 96 codes, so code 5 survives. With 96
// it is 97 codes and the oldest, code 5, drops out. Code 6 is kept in both runs, yet its one-shot
// does not sound on return: only loops are restored.
TEST(SoundSource, CodesQueuedWhileOffKeepTheirLoopsAndTheNewest96) {
  for (const int fillers : {95, 96}) {
    SoundGroup g;
    g.streams.push_back(stream({discrete(5, {action(K::start_loop, {"loop.wav"})}),
                                discrete(6, {action(K::play_one_shot, {"shot.wav"})})}));
    Rig rig(g);
    rig.inputs.values[1] = 900;
    std::vector<int32_t> codes{5, 6};
    codes.insert(codes.end(), fillers - 1, 99);
    rig.step(0.05f, codes);  // 1 + fillers codes
    rig.inputs.values[1] = 10;
    rig.step();
    EXPECT_EQ(rig.playing("loop.wav").size(), fillers == 95 ? 1u : 0u) << fillers;
    EXPECT_EQ(rig.starts("shot.wav"), 0);
  }
}

// The updates that switch the group off and on again last 0.05 s each but do not count towards the
// age, so the seek is to frame 500 and not 600.
TEST(SoundSource, ALoopCutBySwitchingOffReturnsAtTheFrameItWouldHaveReached) {
  Rig rig(looping_group());
  for (int i = 0; i < 5; ++i) rig.step(0.1f);  // the loop is 0.1 s old after the first update
  rig.inputs.values[1] = 600;
  rig.step();
  EXPECT_TRUE(rig.playing("hum.wav").empty());
  rig.inputs.values[1] = 10;
  rig.step();
  const auto now = rig.playing("hum.wav");
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(rig.sink.voices[now[0]].seek, 500u);  // 1000 Hz × 0.5 s, the age after the fifth update
}

TEST(TriggerActions, BusyOneShotFadeJumpFilesAndVariables) {
  SoundGroup g;
  SoundStream s = stream({discrete(1, {action(K::play_one_shot, {"a.wav"})}),
                          discrete(2, {action(K::start_loop, {"loop.wav"})}),
                          discrete(3, {action(K::release_loop_release, {}, 2)}),
                          discrete(4, {action(K::release_loop_release_with_jump)}),
                          discrete(5, {action(K::play_one_shot, {"f1.wav", "f2.wav", "f3.wav"})})});
  g.streams.push_back(s);
  SoundStream counted =
      stream({discrete(6, {argument(K::increase_variable_value, 0, 1, SoundVariable::variable1),
                           argument(K::increase_variable_value, 0, 1, SoundVariable::variable1),
                           argument(K::increase_variable_value, 0, 1, SoundVariable::variable1)}),
              discrete(7, {action(K::start_loop, {"level.wav"})})});
  counted.volume_curve = SoundCurve{SoundVariable::variable1, {{0, 0}, {10, 1}}, 0};
  g.streams.push_back(counted);
  Rig rig(g);
  rig.source->set_trace_name("test");
  // Switches the group on first, so that the codes below run live instead of being replayed from
  // the queue. It also accounts for half of the 0.10 s in the trace.
  rig.step();

  ::testing::internal::CaptureStderr();
  // The sink leaves the first one-shot playing, so the second code 1 in the same update finds the
  // stream busy.
  rig.step(0.05f, {1, 1});
  std::string trace = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("[sound     0.10] test stream 1: one-shot a.wav\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("test stream 1: one-shot a.wav dropped: the stream is busy"), std::string::npos)
      << trace;
  EXPECT_EQ(rig.starts("a.wav"), 1);

  // Fade: released at age 10, silent at 12 and gone after.
  for (auto& [id, voice] : rig.sink.voices) voice.playing = false;
  rig.step(0.05f, {2});
  const uint32_t loop = rig.playing("loop.wav").at(0);
  for (int i = 0; i < 10; ++i) rig.step(1.0f);
  // A step of zero delivers the release without ageing the loop, so the 2 s fade starts here and
  // is halfway through after the next 1 s step.
  rig.step(0.0f, {3});  // the loop is 10.05 s old: it started inside the update before
  rig.step(1.0f);
  EXPECT_NEAR(rig.sink.voices[loop].volume, 0.5f, 0.01f);
  rig.step(1.0f);
  EXPECT_NEAR(rig.sink.voices[loop].volume, 0.0f, 0.03f);
  EXPECT_FALSE(rig.sink.voices[loop].released);  // it kept looping while it faded
  // The fade works through the volume alone; once it has run out, the voice is removed from the
  // sink rather than released.
  rig.step(0.1f);
  EXPECT_EQ(rig.sink.voices.count(loop), 0u);

  // Jumps: at 300 of 1000 to 700; at 1 stopped at once.
  for (const auto& [at, seek] : {std::pair<uint64_t, std::optional<uint64_t>>{300, 700}, {1, std::nullopt}}) {
    rig.step(0.05f, {2});
    const uint32_t id = rig.playing("loop.wav").at(0);
    rig.sink.voices[id].cursor = at;
    // The jump mirrors the position in the clip: 1000 - 300 = 700. At frame 1 the voice is removed
    // instead of being sent to 999.
    rig.step(0.05f, {4});
    if (seek) {
      EXPECT_EQ(rig.sink.voices[id].seek, seek);
      EXPECT_TRUE(rig.sink.voices[id].released);
      // Ends the voice by hand so that the stream is free when the next pass starts its loop.
      rig.sink.voices[id].playing = false;
    } else {
      EXPECT_EQ(rig.sink.voices.count(id), 0u);
    }
  }

  // Sequential files.
  rig.sink.one_shots_end = true;
  std::vector<std::string> files;
  // Four rounds over three files show that the choice goes in order and wraps back to the first.
  for (int i = 0; i < 4; ++i) {
    rig.step(0.05f, {5});
    files.push_back(rig.sink.voices[rig.sink.started.back()].clip == rig.clips["f1.wav"]   ? "f1"
                    : rig.sink.voices[rig.sink.started.back()].clip == rig.clips["f2.wav"] ? "f2"
                                                                                           : "f3");
  }
  EXPECT_EQ(files, (std::vector<std::string>{"f1", "f2", "f3", "f1"}));

  // Three increases on an input of 5 make 8, read through the volume curve next update.
  rig.inputs.values[2] = 5;
  // Code 6 raises the variable to 5 + 3 = 8, and the curve from 0 to 10 turns that into 8 / 10 =
  // 0.8. The input itself stays 5, so the increases are kept on top of it.
  rig.step(0.05f, {6, 7});
  rig.step();
  EXPECT_NEAR(rig.sink.voices[rig.playing("level.wav").at(0)].volume, 0.8f, 1e-5);
}

// Codes 1 and 2 post each other without end, and each run adds 1 to the variable, so the loop's
// volume reveals how many ran. Eight replayed and one live make 9, and 9 / 100 on the curve is
// 0.09.
TEST(TriggerActions, PostedCodesEndAfterEightReplayPasses) {
  SoundGroup g;
  SoundStream s = stream({discrete(1, {argument(K::increase_variable_value, 0, 1, SoundVariable::variable1),
                                       argument(K::post_trigger, 2)}),
                          discrete(2, {argument(K::increase_variable_value, 0, 1, SoundVariable::variable1),
                                       argument(K::post_trigger, 1)}),
                          trigger(SoundTriggerKind::initial, {action(K::start_loop, {"level.wav"})})});
  s.volume_curve = SoundCurve{SoundVariable::variable1, {{0, 0}, {100, 1}}, 0};
  g.streams.push_back(s);
  Rig rig(g);
  rig.inputs.values[1] = 900;
  // At distance 900 the group is off, so code 1 is only queued until the next update brings the
  // source near.
  rig.step(0.05f, {1});
  rig.inputs.values[1] = 10;
  rig.step();  // eight passes in the replay, then the code still posted runs once live
  rig.step();
  EXPECT_NEAR(rig.sink.voices[rig.playing("level.wav").at(0)].volume, 0.09f, 1e-5);
}

TEST(TriggerActions, StreamStateCodeFollowsTheLoop) {
  SoundGroup g;
  g.streams.push_back(
      stream({discrete(1, {}), discrete(2, {}), discrete(3, {action(K::start_loop, {"l.wav"})})}));
  Rig rig(g);
  // The code comes in the same update that switches the group on, and its loop still starts.
  rig.step(0.05f, {3});
  EXPECT_EQ(rig.source->stream_state_code(0), 3u);
  EXPECT_EQ(rig.source->collect_stream_states().at(0).code, 3u);
  rig.sink.voices[rig.playing("l.wav").at(0)].playing = false;
  rig.step();
  EXPECT_EQ(rig.source->stream_state_code(0), 0u);
  // The group has a single stream, so index 5 does not exist; that gives 0, the same as a stream
  // without a loop.
  EXPECT_EQ(rig.source->stream_state_code(5), 0u);
}

}  // namespace
}  // namespace tarvelo::audio

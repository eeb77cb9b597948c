// The cars' exterior sounds on demo copies: where a car's definition is found, the seeds by car
// count, the group modes, the inputs on straight track, the codes for the network, the queues
// without an audio engine, clips found by a compressed replacement, and the car scope test.
#include <string>

#include <gmock/gmock.h>

#include "../frame/frame_fixture.h"
#include "sound_fixture.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::viewer {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using ::testing::IsEmpty;

// A wagon like the demo's flat whose Wagon block names `sound`.
void write_wagon(const fs::path& root, const std::string& name, const std::string& sound) {
  std::string text = test_support::read_file(root / "TRAINS/TRAINSET/DemoFlat/DemoFlat.wag");
  const std::string own = "Sound ( \"DemoFlat.sms\" )";
  text.replace(text.find(own), own.size(), "Sound ( \"" + sound + "\" )");
  test_support::write_file(root / "TRAINS/TRAINSET" / name / (name + ".wag"), text);
}

TEST(TrainSounds, ACarTakesTheFirstDefinitionFoundAndItsSeedFollowsTheCarsBeforeIt) {
  const fs::path root = demo_root().copy("sound-lookup");
  // BoxcarB has its own definition, which wins over the shared one of its name.
  write_wagon(root, "BoxcarB", "BoxcarB.sms");
  test_support::write_file(root / "TRAINS/TRAINSET/BoxcarB/SOUND/BoxcarB.sms",
                           sms({group(5, {stream(one_shot_now_and_then("b.wav"))})}));
  test_support::write_file(root / "TRAINS/TRAINSET/BoxcarB/SOUND/b.wav", wav_bytes());
  test_support::write_file(root / "SOUND/BoxcarB.sms",
                           sms({group(5, {stream(loop_from_start("shared.wav"))})}));
  test_support::write_file(root / "SOUND/shared.wav", wav_bytes());
  // A name that climbs out of the car's folders and the content is not tried, though a file is
  // where the climb would end.
  write_wagon(root, "Climber", "../../../../../../outside.sms");
  test_support::write_file(root / "outside.sms",
                           sms({group(5, {stream(loop_from_start("SOUND/shared.wav"))})}));
  test_support::write_file(root / "TRAINS/CONSISTS/Seeds.con",
                           consist_text("Seeds", {{"DemoBoxcar", "DemoBoxcar", false, 1},
                                                  {"BoxcarB", "BoxcarB", false, 2},
                                                  {"DemoFlat", "DemoFlat", false, 3},
                                                  {"Climber", "Climber", false, 4}}));
  SoundView v(root);
  ASSERT_NE(v.place("Seeds", 300), 0u);
  v.view->player_unit().role = kRoleStanding;
  v.look_at(0, 1);
  FrameSink sink;
  v.frames(60, sink);

  const auto& cars = v.view->player_unit().cars;
  EXPECT_EQ(cars[0].sounds.path.key, "sound/demoboxcar.sms");
  EXPECT_EQ(cars[1].sounds.path.key, "trains/trainset/boxcarb/sound/boxcarb.sms");
  // The flat's own copy does not read: it stays silent although SOUND holds a good one.
  EXPECT_FALSE(cars[2].sounds.source);
  EXPECT_FALSE(cars[3].sounds.source);
  EXPECT_THAT(sink.voices, IsEmpty()) << "no loop of a definition that should not have been read";

  // Cars 0 and 1 of the run: seeds 17 and 7936, so their random clanks fall apart.
  const std::vector<int> first = sink.frames_of(v.clip("SOUND/DemoBoxcar.sms", "DemoClank.wav").get());
  const std::vector<int> second =
      sink.frames_of(v.clip("TRAINS/TRAINSET/BoxcarB/SOUND/BoxcarB.sms", "b.wav").get());
  EXPECT_EQ(first, reference_frames(*v.vfs, "SOUND/DemoBoxcar.sms", 3, 17, "democlank.wav", 60));
  EXPECT_EQ(second,
            reference_frames(*v.vfs, "TRAINS/TRAINSET/BoxcarB/SOUND/BoxcarB.sms", 3, 7936, "b.wav", 60));
  EXPECT_GE(first.size(), 2u);
  EXPECT_NE(first, second);
}

// An activity's "SMSStream" reads a car's sound: the trigger its stream plays, from 1, while it is
// heard; 0 for a stream that plays nothing, one that is not there, a cab set the car has not, and
// a car without sound.
TEST(TrainSounds, AnActivityReadsTheStateOfACarsPlayingStream) {
  const fs::path root = demo_root().copy("sound-streams");
  write_wagon(root, "Looper", "Looper.sms");
  test_support::write_file(
      root / "TRAINS/TRAINSET/Looper/SOUND/Looper.sms",
      sms({group(5, {stream("Discrete_Trigger ( 99 PlayOneShot ( 1 File ( \"l.wav\" -1 ) SelectionMethod ( "
                            "SequentialSelection ) ) )"),
                     stream(loop_from_start("l.wav"))})}));
  test_support::write_file(root / "TRAINS/TRAINSET/Looper/SOUND/l.wav", wav_bytes());
  test_support::write_file(
      root / "TRAINS/CONSISTS/Loops.con",
      consist_text("Loops", {{"Looper", "Looper", false, 1}, {"DemoFlat", "DemoFlat", false, 2}}));
  SoundView v(root);
  ASSERT_NE(v.place("Loops", 300), 0u);
  TrainModel& view = *v.view;
  view.player_unit().role = kRoleStanding;
  view.player_unit().activity_id = 7;
  const auto stream = [&](std::int32_t car, std::int32_t sub, std::string_view kind = "") {
    return view.car_value(7, car, false, kind, "SMSStream", 0, sub);
  };
  EXPECT_EQ(stream(0, 1), 0.0) << "no source yet";
  v.look_at(0, 0);
  FrameSink sink;
  v.frames(10, sink);
  ASSERT_TRUE(view.player_unit().cars[0].sounds.source);
  EXPECT_EQ(stream(0, 1), 1.0) << "its first trigger plays";
  EXPECT_EQ(view.car_value(7, 0, false, "", "smsSTREAM", 0, 1), 1.0);
  EXPECT_EQ(stream(0, 0), 0.0);
  EXPECT_EQ(stream(0, 2), 0.0);
  EXPECT_EQ(stream(0, -1), 0.0);
  EXPECT_EQ(stream(0, 1, "Cabin"), 0.0) << "a standing car has no cab set";
  EXPECT_EQ(stream(1, 0), 0.0) << "the flat has no sound";
  EXPECT_FALSE(view.car_value(7, 2, false, "", "SMSStream", 0, 0)) << "no third car";
}

TEST(TrainSounds, GroupModesFollowTheRoleAndARemoteStoppedEngineTakesTheQuietestGroup) {
  const fs::path root = demo_root().copy("sound-modes");
  test_support::write_file(
      root / "TRAINS/TRAINSET/DemoLoco/SOUND/DemoLoco.sms",
      sms({group(7, {stream(loop_from_start("seven.wav"))}), group(5, {stream(loop_from_start("five.wav"))}),
           group(0, {stream(loop_from_start("zero.wav"))})}));
  for (const char* clip : {"seven.wav", "five.wav", "zero.wav"})
    test_support::write_file(root / "TRAINS/TRAINSET/DemoLoco/SOUND" / clip, wav_bytes());
  struct Case {
    std::uint8_t role;
    bool remote, stopped;
    const char* clip;
  };
  for (const Case c :
       {Case{kRoleDriven, false, false, "seven.wav"}, Case{kRoleStanding, false, false, "five.wav"},
        Case{kRoleStanding, true, false, "seven.wav"}, Case{kRoleStanding, true, true, "zero.wav"}}) {
    SoundView v(root);
    ASSERT_NE(v.place("Demo_Goods", 300), 0u);
    v.view->player_unit().role = c.role;
    v.view->player_unit().remote = c.remote;
    v.view->player_unit().cars[0].cold = c.stopped;
    v.look_at(0, 0);
    FrameSink sink;
    v.frames(2, sink);
    const auto playing = sink.loops_of(v.clip("TRAINS/TRAINSET/DemoLoco/SOUND/DemoLoco.sms", c.clip).get());
    // The driven car's cab set plays its own group beside the exterior one.
    EXPECT_EQ(playing.size(), c.role == kRoleDriven ? 2u : 1u) << c.clip << " remote " << c.remote;
  }
}

TEST(TrainSounds, StraightTrackIsARadiusOfTenThousandKilometres) {
  const fs::path root = demo_root().copy("sound-radius");
  // Full volume only at a radius of 10000000 m.
  test_support::write_file(
      root / "SOUND/DemoBoxcar.sms",
      sms({group(5, {stream(loop_from_start("DemoClank.wav"),
                            "VolumeCurve ( RadiusControlled CurvePoints ( 2 0 0 10000000 1 ) "
                            "Granularity ( 0 ) )")})}));
  SoundView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300), 0u);
  ASSERT_EQ(v.view->player_unit().train->cars()[1].curve_radius, 0.0f);
  v.look_at(0, 1);
  FrameSink sink;
  v.frames(2, sink);
  const auto loops = sink.loops_of(v.clip("SOUND/DemoBoxcar.sms", "DemoClank.wav").get());
  ASSERT_EQ(loops.size(), 2u);
  for (const auto& loop : loops) EXPECT_NEAR(loop.volume, 1.0f, 1e-3f);
}

TEST(TrainSounds, CodesForTheServerStopAt96AndWithoutAnEngineNoQueueGrows) {
  {
    SoundView v(demo_root().root());
    const std::uint64_t id = v.place("Demo_Goods", 300, kRoleDriven);
    ASSERT_NE(id, 0u);
    v.view->network_game.set_for_tests({}, {id});
    auto& car = v.view->player_unit().cars[0];
    for (std::uint32_t code = 1; code <= 97; ++code) car.pending_events.push_back(code);
    FrameSink sink;
    v.frames(1, sink);
    ASSERT_EQ(car.sounds.net_events.size(), 96u);
    EXPECT_EQ(car.sounds.net_events.back(), 96) << "the 97th code is dropped";
    EXPECT_THAT(car.pending_events, IsEmpty());
  }
  testing::FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  for (int i = 0; i < 3; ++i) {
    view.queue_sound_event(8, true);
    view.player_unit().cars[1].track_events.push_back(0);
    view.player_unit().cars[0].append_events(std::vector<std::uint32_t>{48, 49});
    v.frame(0.05f);
    for (const auto& car : view.player_unit().cars) {
      EXPECT_THAT(car.pending_events, IsEmpty());
      EXPECT_THAT(car.cab_events, IsEmpty());
      EXPECT_THAT(car.track_events, IsEmpty());
      for (const auto& list : car.aux_events) EXPECT_THAT(list, IsEmpty());
    }
  }
}

TEST(TrainSounds, ATrainThatLeavesTheRouteFallsSilentOnTheNextFrame) {
  SoundView v(demo_root().root());
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  ASSERT_EQ(v.view->place_consist("Demo_Goods", {4, 100, true}, kRoleStanding), "");
  const std::uint64_t leaving = v.view->units[1].train->id();
  v.look_at(1, 0);
  const auto hum = v.clip("TRAINS/TRAINSET/DemoLoco/SOUND/DemoLoco.sms", "DemoLocoHum.wav");
  FrameSink sink;
  v.frames(1, sink);
  const std::size_t before = sink.loops_of(hum.get()).size();
  ASSERT_GE(before, 1u);
  ASSERT_EQ(v.view->remove_train(leaving), "");
  v.frames(1, sink);
  EXPECT_EQ(sink.loops_of(hum.get()).size(), before - 1) << "its engine's loop was stopped on the engine";
  EXPECT_FALSE(v.view->sounds.holds_retired_sources());
}

TEST(TrainSounds, AClipThatIsThereOnlyCompressedPlaysFromTheCompressedFile) {
  const fs::path root = demo_root().copy("sound-ogg");
  test_support::write_file(root / "SOUND/tone.wav", wav_bytes());
  ASSERT_EQ(
      test_support::run("cd " + test_support::quote(root / "SOUND") + " && oggenc -Q -o only.ogg tone.wav"),
      0);
  fs::remove(root / "SOUND/tone.wav");
  test_support::write_file(root / "SOUND/DemoBoxcar.sms",
                           sms({group(5, {stream(loop_from_start("only.wav"))})}));
  SoundView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300), 0u);
  v.look_at(0, 1);
  const auto clip = v.clip("SOUND/DemoBoxcar.sms", "only.wav");
  ASSERT_TRUE(clip);
  EXPECT_GT(clip->frames, 0u);
  EXPECT_FALSE(v.clip("SOUND/DemoBoxcar.sms", "absent.wav"));
  // A clip name that climbs out of the content is not tried, though the climb ends on a file.
  EXPECT_FALSE(v.clip("SOUND/DemoBoxcar.sms", "../../SOUND/only.wav"));
  EXPECT_TRUE(v.clip("SOUND/DemoBoxcar.sms", "../SOUND/only.wav"));
  FrameSink sink;
  v.frames(1, sink);
  EXPECT_EQ(sink.loops_of(clip.get()).size(), 2u);
}

TEST(TrainSounds, SoundPathsStayInsideTheContent) {
  struct Case {
    const char* folder;
    const char* name;
    const char* path;  // empty: none
  };
  for (const Case c : {Case{"TRAINS/TRAINSET/A/SOUND", "x.sms", "TRAINS/TRAINSET/A/SOUND/x.sms"},
                       Case{"TRAINS/TRAINSET/A/SOUND", "..\\..\\B\\x.sms", "TRAINS/TRAINSET/B/x.sms"},
                       Case{"SOUND", "../../x.sms", ""}, Case{"SOUND", "/etc/x.sms", ""},
                       Case{"SOUND", "C:\\x.sms", ""}, Case{"TRAINS/../SOUND", "x.sms", "SOUND/x.sms"},
                       Case{"TRAINS/../../SOUND", "x.sms", ""}, Case{"SOUND", "", ""}}) {
    const std::optional<core::VirtualPath> path = sound_path_in(c.folder, c.name);
    EXPECT_EQ(path ? path->text : std::string(), c.path) << c.folder << " + " << c.name;
  }
}

TEST(TrainSounds, APointIsInScopeWithinTheRadiusOfTheCarBetweenItsEnds) {
  DemoView v;
  const formats::RoutePosition a{0, 0, 0, 0, 0}, b{0, 0, 0, 0, 10};
  struct Case {
    float x, z;
    bool inside;
  };
  for (const Case c : {Case{2.9f, 5, true}, Case{3.1f, 5, false}, Case{0, -2.9f, true}, Case{0, 13.1f, false},
                       Case{2, 12, true}})
    EXPECT_EQ(v.view->car_in_scope(a, b, c.x, c.z, 3.0f), c.inside) << c.x << " " << c.z;
  // A car shorter than a millimetre counts as its first end; the next tile is 2048 m on.
  EXPECT_TRUE(v.view->car_in_scope(a, a, 0, 2.5f, 3.0f));
  EXPECT_FALSE(v.view->car_in_scope({1, 0, 0, 0, 0}, {1, 0, 0, 0, 10}, 0, 5, 3.0f));
}

}  // namespace
}  // namespace tarvelo::viewer

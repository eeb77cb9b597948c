// The sound sets beside a car's exterior set on demo copies: the driven car's cab set, the aux
// libraries' sounds of a DLL-driven train (with a DLL set that has no host: the sounds then run
// on the inputs alone), car views heard from outside, and the activity's sounds.
#include <string>

#include <gmock/gmock.h>

#include "sound_fixture.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using ::testing::IsEmpty;

// Ends in a slash, so file names can be appended directly.
const std::string kLoco = "TRAINS/TRAINSET/DemoLoco/";

// Writes a definition and its clips into the demo engine's folder.
void write_sms(const fs::path& root, const std::string& path, const std::string& text,
               const std::vector<std::string>& clips) {
  test_support::write_file(root / path, text);
  // The clips go beside the definition, in its own folder. They are all written from wav_bytes(),
  // so the tests tell them apart by clip handle, not by content.
  for (const std::string& clip : clips)
    test_support::write_file(root / fs::path(path).parent_path() / clip, wav_bytes());
}

// In these tests type 0 is a set heard at the listener and type 1 one placed on the car. single
// keeps the set to the car that the engineer drives.
formats::LocomotiveLibrary library(const std::string& sound, std::uint8_t type, bool external = true,
                                   bool single = false) {
  formats::LocomotiveLibrary l;
  l.name = "lib " + sound;
  l.sound = sound;
  l.sound_type = type;
  l.sound_position = {1.0f, 2.0f, 3.0f};
  l.sound_external = external;
  l.sound_single_wagon = single;
  return l;
}

// The root with a consist of three demo engines.
const fs::path& with_three_engines(const fs::path& root) {
  test_support::write_file(root / "TRAINS/CONSISTS/Three.con",
                           consist_text("Three", {{"DemoLoco", "DemoLoco", true, 1},
                                                  {"DemoLoco", "DemoLoco", true, 2},
                                                  {"DemoLoco", "DemoLoco", true, 3}}));
  // Hands the same path back so that ThreeEngines can call this in its base initialiser: the
  // consist is on disk before SoundView gets the root.
  return root;
}

// Three demo engines driven by a DLL set with no host.
struct ThreeEngines : SoundView {
  explicit ThreeEngines(const fs::path& demo_folder) : SoundView(with_three_engines(demo_folder)) {
    EXPECT_NE(place("Three", 300, kRoleDriven), 0u);
    // Comes after place(), since player_unit() is the train that is then put in the DLL group.
    view->dlls.install_for_tests(std::make_unique<LegacyDlls>());
    view->player_unit().dll_group = 0;
  }
  // Gives access to the definition the car was built from. The three cars share a name, yet the
  // tests give each its own list, which relies on every car having a definition of its own.
  std::vector<formats::LocomotiveLibrary>& libraries(std::size_t car) {
    return definition(0, car).engine->aux_libraries;
  }
};

TEST(CabSounds, TheCabSetStopsOffTheDrivenCarAndComesBackWithItsSeed) {
  const fs::path root = demo_root().copy("cab-seed");
  // The cab's own definition, apart from the exterior one: clanks now and then over a loop.
  std::string eng = test_support::read_file(root / (kLoco + "DemoLoco.eng"));
  const std::string named = "Sound ( \"DemoLoco.sms\" )";
  // The name occurs a second time in the engine block, so the search resumes one past the first
  // hit. With no hit at all, npos + 1 wraps to 0 and the search fails again, which the assertion
  // catches.
  const std::size_t engine_block = eng.find(named, eng.find(named) + 1);
  ASSERT_NE(engine_block, std::string::npos);
  eng.replace(engine_block, named.size(), "Sound ( \"Cab.sms\" )");
  test_support::write_file(root / (kLoco + "DemoLoco.eng"), eng);
  write_sms(root, kLoco + "SOUND/Cab.sms",
            sms({group(5, {stream(one_shot_now_and_then("shot.wav")), stream(loop_from_start("hum.wav"))})}),
            {"shot.wav", "hum.wav"});
  // Opened after the edits, so that the view reads the changed engine file.
  SoundView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  v.look_at(0, 0);
  const auto shot = v.clip(kLoco + "SOUND/Cab.sms", "shot.wav");
  const auto hum = v.clip(kLoco + "SOUND/Cab.sms", "hum.wav");
  // The frames in which a reference source with the seed 104729 plays the shot. The view's cab
  // source has to match them frame for frame.
  const std::vector<int> seeded =
      reference_frames(*v.vfs, kLoco + "SOUND/Cab.sms", 2, 104729, "shot.wav", 40);
  // Several shots are needed for the comparison to mean anything; an empty list would also match
  // silence.
  ASSERT_GT(seeded.size(), 3u);

  FrameSink sink;
  v.frames(40, sink);
  EXPECT_EQ(sink.frames_of(shot.get()), seeded);
  EXPECT_EQ(sink.loops_of(hum.get()).size(), 1u);

  v.view->player_unit().role = kRoleStanding;
  v.frames(1, sink);
  EXPECT_THAT(sink.loops_of(hum.get()), IsEmpty()) << "quiet at once";
  EXPECT_FALSE(v.view->player_unit().cars[0].sounds.cab_source);

  v.view->player_unit().role = kRoleDriven;
  // A fresh sink, so the first run's shots do not count. A source that had only paused would go on
  // in the middle of its random sequence and miss the expected frames.
  FrameSink again;
  v.frames(40, again);
  EXPECT_EQ(again.frames_of(shot.get()), seeded) << "a new source with the same seed";
  EXPECT_EQ(again.loops_of(hum.get()).size(), 1u);
}

TEST(CabSounds, FromTheFirstOrLastCarViewEverySetHearsTheOutside) {
  for (const std::uint8_t car_view : std::initializer_list<std::uint8_t>{1, 2}) {
    const fs::path root = demo_root().copy("car-view-sounds");
    // Heard only from outside: the exterior, the cab and an aux set of the driven engine.
    write_sms(root, kLoco + "SOUND/DemoLoco.sms",
              sms({group(5, {stream(loop_from_start("out.wav"))}, "ExternalCam ( )")}), {"out.wav"});
    ThreeEngines v(root);
    // The aux set uses the same file, so one clip handle counts the loops of the exterior, cab and
    // aux sets together.
    v.libraries(0) = {library("SOUND/DemoLoco.sms", 1)};
    v.view->engineer.state_for_tests().mode = kEngineerSeated;
    v.look_at(0, 0);
    const auto out = v.clip(kLoco + "SOUND/DemoLoco.sms", "out.wav");
    FrameSink sink;
    v.frames(2, sink);
    // In the cab the first Unit's sets all hear as the cab does.
    EXPECT_THAT(sink.loops_of(out.get()), IsEmpty());
    v.view->car_views.set_for_tests(car_view);
    v.frames(2, sink);
    // Three exterior sets, one per engine, plus the cab set and the aux set of the driven engine
    // make five.
    EXPECT_EQ(sink.loops_of(out.get()).size(), 5u) << "car view " << int(car_view);
  }
}

TEST(AuxSounds, SeedsByEntryAndCarAmbientAtTheListenerAndSingleWagonOnTheDrivenCarOnly) {
  const fs::path root = demo_root().copy("aux-sounds");
  for (const char* name : {"a", "b"})
    write_sms(root, kLoco + name + ".sms",
              sms({group(5, {stream(one_shot_now_and_then(std::string(name) + ".wav"))})}),
              {std::string(name) + ".wav"});
  // Heard within 20 m only.
  for (const char* name : {"ambient", "near", "solo0", "solo1"})
    write_sms(root, kLoco + name + ".sms",
              sms({group(5, {stream(loop_from_start(std::string(name) + ".wav"))},
                         "ExternalCam ( ) CabCam ( )", 20)}),
              {std::string(name) + ".wav"});
  ThreeEngines v(root);
  // One single-wagon library sits on the driven car and another on the second car, so the same
  // setting is seen both playing and silent.
  v.libraries(0) = {library("solo0.sms", 0, true, true)};
  v.libraries(1) = {library("ambient.sms", 0), library("near.sms", 1), library("solo1.sms", 0, true, true)};
  v.libraries(2) = {library("a.sms", 1), library("b.sms", 1)};
  v.view->engineer.state_for_tests().mode = kEngineerSeated;
  // The eye 150 m from the train.
  v.look_at(0, 1);
  // Far beyond the 20 m limit of the loops, so one that still plays cannot be placed on the train.
  v.camera.distance = 150.0f;
  FrameSink sink;
  v.frames(40, sink);

  const auto clip = [&v](const char* name) {
    return v.clip(kLoco + name + ".sms", std::string(name) + ".wav");
  };
  // a and b stand side by side on the third car and get seeds one apart, so that equal definitions
  // need not sound in step. Neither has the 20 m limit, so both are heard from here.
  EXPECT_EQ(sink.frames_of(clip("a").get()),
            reference_frames(*v.vfs, kLoco + "a.sms", 2, 23721, "a.wav", 40));
  EXPECT_EQ(sink.frames_of(clip("b").get()),
            reference_frames(*v.vfs, kLoco + "b.sms", 2, 23722, "b.wav", 40));
  const auto ambient = sink.loops_of(clip("ambient").get());
  ASSERT_EQ(ambient.size(), 1u) << "at the listener, so within any distance";
  EXPECT_EQ(ambient[0].spatial, audio::kNotPositioned);
  EXPECT_THAT(sink.loops_of(clip("near").get()), IsEmpty()) << "placed on the car, 150 m off";
  // Type 0, so distance does not silence it; what decides is that the seated engineer drives this
  // car.
  EXPECT_EQ(sink.loops_of(clip("solo0").get()).size(), 1u);
  EXPECT_THAT(sink.loops_of(clip("solo1").get()), IsEmpty()) << "not the car the engineer drives";

  // The train keeps its driven role; the engineer's mode alone silences the set, within one frame.
  v.view->engineer.state_for_tests().mode = kEngineerOff;
  v.frames(1, sink);
  EXPECT_THAT(sink.loops_of(clip("solo0").get()), IsEmpty()) << "the engineer left the cab";
}

TEST(AuxSounds, AnAuxOrActivityDefinitionThatDoesNotReadIsToldOnce) {
  const fs::path root = demo_root().copy("aux-broken");
  // After the FF FE mark come one whole code unit and a single byte, five bytes in all. The length
  // is given because the 00 byte would otherwise end the string early.
  test_support::write_file(root / (kLoco + "broken.sms"), std::string("\xff\xfe\x41\x00\x42", 5));
  ThreeEngines v(root);
  v.libraries(1) = {library("broken.sms", 1)};
  // The reference holds as long as nothing more is added to this car's activity_sounds.
  ActivitySound& missing = v.view->player_unit().cars[2].activity_sounds.emplace_back();
  missing.index = 3;
  missing.path = *core::VirtualPath::parse("ROUTES/Demo/SOUND/none.sms");
  v.look_at(0, 0);
  ::testing::internal::CaptureStdout();
  FrameSink sink;
  // Three frames, yet one message for each broken definition: a failure is not told again in the
  // next frame.
  v.frames(3, sink);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Compared as a whole, so a repeated line, another order or further output fails the test.
  EXPECT_EQ(out,
            "aux sound TRAINS/TRAINSET/demoloco/broken.sms: UTF-16LE file has an odd byte count.\n"
            "activity sound ROUTES/Demo/SOUND/none.sms: Not found: ROUTES/Demo/SOUND/none.sms\n");
  EXPECT_FALSE(missing.source);
}

}  // namespace
}  // namespace tarvelo::viewer

// The route scene attached on lavapipe over a route written by the test, with a sound engine that
// mixes without a device: the world sounds exist only with the engine, are heard near the camera,
// move with the origin and are stopped by detach; the signal view gets its train callbacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "headless_ui.h"
#include "isolated_settings.h"
#include "network_builder.h"
#include "offscreen_target.h"
#include "route_scene_peer.h"
#include "sound_fixture.h"
#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/formats/world/world_tile_name.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using renderer::testing::test_gpu;
using simulation::testing::at_end;
using simulation::testing::at_start;

constexpr WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;

// 100 m of track between two ends.
std::unique_ptr<simulation::TrackNetwork> one_track() {
  simulation::testing::NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  b.end_node(3, {at_end(2)});
  return b.build();
}

struct SoundScene : ::testing::Test {
  test_support::TempDir dir{"tarvelo-scene-sounds"};
  std::unique_ptr<renderer::ModelRenderer> models;
  std::unique_ptr<RouteScene> scene;
  ViewerCamera camera;

  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / path, std::ios::binary) << bytes;
  }
  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    // One looping source 1010 m east of the route start: out of hearing until the camera comes.
    write("ROUTES/T/WORLD/" + formats::world_tile_file_name(0, 0) + "s",
          "SIMISA@@@@@@@@@@JINX0w0t______\n\nTr_Worldsoundfile (\n"
          "\tSoundSource ( UiD ( 1 ) Position ( 1010 0 0 ) FileName ( loop.sms ) )\n)\n");
    write("ROUTES/T/SOUND/loop.sms", testing::script_looping("loop.wav"));
    write("ROUTES/T/SOUND/loop.wav", testing::wav_bytes());
    SceneSetup setup;
    setup.vfs = std::make_shared<core::Vfs>();
    setup.vfs->mount_folder(dir.path(), {});
    setup.vfs->rebuild_index();
    scene = std::make_unique<RouteScene>(setup, *core::VirtualPath::parse("ROUTES/T"),
                                         formats::RoutePosition{}, EnvironmentEntries{}, one_track());
    models = std::make_unique<renderer::ModelRenderer>(test_gpu().device, format);
  }
  void TearDown() override {
    if (scene) scene->detach();
  }
  void attach(audio::AudioEngine* engine) {
    const SceneGpu gpu{test_gpu().device, format, models.get(), engine};
    EXPECT_EQ(scene->attach(gpu, camera), "");
  }
  void frame() {
    SceneClock clock;
    clock.dt = 0.02f;
    scene->update(*models, camera, clock, SceneInput{});
  }
  std::string panel() {
    set_language(1);
    testing::HeadlessUi ui;
    const std::string text = ui.frame([&] { scene->draw_panel(camera); });
    set_language(0);
    return text;
  }
};

TEST_F(SoundScene, TheWorldSoundsAreHeardNearTheCameraMoveWithTheOriginAndStopAtDetach) {
  audio::EngineOptions options;
  options.use_device = false;
  audio::AudioEngine engine(options);
  attach(&engine);
  RouteScenePeer peer{*scene};
  ASSERT_NE(peer.world_sounds(), nullptr);
  frame();
  EXPECT_EQ(engine.voice_count(), 0u);  // 1010 m off

  // Past 1000 m the frame moves to the camera, and the source with it: now 10 m away.
  camera.fly_position.x = 1000.4f;
  frame();
  ASSERT_EQ(peer.world_sounds()->source_positions().size(), 1u);
  EXPECT_NEAR(peer.world_sounds()->source_positions()[0][0], 10.0f, 1e-3f);
  EXPECT_EQ(engine.voice_count(), 1u);
  EXPECT_NE(panel().find("World sounds: 1 sources (1 active, 1 voices), 1 scripts, 1 clips"),
            std::string::npos);

  scene->detach();
  EXPECT_EQ(peer.world_sounds(), nullptr);
  EXPECT_EQ(peer.audio(), nullptr);
  // A loop left playing never ends; a stopped one plays out its clip.
  engine.render(engine.sample_rate());
  engine.reap_finished_voices();
  EXPECT_EQ(engine.voice_count(), 0u);
  scene.reset();
}

TEST_F(SoundScene, WithoutAnEngineThereAreNoWorldSoundsAndTheSignalCallbacksFindNoTrains) {
  attach(nullptr);
  RouteScenePeer peer{*scene};
  EXPECT_EQ(peer.world_sounds(), nullptr);
  camera.fly_position.x = 1000.4f;
  frame();
  frame();
  EXPECT_EQ(panel().find("World sounds:"), std::string::npos);

  // A scene made without trains: the callbacks are there and say no.
  ASSERT_NE(peer.signals(), nullptr);
  const SignalView& signals = *peer.signals();
  ASSERT_TRUE(signals.train_distance && signals.driven_train);
  const simulation::Train train({}, simulation::TrainSettings{});
  EXPECT_EQ(signals.train_distance(train), std::nullopt);
  EXPECT_FALSE(signals.driven_train(train));
}

}  // namespace
}  // namespace tarvelo::viewer

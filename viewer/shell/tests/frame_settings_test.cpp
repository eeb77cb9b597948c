// The live settings at the start of a run: defaults, settings keys and options in their order of
// precedence, the shadow and effect option texts, and the switches copied every frame.

#include <gtest/gtest.h>

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/viewer/shell/frame/frame_settings.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/window/frame_near_plane.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {
namespace {

// A scene the player sits in the cab of, or not.
struct SeatScene : ViewerScene {
  // Changed by the test between cases; the other overrides do nothing, so this flag is all that
  // the near plane can learn from the scene.
  bool seated = false;
  std::string_view display_name() const override { return "seat"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const FrameView&) override {}
  bool seated_in_cab() const override { return seated; }
};

TEST(FrameNearPlane, TheCabsOwnOnlyWhileSeatedAndSet) {
  ViewerCamera camera;
  camera.distance = 10;  // the camera's own: 0.02 m
  SeatScene scene;
  FrameSettings live;
  // A setting of 0 means unset: the second row is seated and still gets the camera's 0.02. The
  // third row has a setting but nobody seated, and gets the camera's value as well.
  const struct {
    bool seated;
    float setting, near;
  } cases[] = {{true, 0.2f, 0.2f}, {true, 0.0f, 0.02f}, {false, 0.2f, 0.02f}, {false, 0.0f, 0.02f}};
  for (const auto& c : cases) {
    scene.seated = c.seated;
    live.cab_near_plane = c.setting;
    EXPECT_FLOAT_EQ(frame_near_plane(live, scene, camera), c.near) << c.seated << " " << c.setting;
  }
}

TEST(FrameSettingsStart, DefaultsThenKeysThenOptions) {
  WindowOptions options;
  StartFacts facts;
  facts.vsync_switchable = true;
  facts.backend_name = "Vulkan";
  // Neither settings keys nor a config.ini field of view are given, so whatever follows comes from
  // the defaults, the options and the start facts.
  const FrameSettings plain = start_frame_settings(options, facts, {}, std::nullopt);
  EXPECT_TRUE(plain.parallel_recording);  // an absent key keeps its default
  EXPECT_TRUE(plain.multi_draw);
  EXPECT_FLOAT_EQ(plain.fov, 48.7f);
  EXPECT_EQ(plain.window_mode, WindowMode::windowed);
  // The full-screen kind is held apart from the current mode: a windowed start has plain
  // fullscreen here, while the borderless start below changes both.
  EXPECT_EQ(plain.fullscreen_mode, WindowMode::fullscreen);
  EXPECT_TRUE(plain.depth_readable);
  EXPECT_TRUE(plain.vsync_switchable);
  EXPECT_EQ(plain.backend_name, "Vulkan");

  // Several values are meant to be corrected: "yes" is not "1", a near plane of 0.9 is cut to 0.3
  // and a field of view of 120 to 100.
  const SettingsMap keys{{"parallel_recording", "0"}, {"multi_draw", "yes"}, {"fps_counter", "1"},
                         {"cab_near_plane", "0.9"},   {"backend", "opengl"}, {"fov", "120"}};
  // The options pass through limits too: 10 frames a second is raised to 30, a light range of 5000
  // cut to 3000, a headlight reach of 0.5 raised to 1 and 9 lamp shadows cut to 8.
  options.fps_limit = 10;
  options.window_mode = WindowMode::borderless;
  options.light_range = 5000;
  options.headlight_reach = 0.5f;
  options.lamp_shadows = 9;
  options.paused = true;
  facts.opengl = true;
  FrameSettings s = start_frame_settings(options, facts, keys, 30.0f);
  EXPECT_FALSE(s.parallel_recording);
  EXPECT_FALSE(s.multi_draw);  // only "1" is on
  EXPECT_TRUE(s.fps_counter);
  EXPECT_FLOAT_EQ(s.cab_near_plane, 0.3f);
  EXPECT_EQ(s.backend_choice, 3);
  EXPECT_FLOAT_EQ(s.fov, 100.0f);  // the setting before config.ini's value
  EXPECT_EQ(s.fps_limit, 30);
  EXPECT_EQ(s.window_mode, WindowMode::borderless);
  EXPECT_EQ(s.fullscreen_mode, WindowMode::borderless);
  EXPECT_FLOAT_EQ(s.light_range, 3000.0f);
  EXPECT_FLOAT_EQ(s.headlight_reach, 1.0f);
  EXPECT_EQ(s.lamp_shadows, 8);
  EXPECT_TRUE(s.paused);
  // Depth was readable in the first run; here the start facts say OpenGL, and it is not.
  EXPECT_FALSE(s.depth_readable);

  // The keys still say "0" and "yes", which both read as off, so a true result can only come from
  // the options.
  options.parallel_recording = true;
  options.multi_draw = true;
  options.capture_path = "c.ppm";  // a capture run keeps its window
  s = start_frame_settings(options, facts, keys, std::nullopt);
  EXPECT_TRUE(s.parallel_recording);
  EXPECT_TRUE(s.multi_draw);
  EXPECT_TRUE(s.window_mode_fixed);
  // The options still ask for borderless from the earlier step, but the capture path overrides
  // that and keeps the run windowed.
  EXPECT_EQ(s.window_mode, WindowMode::windowed);
}

TEST(FrameSettingsStart, SavedGraphicsChoicesGoLiveBeforeTheOptions) {
  WindowOptions options;
  // The same quantity is given twice, 1 as an option and 6 as a saved key, to show that the live
  // value and the saved record may differ. An option for one run must not turn into the saved
  // choice.
  options.lamp_shadows = 1;
  const SettingsMap keys{
      {"native_sky", "0"}, {"exposure", "2.5"}, {"lamp_shadows", "6"}, {"msaa_samples", "8"}};
  const FrameSettings s = start_frame_settings(options, StartFacts{}, keys, std::nullopt);
  EXPECT_FALSE(s.native_sky);
  EXPECT_FLOAT_EQ(s.exposure, 2.5f);
  EXPECT_EQ(s.lamp_shadows, 1);           // the option over the saved key
  EXPECT_EQ(s.graphics.lamp_shadows, 6);  // the record keeps what was saved
  EXPECT_EQ(s.graphics.msaa_samples, 8);
  EXPECT_FALSE(s.graphics.native_sky);
}

// A setting that is no number counts as absent, so "abc" falls through to the config value and
// then to 48.7. The result is held between 15 and 100 degrees, whichever source it came from: 5
// gives 15 and 1000 gives 100.
TEST(FrameSettingsStart, FieldOfViewFromTheSettingElseConfigElseDefault) {
  EXPECT_FLOAT_EQ(start_fov("55.5", 70.0f), 55.5f);
  EXPECT_FLOAT_EQ(start_fov(std::nullopt, 70.0f), 70.0f);
  EXPECT_FLOAT_EQ(start_fov(std::nullopt, 5.0f), 15.0f);
  EXPECT_FLOAT_EQ(start_fov("abc", 1000.0f), 100.0f);
  EXPECT_FLOAT_EQ(start_fov("abc", std::nullopt), 48.7f);
  EXPECT_FLOAT_EQ(start_fov(std::nullopt, std::nullopt), 48.7f);
}

TEST(FrameSettingsStart, ShadowSettingsNeedExactlyFourNumbers) {
  struct Case {
    const char* text;
    bool applied;
    float distance;
    std::uint32_t quality;
    std::int32_t cascades;
    float softness;
  };
  // Quality has three steps, and anything between the outer ones becomes the middle one: 1025 and
  // 4095 both give 2048, and only 4096 gives 4096. The first two rows also push the other numbers
  // past their limits, such as a distance of 50 raised to 100 and a softness of 9 cut to 4.
  for (const Case& c :
       {Case{"50,1024,1,0.1", true, 100, 1024, 2, 0.5f}, Case{"2000,1025,9,9", true, 1000, 2048, 4, 4},
        Case{"300,4095,3,1", true, 300, 2048, 3, 1}, Case{"300,4096,3,1", true, 300, 4096, 3, 1},
        Case{"300,2048,3", false, 250, 2048, 3, 1}, Case{"300,x,3,1", false, 250, 2048, 3, 1},
        Case{"", false, 250, 2048, 3, 1}}) {
    // A fresh object for each case lets a rejected text show the defaults 250, 2048, 3 and 1. For
    // "300,x,3,1" this proves that the valid 300 was not applied before the bad number was found.
    FrameSettings s;
    EXPECT_EQ(apply_shadow_settings(c.text, s), c.applied) << c.text;
    EXPECT_FLOAT_EQ(s.shadow_distance, c.distance) << c.text;
    EXPECT_EQ(s.shadow_quality, c.quality) << c.text;
    EXPECT_EQ(s.shadow_cascades, c.cascades) << c.text;
    EXPECT_FLOAT_EQ(s.shadow_softness, c.softness) << c.text;
  }
}

TEST(FrameSettingsStart, EffectNamesAreFoundAnywhereAndMissingOnesSwitchOff) {
  FrameSettings s;
  // The option states the whole set of effects: shadows and aerial are not named, so they go off
  // rather than keep their former values.
  apply_effects_option("show-ao,clusters", s);
  EXPECT_FALSE(s.effect_shadows);
  EXPECT_TRUE(s.effect_clusters);
  EXPECT_TRUE(s.effect_ao);  // a plain search: "show-ao" holds "ao"
  EXPECT_FALSE(s.effect_aerial);
  EXPECT_TRUE(s.show_ao);
  // The same object is used again, so the empty text has to clear what the first call switched on.
  apply_effects_option("", s);
  EXPECT_FALSE(s.effect_clusters || s.effect_ao || s.show_ao);
}

TEST(FrameSettingsStart, SwitchesReachTheirProcessWidePlaces) {
  FrameSettings s;
  s.physical_falloff = true;
  s.night_ambient = 0.5f;
  // Darkness and cloud cover are percentages in the live settings but fractions where they are
  // published: 50 becomes 0.5 and 25 becomes 0.25.
  s.cloud_shadow_darkness = 50.0f;
  s.screen_supersampling = false;
  s.forest_clearance_distance = 7.0f;
  s.cloud_cover_weather = false;
  s.cloud_cover = 25.0f;
  publish_frame_switches(s);
  EXPECT_TRUE(renderer::shading_switches().physical_light_falloff);
  EXPECT_FLOAT_EQ(renderer::shading_switches().night_ambient, 0.5f);
  EXPECT_FLOAT_EQ(renderer::cloud_shadow_settings().darkness, 0.5f);
  EXPECT_TRUE(renderer::cloud_shadow_settings().enabled);
  publish_frame_switches(s, false);  // the RTS look: nothing reads the map
  EXPECT_FALSE(renderer::cloud_shadow_settings().enabled);
  // Publishing again without the second argument must bring the cloud shadows back: the false
  // belonged to that one call and is not remembered.
  publish_frame_switches(s);
  EXPECT_FALSE(renderer::screen_supersampling());
  EXPECT_FLOAT_EQ(renderer::forest_clearance_distance(), 7.0f);
  EXPECT_FLOAT_EQ(scene_switches().cloud_cover, 0.25f);

  s.forest_clearance = false;
  s.cloud_cover_weather = true;
  s.screen_supersampling = true;
  publish_frame_switches(s);
  // The distance is still 7 in the settings; a switched-off clearance is published as distance 0.
  EXPECT_FLOAT_EQ(renderer::forest_clearance_distance(), 0.0f);
  // When the weather decides the cover, -1 is published in place of a fraction, although
  // cloud_cover still holds 25.
  EXPECT_FLOAT_EQ(scene_switches().cloud_cover, -1.0f);
  EXPECT_TRUE(renderer::screen_supersampling());
}

// The record's choices reach the live fields and come back whole; the anti-aliasing and the HDR
// choice stay with the record, apart from the surface's own HDR state.
TEST(FrameSettings, GraphicsRecordRoundTripsThroughTheLiveFields) {
  GraphicsSettings chosen;
  // The preset comes first and the single changes after it, so they stand whatever the preset
  // sets. It supplies the 4096 and the 8 lamp shadows checked below.
  apply_quality_preset(chosen, 3);
  chosen.exposure = 2.5f;
  chosen.native_water = false;
  chosen.reshade_depth = true;
  chosen.msaa_samples = 8;
  chosen.hdr = true;
  FrameSettings live;
  // Differs from the chosen 8, so the last checks can tell that the live record's own sample count
  // was kept.
  live.graphics.msaa_samples = 2;
  apply_graphics_settings(live, chosen);
  EXPECT_EQ(live.shadow_quality, 4096);
  EXPECT_EQ(live.lamp_shadows, 8);
  EXPECT_FALSE(live.native_water);
  EXPECT_FALSE(live.hdr);
  const GraphicsSettings back = graphics_settings_of(live);
  // The casts limit the comparison to the shared base part. The whole records differ, since
  // msaa_samples and hdr do not travel through the live fields.
  EXPECT_EQ(static_cast<const GraphicsChoices&>(back), static_cast<const GraphicsChoices&>(chosen));
  EXPECT_EQ(back.msaa_samples, 2);
  EXPECT_FALSE(back.hdr);
}

}  // namespace
}  // namespace tarvelo::viewer

// The window loop's pieces that need neither a window nor a GPU: camera, clock, field of view,
// statistics, saved geometry, surface choices and the shape scene's animation step.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/scenes/scene/shape_scene.h"
#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/view_saving.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"
#include "tarvelo/viewer/shell/window/window_input.h"
#include "tarvelo/viewer/shell/window/window_surface.h"

namespace tarvelo::viewer {
namespace {

TEST(ViewerCamera, MouseAndWheelStayInTheirRanges) {
  ViewerCamera c;
  c.drag(0, 1e6);
  // The limit of 1.45 rad, about 83 degrees, stops short of straight up and down, where the view
  // would have no clear upward direction.
  EXPECT_FLOAT_EQ(c.pitch, 1.45f);
  c.drag(0, -1e6);
  EXPECT_FLOAT_EQ(c.pitch, -1.45f);
  const float yaw = c.yaw;
  c.zoom = 4;  // slower at zoom
  c.drag(100, 0);
  // The turn per pixel is divided by the zoom: 100 pixels give 0.8 rad at zoom 1 and 0.2 rad at
  // zoom 4.
  EXPECT_NEAR(c.yaw - yaw, 100 * 0.008 / 4, 1e-6);

  // The same turn of the wheel brings the camera nearer or raises the zoom, so a positive value
  // ends at the smallest distance but at the largest zoom.
  c.wheel_distance(1e4);
  EXPECT_FLOAT_EQ(c.distance, 0.1f);
  c.wheel_distance(-1e4);
  EXPECT_FLOAT_EQ(c.distance, 100000.0f);
  c.wheel_zoom(1e3);
  EXPECT_FLOAT_EQ(c.zoom, 10.0f);
  c.wheel_zoom(-1e3);
  EXPECT_FLOAT_EQ(c.zoom, 1.0f);
}

TEST(ViewerCamera, HeadPitchIsHeldWithinItsLimitAndFlyingKeepsTheView) {
  ViewerCamera c;
  c.flying = true;
  c.fly_position = {1, 2, 3};
  c.pitch = 1.4f;
  c.head_pitch = 1.0f;  // would look past straight down
  const glm::mat4 with_head = c.view_matrix();
  // The limit holds for the sum of both pitches: 1.4 + 0.15 is 1.55 rad. The 2.4 rad of the case
  // above must be cut to the same view, so the two matrices are compared element by element.
  c.head_pitch = 0.15f;  // exactly at the limit
  const glm::mat4 at_limit = c.view_matrix();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(with_head[i][j], at_limit[i][j], 1e-5);

  ViewerCamera orbit;
  const glm::vec3 eye = orbit.eye();
  orbit.toggle_fly();
  EXPECT_TRUE(orbit.flying);
  // Flying starts from the orbit's eye, so the picture must not jump and the comparison is exact.
  EXPECT_EQ(orbit.eye(), eye);
  orbit.toggle_fly();
  // Leaving flight puts the target back in front of the eye at the orbit distance. That is the
  // origin again, apart from rounding, since nothing moved in between.
  EXPECT_NEAR(glm::length(orbit.target), 0.0f, 1e-4);
  // The eye in front of the camera lands on the centre of the picture, near the far depth 0..1.
  const glm::mat4 vp = reverse_depth_projection(1.0f, 1.5f, 0.05f, 240.0f) * orbit.view_matrix();
  const glm::vec4 clip = vp * glm::vec4(orbit.target, 1.0f);
  EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-5);
  EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-5);
  EXPECT_GT(clip.z / clip.w, 0.0f);
  EXPECT_LT(clip.z / clip.w, 1.0f);
}

TEST(FieldOfView, OneStepAtOnceThenThirtyASecondAfterHalfASecond) {
  FovRepeat repeat;
  float fov = 48.0f;
  // The first step of half a degree comes with the press itself, even when no time has passed. The
  // result is false because the value is not to be saved while the key is down.
  EXPECT_FALSE(step_field_of_view(repeat, fov, true, false, 0.0));
  EXPECT_FLOAT_EQ(fov, 47.5f);
  EXPECT_FALSE(step_field_of_view(repeat, fov, true, false, 0.49));
  EXPECT_FLOAT_EQ(fov, 47.5f);
  EXPECT_FALSE(step_field_of_view(repeat, fov, true, false, 0.51));  // 1.0 s held: 0.5 s of repeats
  // Half a second of repeats at thirty a second is 15 steps, and the one due at the 0.5 s mark
  // itself makes 16. That is 8 degrees, down to 39.5.
  EXPECT_FLOAT_EQ(fov, 47.5f - 0.5f * 16);
  // The release returns true a single time, so the caller writes the setting once and not for each
  // repeat.
  EXPECT_TRUE(step_field_of_view(repeat, fov, false, false, 0.1));  // released: saved once
  EXPECT_FALSE(step_field_of_view(repeat, fov, false, false, 0.1));
  fov = 15.0f;
  step_field_of_view(repeat, fov, true, true, 0.0);  // narrower wins, and stops at 15
  EXPECT_FLOAT_EQ(fov, 15.0f);
}

// F7 with the modifiers the keys help names: Ctrl+Alt+F7 and Ctrl+Shift+F7 open the Track control
// window (a Linux desktop keeps Ctrl+Alt+F7), Ctrl+F7 and F7 keep their own windows; keys a DLL's
// cab takes over are silent in it, and an action asked for by name fires whatever the keys.
TEST(SceneBindings, ModifiersChooseTheActionOfAKey) {
  using A = SceneAction;
  // The modifiers have to match as a whole: Alt+F7 fires nothing, although F7 alone and
  // Ctrl+Alt+F7 both do. In a DLL's cab L falls silent while keypad 3 still opens the car menu.
  const struct {
    int key;
    bool ctrl, alt, shift, dll_cab;
    std::vector<A> fired;
  } cases[] = {
      {GLFW_KEY_F7, true, true, false, false, {A::track_control}},
      {GLFW_KEY_F7, true, false, true, false, {A::track_control}},
      {GLFW_KEY_F7, true, false, false, false, {A::signal_names}},
      {GLFW_KEY_F7, false, false, false, false, {A::station_names}},
      {GLFW_KEY_F7, false, true, false, false, {}},
      {GLFW_KEY_F5, false, false, true, false, {A::car_info_pages}},
      {GLFW_KEY_F5, true, false, false, false, {A::limits_window}},
      {GLFW_KEY_KP_5, true, false, false, false, {A::tape}},
      {GLFW_KEY_KP_5, false, false, false, false, {A::tape_status}},
      {GLFW_KEY_L, false, false, false, false, {A::labels}},
      {GLFW_KEY_L, false, false, false, true, {}},
      {GLFW_KEY_KP_3, false, false, false, true, {A::car_menu}},
  };
  for (const auto& c : cases) {
    SceneInput input;
    input.keys.press(c.key);
    input.keys.ctrl = c.ctrl;
    input.keys.alt = c.alt;
    input.keys.shift = c.shift;
    input.keys.dll_cab = c.dll_cab;
    const ActionSet<A> fired = scene_actions(input);
    // Goes through the actions up to animation_back and not just the expected ones, so an action
    // that fires in addition fails the case too.
    for (int a = 0; a <= static_cast<int>(A::animation_back); ++a) {
      const bool expected = std::find(c.fired.begin(), c.fired.end(), static_cast<A>(a)) != c.fired.end();
      EXPECT_EQ(fired[static_cast<A>(a)], expected) << "key " << c.key << ", action " << a;
    }
  }
  SceneInput asked;
  asked.keys.dll_cab = true;
  asked.keys.ask("labels");
  // The cab silences keys only, so the action asked for by name comes through, and it brings no
  // other along.
  EXPECT_TRUE(scene_actions(asked)[A::labels]);
  EXPECT_FALSE(scene_actions(asked)[A::track_lines]);
  // A held key fires each frame it is held; a pressed one only the frame it goes down.
  SceneInput held;
  held.keys.hold(GLFW_KEY_UP);
  held.keys.hold(GLFW_KEY_KP_2);
  EXPECT_TRUE(scene_actions(held)[A::animation_forward]);
  EXPECT_FALSE(scene_actions(held)[A::flashlight]);
}

TEST(SceneClock, StepsAreClampedHeldAndWrapped) {
  struct Case {
    const char* name;
    ClockStep step;
    double start;
    double expected;
    float dt;
  };
  const Case cases[] = {
      {"a hitch moves 0.1 s", {0.25}, 100.0, 100.2, 0.1f},
      {"paused", {0.05, true}, 100.0, 100.0, 0.0f},
      {"the scene holds the time", {0.05, false, true}, 100.0, 100.0, 0.0f},
      {"the status holds the clock", {0.05, false, false, true}, 100.0, 100.0, 0.0f},
      {"past midnight", {0.1}, 86399.9, 0.1, 0.1f},
      {"server time replaces the clock", {0.05, false, false, false, false, 500.0}, 100.0, 500.1, 0.05f},
  };
  for (const Case& c : cases) {
    // The clock runs at twice real time here, in season 3 and weather 1. The hitch of 0.25 s is
    // cut to 0.1 s and moves the day by 0.2 s, while dt stays 0.1 because the rate does not scale
    // it. Past midnight, 86399.9 + 0.2 wraps to 0.1. Server time replaces the start before the
    // step is added: 500 + 0.05 * 2 is 500.1.
    ClockState clock{c.start, 2.0f, 3, 1};
    const SceneClock out = advance_clock(clock, c.step);
    EXPECT_NEAR(out.time_of_day, c.expected, 1e-6) << c.name;
    EXPECT_FLOAT_EQ(out.dt, c.dt) << c.name;
    EXPECT_EQ(out.seconds, int(out.time_of_day)) << c.name;
    EXPECT_EQ(out.season, 3);
    EXPECT_EQ(out.weather, 1);
  }
  ClockState backwards{5.0, -100.0f};
  // A negative rate wraps the other way: 5 - 100 * 0.1 is -5, which is 86395 of the day before.
  EXPECT_NEAR(advance_clock(backwards, {0.1}).time_of_day, 86395.0, 1e-6);
}

TEST(FrameStats, PublishesEveryThirtySecondFrameOfSixteenMilliseconds) {
  FrameStats stats;
  std::array<double, stage_count> stages{};
  stages[0] = 0.004;
  int published_at = 0;
  for (int i = 1; i <= 64; ++i) {
    // Frame 40 is the hitch. It comes after the first publication at frame 32, so it counts
    // towards the second one, which falls within the 64 frames.
    const bool published = stats.add(i == 40 ? 0.2 : 0.016, stages, GpuResults{});
    if (published && !published_at) published_at = i;
  }
  EXPECT_EQ(published_at, 32);
  EXPECT_NEAR(stats.worst_ms, 200.0, 1e-9);  // the hitch shows in the next publication only
  // The hitch is still in the figures, so the averages below need fresh statistics.
  stats = {};
  for (int i = 0; i < 32; ++i) stats.add(0.016, stages, GpuResults{});
  // 1 / 0.016 is 62.5 frames a second. The stage times are averaged per frame and given in
  // milliseconds, so 0.004 s in each frame is published as 4 and not as a sum.
  EXPECT_NEAR(stats.fps, 62.5, 1e-9);
  EXPECT_NEAR(stats.avg_ms, 16.0, 1e-9);
  EXPECT_NEAR(stats.stage_ms[0], 4.0, 1e-9);
  // Publishing starts the next period, so the count of frames is back at zero.
  EXPECT_EQ(stats.frames, 0);
  EXPECT_EQ(std::string(stage_name(14)), "submit");
}

TEST(WindowGeometry, SavedValuesAreClampedAndPositionsOffMonitorsDropped) {
  // The fields are x, y, width, height and the maximized flag. A size below 320 by 200 is raised
  // to it rather than refused.
  const auto small = parse_window_geometry("window_game", "100 100 100 100 0");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 320);
  EXPECT_EQ(small->height, 200);
  EXPECT_FALSE(small->maximized);
  const auto wide = parse_window_geometry("window_game", "0 0 99999 720 1");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 16384);
  EXPECT_TRUE(wide->maximized);
  // The text is written from the clamped values, so a bad width does not survive the next save.
  EXPECT_EQ(wide->text(), "0 0 16384 720 1");
  // All five fields are needed; a line with four is refused as a whole, as is one that holds no
  // numbers.
  EXPECT_FALSE(parse_window_geometry("window_game", "1 2 3 4"));
  EXPECT_FALSE(parse_window_geometry("window_game", "a b c d e"));

  const std::vector<MonitorArea> screen{{0, 0, 1280, 1024}};
  WindowGeometry g;
  g.width = 800;
  g.height = 600;
  // At least 100 pixels of the width must be on the screen: 1180 + 100 is its right edge, and -700
  // + 800 leaves 100 at the left. Vertically y may run from 15 to 1039, the screen's 0 to 1024
  // moved down by 15, so what has to be visible lies above the window's y and not in its lower
  // part.
  for (const auto& [x, y, on] : std::vector<std::tuple<int, int, bool>>{{100, 100, true},
                                                                        {1180, 100, true},
                                                                        {1181, 100, false},
                                                                        {-700, 100, true},
                                                                        {-701, 100, false},
                                                                        {100, 15, true},
                                                                        {100, 14, false},
                                                                        {100, 1039, true},
                                                                        {100, 1040, false},
                                                                        {-20000, -20000, false}}) {
    g.x = x;
    g.y = y;
    EXPECT_EQ(position_on_monitors(g, screen), on) << x << " " << y;
  }
  EXPECT_STREQ(window_mode_name(WindowMode::fullscreen), "fullscreen");
  EXPECT_STREQ(window_mode_label(WindowMode::borderless), "Borderless window");
}

TEST(WindowSurface, PrefersBgraAndTheFastestUncappedMode) {
  const WGPUTextureFormat both[] = {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_BGRA8Unorm};
  // BGRA wins although it is listed second. When neither 8-bit format is offered, the surface's
  // first one is taken.
  EXPECT_EQ(pick_surface_format(both, 2), WGPUTextureFormat_BGRA8Unorm);
  const WGPUTextureFormat neither[] = {WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_RGB10A2Unorm};
  EXPECT_EQ(pick_surface_format(neither, 2), WGPUTextureFormat_RGBA16Float);
  const WGPUPresentMode all[] = {WGPUPresentMode_Fifo, WGPUPresentMode_Mailbox, WGPUPresentMode_Immediate};
  // The count cuts the list from its end, so each line removes the best mode left: immediate, then
  // mailbox, then fifo.
  EXPECT_EQ(best_uncapped_mode(all, 3), WGPUPresentMode_Immediate);
  EXPECT_EQ(best_uncapped_mode(all, 2), WGPUPresentMode_Mailbox);
  EXPECT_EQ(best_uncapped_mode(all, 1), WGPUPresentMode_Fifo);
}

TEST(ShapeScene, TheOrbitFitsTheBoxOfTheVertices) {
  // Two opposite corners are enough, as only the lowest and highest coordinates of the vertices
  // matter.
  const auto box = [](glm::vec3 low, glm::vec3 high) {
    formats::ShapeModel shape;
    for (const glm::vec3& p : {low, high}) {
      formats::ShapeVertex v;
      v.position = {p.x, p.y, p.z};
      shape.vertices.push_back(v);
    }
    return shape;
  };
  ViewerCamera camera;
  orbit_shape(box({0, 0, 0}, {0.2f, 0.1f, 0.2f}), camera);
  EXPECT_FLOAT_EQ(camera.distance, 1.0f);  // a small shape is seen from 1 m
  orbit_shape(box({-5, 0, -2}, {5, 3, 2}), camera);
  // The sides are 10, 3 and 4 m, and 16 is 1.6 times the longest. The target is the middle of the
  // box, at half its height of 3 m.
  EXPECT_FLOAT_EQ(camera.distance, 16.0f);
  EXPECT_EQ(camera.target, glm::vec3(0, 1.5f, 0));
  EXPECT_FLOAT_EQ(camera.yaw, 0.7f);  // the direction stays
  // A shape without vertices has no box, so the camera keeps its distance from the call before.
  orbit_shape(formats::ShapeModel{}, camera);
  EXPECT_FLOAT_EQ(camera.distance, 16.0f);
}

// The path as it is, the camera's place, and the frame line only for a shape that animates; the
// texts in the player's language.
TEST(ShapeScene, ThePanelLinesNameThePathThePlaceAndTheFrame) {
  set_language(1);
  // The place is rounded to one decimal and the frame to two. The path goes through unchanged,
  // Cyrillic letters included.
  EXPECT_EQ(shape_panel_lines("GLOBAL/SHAPES/Кубик.s", {1.25f, -2.0f, 30.04f}, 1.5f, 30),
            (std::vector<std::string>{"GLOBAL/SHAPES/Кубик.s", "XYZ: 1.2, -2.0, 30.0",
                                      "Animation frame 1.50 of 30 (Up/Down)"}));
  // With no frames to animate the third line is left out, so only the path and the place remain.
  EXPECT_EQ(shape_panel_lines("a.s", {0, 0, 0}, 0.0f, 0).size(), 2u);
  set_language(0);
  EXPECT_EQ(shape_panel_lines("a.s", {0, 0, 0}, 2.0f, 4).back(), "Кадр анимации 2.00 из 4 (Up/Down)");
}

TEST(ShapeScene, UpAndDownStepTheAnimationWithinItsFrames) {
  // 30 frames a second: 3 frames a second of holding, so Up for 2 s reaches frame 6.
  float frame = 0;
  for (int i = 0; i < 20; ++i) frame = step_animation_frame(frame, 10, 30, true, false, 0.1f);
  EXPECT_NEAR(frame, 6.0f, 1e-4);
  frame = step_animation_frame(frame, 10, 30, true, true, 0.1f);  // both: no change
  EXPECT_NEAR(frame, 6.0f, 1e-4);
  // A second of holding would reach 12.9; the frame stops at the last one, 10, and does not wrap
  // to the start.
  EXPECT_FLOAT_EQ(step_animation_frame(9.9f, 10, 30, true, false, 1.0f), 10.0f);
  EXPECT_FLOAT_EQ(step_animation_frame(0.1f, 10, 0, false, true, 1.0f), 0.0f);  // rate 0 moves 0.1
  EXPECT_FLOAT_EQ(step_animation_frame(0.0f, 0, 30, true, false, 1.0f), 0.0f);  // no animation
}

}  // namespace
}  // namespace tarvelo::viewer

namespace tarvelo::viewer {
namespace {

TEST(ViewSaving, NamesTheFileAfterTheContentAndTheLocalTime) {
  std::tm t{};
  // The C time structure counts years from 1900 and months from 0, so month 11 is December and
  // appears as 12 in the name.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 23;
  t.tm_min = 15;
  t.tm_sec = 0;
  // Only the last part of the content's path is used, since a slash would put the file into
  // another folder. An extension such as that of cube.s stays.
  EXPECT_EQ(view_file_name("ROUTES/X", t), "X_20261214_231500.view");
  EXPECT_EQ(view_file_name("cube.s", t), "cube.s_20261214_231500.view");
}

TEST(ViewSaving, ViewsCrossTilesBothWays) {
  DebugView view;
  view.tile_x = 10;
  view.tile_z = -3;
  view.x = 5;
  view.y = 7;
  view.z = 9;
  view.target_x = 6;
  view.yaw = 0.5f;
  // A distance of 0 means none was saved, so the camera keeps its own, 12.
  view.distance = 0;  // keeps the camera's
  view.fly = true;
  // The scene's origin is one tile west of the view's tile. Tiles are 2048 m wide, so x = 5 in
  // tile 10 becomes 2053 in the scene, while z keeps its 9 because both are in tile -3.
  const formats::RoutePosition origin{9, -3, 0, 0, 0};
  ViewerCamera camera;
  apply_view(view, origin, camera);
  EXPECT_FLOAT_EQ(camera.fly_position.x, 2048 + 5);
  EXPECT_FLOAT_EQ(camera.fly_position.z, 9);
  EXPECT_FLOAT_EQ(camera.target.x, 2048 + 6);
  EXPECT_FLOAT_EQ(camera.distance, 12);
  EXPECT_TRUE(camera.flying);
  // Without an origin there are no tiles to cross, and the offsets are taken as they are.
  apply_view(view, std::nullopt, camera);
  EXPECT_FLOAT_EQ(camera.fly_position.x, 5);

  // Saved again, the eye lands in its own tile with the same offsets.
  apply_view(view, origin, camera);
  ClockState clock{45296.7, 1, 2, 1};
  // The way back splits 2053 into tile 10 and 5 m. Floats near 2000 are coarser than small ones,
  // hence the tolerance of a millimetre. The time of day loses its fraction: 45296.7 is saved as
  // 45296.
  const DebugView saved = view_of({}, origin, camera, clock, 1);
  EXPECT_EQ(saved.tile_x, 10);
  EXPECT_EQ(saved.tile_z, -3);
  EXPECT_NEAR(saved.x, 5, 1e-3);
  EXPECT_NEAR(saved.z, 9, 1e-3);
  EXPECT_EQ(saved.time_of_day, 45296);
  EXPECT_EQ(saved.season, 2);
  EXPECT_TRUE(saved.experimental);
  EXPECT_TRUE(saved.fly);
}

}  // namespace
}  // namespace tarvelo::viewer

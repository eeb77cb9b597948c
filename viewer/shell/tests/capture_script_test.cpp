// The capture run's script against a scene that records what it was asked, frame by frame, and the
// camera that a car pose or a loaded view holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/shell/capture/capture_script.h"
#include "tarvelo/viewer/shell/capture/reshade_depth.h"

namespace tarvelo::viewer {
namespace {

// Stands in for a real scene: the calls that the script makes are written down in order, each
// behind the time held in `at`. The frame loop must therefore set `at` before it runs the script.
// The drawing and attaching overrides do nothing.
class RecordingScene : public ViewerScene {
 public:
  std::string_view display_name() const override { return "recording"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const FrameView&) override {}
  void view_driven_cab() override { log("cab"); }
  void open_car_menu(std::uint64_t car) override { log("menu " + std::to_string(car)); }
  void uncouple_at(std::uint64_t car) override { log("uncouple " + std::to_string(car)); }
  void drive_train(std::uint64_t train) override { log("drive " + std::to_string(train)); }
  void test_boarding(std::uint64_t car) override { log("board " + std::to_string(car)); }
  void test_passage(std::uint64_t car) override { log("passage " + std::to_string(car)); }
  void report_activity() override { log("report"); }
  void set_cab_switch(std::int32_t s, std::uint32_t v) override {
    log("switch " + std::to_string(s) + "=" + std::to_string(v));
  }
  // Only switch 7 has a state, which lets a test see both a switch that is reported and one that
  // is not.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t s) const override {
    if (s == 7) return std::pair<std::uint32_t, std::uint32_t>{2, 3};
    return std::nullopt;
  }
  std::string stats_line() const override { return "3 trains"; }
  std::string car_menu_report() const override { return "open"; }
  // Car 4 alone has a pose, 100 m along x and without rotation; any other number takes the path
  // for a car without one.
  std::optional<glm::mat4> car_view_pose(std::uint64_t car) const override {
    if (car != 4) return std::nullopt;
    return glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0));
  }

  void log(const std::string& what) { calls.push_back(at + " " + what); }
  std::string at;
  std::vector<std::string> calls;
};

// Runs the script every 10 ms up to `end` seconds; input flags are logged like calls.
std::vector<std::string> play(const WindowOptions& options, double end) {
  RecordingScene scene;
  CaptureScript script(options);
  // The time is computed from a whole frame number, so rounding does not build up over the run.
  // The small margin keeps the last frame: an end of 2 plays frames 0 to 200, the last at 2.00.
  for (int frame = 0; frame * 0.01 <= end + 1e-9; ++frame) {
    char at[16];
    std::snprintf(at, sizeof at, "%.2f", frame * 0.01);
    scene.at = at;
    SceneInput input;
    script.run(frame * 0.01, scene, input);
    const KeyboardFrame& keys = input.keys;
    if (keys.was_asked("car_menu")) scene.log("key car_menu");
    if (keys.was_asked("inspector")) scene.log("key inspector");
    // A click is logged only when the cursor is inside the window and horizontally at its centre,
    // so a click placed elsewhere shows up as a missing entry.
    if (input.clicked && input.cursor_in_window && input.cursor_ndc_x == 0) scene.log("click");
    // Ctrl+Enter is expected as both flags together and logged as one entry; ctrl_enter without
    // enter would leave no trace.
    if (keys.was_asked("enter")) scene.log(keys.was_asked("ctrl_enter") ? "key ctrl_enter" : "key enter");
    if (keys.was_asked("tape") && keys.was_asked("tape_window")) scene.log("key tape");
  }
  return scene.calls;
}

// Runs the script in frames at the given times, logging as `play` does and whether the capture
// would still wait after each frame.
std::vector<std::string> play_frames(const WindowOptions& options, const std::vector<double>& times) {
  RecordingScene scene;
  CaptureScript script(options);
  for (const double t : times) {
    char at[16];
    std::snprintf(at, sizeof at, "%.2f", t);
    scene.at = at;
    SceneInput input;
    script.run(t, scene, input);
    const KeyboardFrame& keys = input.keys;
    if (keys.was_asked("car_menu")) scene.log("key car_menu");
    if (keys.was_asked("inspector")) scene.log("key inspector");
    if (input.clicked) scene.log("click");
    if (keys.was_asked("enter")) scene.log(keys.was_asked("ctrl_enter") ? "key ctrl_enter" : "key enter");
    if (keys.was_asked("walk_forward")) scene.log("key walk");
    if (keys.was_asked("tape")) scene.log("key tape");
    // Written after the frame's other entries, so each frame leaves at least this one and the
    // expected lists show exactly when waiting ends.
    scene.log(script.steps_pending() ? "pending" : "done");
  }
  return scene.calls;
}

// On a slow machine one frame may pass several fractions: a step that builds on another still
// comes a frame after it, and the capture waits for every step due before it (a switch due at the
// capture time is not), for the end of the walk, and for half a second after the last step.
TEST(CaptureScript, StepsThatBuildOnOthersComeAFrameLaterAndTheCaptureWaitsForTheirEffect) {
  const struct {
    const char* what;
    WindowOptions options;
    std::vector<double> times;
    std::vector<std::string> calls;
  } cases[] = {
      {"car menu",
       [] {
         // By 1.9 s the key, the first menu, the second key and the second menu are all due, yet
         // they come one to a frame at 1.9, 2.0, 2.1 and 2.2. The last step at 2.2 plus half a
         // second puts the end of the wait at 2.7, so 2.69 is still pending.
         WindowOptions o;
         o.capture_at = 2;
         o.capture_menu = 5;
         o.capture_menu_more = {6};
         return o;
       }(),
       {0.0, 1.9, 2.0, 2.1, 2.2, 2.69, 2.7},
       {"0.00 pending", "1.90 key car_menu", "1.90 pending", "2.00 menu 5", "2.00 pending",
        "2.10 key car_menu", "2.10 pending", "2.20 menu 6", "2.20 pending", "2.69 pending", "2.70 done"}},
      {"boarding",
       [] {
         // The first frame after the start is already past the capture time, but boarding, Enter
         // and Ctrl+Enter still take a frame each. The wait ends at 1.7 + 0.5 = 2.2.
         WindowOptions o;
         o.capture_at = 1;
         o.capture_board = {3};
         return o;
       }(),
       {0.0, 1.5, 1.6, 1.7, 2.19, 2.2},
       {"0.00 pending", "1.50 board 3", "1.50 pending", "1.60 key enter", "1.60 pending",
        "1.70 key ctrl_enter", "1.70 pending", "2.19 pending", "2.20 done"}},
      {"inspector and the switches due before the capture",
       [] {
         WindowOptions o;
         o.capture_at = 1;
         o.capture_inspect = true;
         o.capture_switches = {{1, 1}, {2, 1}, {3, 1}};
         return o;
       }(),
       {0.0, 0.5, 0.6, 1.09, 1.1},
       {"0.00 pending", "0.50 switch 1=1", "0.50 key inspector", "0.50 pending", "0.60 click", "0.60 pending",
        "1.09 pending", "1.10 done"}},
      {"nothing asked: the capture waits for no step", WindowOptions{}, {0.0}, {"0.00 done"}},
      {"the tape rolls two seconds of the scene's clock, for two lines",
       [] {
         // The tape key comes at 0.2 and two seconds of rolling end at 2.2, which lies between the
         // pending frame at 2.1 and the finished one at 2.3. The capture time of 1 s has long
         // passed by then.
         WindowOptions o;
         o.capture_at = 1;
         o.capture_tape = true;
         return o;
       }(),
       {0.0, 0.2, 1.0, 2.1, 2.3},
       {"0.00 pending", "0.20 key tape", "0.20 pending", "1.00 pending", "2.10 pending", "2.30 done"}},
      {"the walk through the passage and the first activity report",
       [] {
         // The walk key is asked again on each frame while the walk lasts, at 1.20 and 1.49 but no
         // longer at 1.50. Only the first report, at half time, is waited for; its repeat would
         // come two seconds later.
         WindowOptions o;
         o.capture_at = 2;
         o.capture_passage = 1;
         o.capture_report = true;
         return o;
       }(),
       {0.0, 0.6, 1.0, 1.2, 1.49, 1.5, 2.0},
       {"0.00 pending", "0.60 passage 1", "0.60 pending", "1.00 report", "1.00 pending", "1.20 key walk",
        "1.20 pending", "1.49 key walk", "1.49 pending", "1.50 pending", "2.00 done"}},
  };
  // The case's name goes into the failure message, since the lists alone do not say which case
  // they belong to.
  for (const auto& c : cases) EXPECT_EQ(play_frames(c.options, c.times), c.calls) << c.what;
}

TEST(CaptureScript, BoardingCarsAreSpreadOverTheRunEachFollowedByEnterThenCtrlEnter) {
  WindowOptions o;
  o.capture_at = 10;
  o.capture_board = {11, 12, 13};
  // The cars start at 0.3, 0.5 and 0.7 of the 10 s run, which leaves each a slot of 2 s. Enter and
  // Ctrl+Enter follow after one and two thirds of the slot: 3.667 and 4.333 fall between the 10 ms
  // frames, so they appear on the next ones, 3.67 and 4.34.
  const std::vector<std::string> expected{"3.00 board 11", "3.67 key enter", "4.34 key ctrl_enter",
                                          "5.00 board 12", "5.67 key enter", "6.34 key ctrl_enter",
                                          "7.00 board 13", "7.67 key enter", "8.34 key ctrl_enter"};
  EXPECT_EQ(play(o, 10), expected);
}

TEST(CaptureScript, MenusCabSwitchesAndOneShotStepsHappenOnceAtTheirFractions) {
  WindowOptions o;
  o.capture_at = 2;
  o.capture_cab = true;
  o.capture_menu = 5;
  o.capture_menu_more = {6, 8};
  o.capture_switches = {{7, 1}, {9, 0}};
  o.capture_inspect = true;
  o.capture_uncouple = 2;
  o.capture_drive = 3;
  o.capture_tape = true;
  o.capture_report = true;
  // With the capture at 2 s, each time is twice its fraction of the run: the tape at 0.2, the
  // first menu at 0.6, the second switch at 0.75. The click is the exception, coming one frame
  // after the inspector key because it builds on it.
  const std::vector<std::string> expected{
      "0.40 key tape", "1.00 cab",        "1.00 switch 7=1",   "1.00 key car_menu", "1.00 key inspector",
      "1.01 click",    "1.00 report",     "1.20 menu 5",       "1.20 uncouple 2",   "1.30 key car_menu",
      "1.45 menu 6",   "1.50 switch 9=0", "1.60 key car_menu", "1.60 drive 3",      "1.75 menu 8"};
  std::vector<std::string> calls = play(o, 2);
  // The same frame's calls and keys in a fixed order of their own.
  std::sort(calls.begin(), calls.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(calls, sorted);

  RecordingScene scene;
  // This script is never run: the asked value comes from the options, while 2 and 3 come from the
  // scene's pair for switch 7. Switch 9 has no state and so no line. The inspector and tape window
  // texts are empty, as RecordingScene does not override them.
  const CaptureScript script(o);
  EXPECT_EQ(script.switch_report(scene), "cab switch 7: asked 1, State 2, SetState 3\n");
  EXPECT_EQ(script.scene_report(scene), "world: 3 trains\ncar menu: open\ninspector: \ntape window: \n");
}

TEST(CaptureScript, ACarMenuOfZeroOpensNothingAndTheFurtherCarsNeither) {
  WindowOptions o;
  o.capture_at = 1;
  o.capture_menu = 0;
  o.capture_menu_more = {6};
  // The key is still pressed at half time, but neither car 0 nor car 6 reaches open_car_menu, and
  // the second key press is absent too.
  EXPECT_EQ(play(o, 1), std::vector<std::string>{"0.50 key car_menu"});
}

TEST(CaptureScript, ActivityReportsRepeatEveryTwoSecondsAfterHalfTime) {
  WindowOptions o;
  o.capture_at = 10;
  o.capture_report = true;
  o.capture_passage = 1;
  std::vector<std::string> calls = play(o, 10);
  // The passage test logs a call of its own, so the list is reduced to the reports. The next one
  // would come at 11 s, after the run has ended.
  std::erase_if(calls, [](const std::string& c) { return c.find("report") == std::string::npos; });
  EXPECT_EQ(calls, (std::vector<std::string>{"5.00 report", "7.00 report", "9.00 report"}));
}

TEST(CaptureScript, ACarPoseFliesTheCameraAndALoadedViewHoldsIt) {
  RecordingScene scene;
  WindowOptions o;
  o.capture_car = 4;
  // The first three numbers are the eye and the last three the point looked at, both in the car's
  // space. The pose of car 4 moves the eye from (0, 2, 0) to (100, 2, 0), and that is also the
  // focus point expected.
  o.capture_camera = std::array<float, 6>{0, 2, 0, 0, 2, -10};
  ViewerCamera camera;
  SceneInput input;
  capture_focus(o, scene, camera, input);
  EXPECT_TRUE(input.has_focus_point);
  EXPECT_EQ(input.focus_point, glm::vec3(100, 2, 0));
  capture_camera(o, scene, camera);
  EXPECT_TRUE(camera.flying);
  EXPECT_EQ(camera.eye(), glm::vec3(100, 2, 0));
  EXPECT_NEAR(camera.yaw, 0.0f, 1e-6);  // looking along -z
  EXPECT_NEAR(camera.pitch, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(camera.distance, 12.0f);

  o.capture_car = 5;  // no pose: the camera stays
  ViewerCamera untouched;
  SceneInput none;
  capture_focus(o, scene, untouched, none);
  capture_camera(o, scene, untouched);
  EXPECT_FALSE(none.has_focus_point);
  EXPECT_FALSE(untouched.flying);

  // No car is set here, so the view's position is used as it stands. The camera starts with a
  // different yaw, 2.0, to show that the loaded 0.5 replaces it.
  WindowOptions viewed;
  DebugView view;
  view.fly = true;
  view.x = 1;
  view.y = 2;
  view.z = 3;
  view.yaw = 0.5f;
  viewed.initial_view = view;
  ViewerCamera moved;
  moved.yaw = 2.0f;
  SceneInput focus;
  capture_focus(viewed, scene, moved, focus);
  EXPECT_EQ(focus.focus_point, glm::vec3(1, 2, 3));
  capture_camera(viewed, scene, moved);
  EXPECT_FLOAT_EQ(moved.yaw, 0.5f);
  EXPECT_EQ(moved.eye(), glm::vec3(1, 2, 3));
}

// Rows 256 bytes apart as the read-back has them; the middle column's rows 4, 7 and 8 of 10.
TEST(CaptureReport, TheDepthLineCountsTheSkyAndReadsThreeRowsOfTheMiddleColumn) {
  // Four pixels need only 16 bytes, but WebGPU copies into buffers use row strides that are
  // multiples of 256, so most of each row is padding that must not be counted.
  std::vector<std::uint8_t> bytes(256 * 10, 0);
  const auto put = [&](std::uint32_t x, std::uint32_t y, float d) {
    std::memcpy(&bytes[y * 256 + x * 4], &d, 4);
  };
  // Of the 40 pixels only two lie above zero, so the sky is 38 / 40 = 95 %. Row 7 of the middle
  // column is left at zero, which is why the lower reading says sky.
  put(2, 4, 1.0f);
  put(2, 8, 0.25f);
  put(0, 0, -1.0f);  // below zero is sky too
  // The last two arguments act as near 1 and far 3 with depth reversed: the true distance is 3 /
  // (1 + 2d), giving 1 m for a depth of 1 and 2 m for 0.25. A depth of 0 would be the far plane
  // itself.
  EXPECT_EQ(ReshadeDepth::text(bytes.data(), 4, 10, 256, 1.0f, 3.0f),
            "reshade depth: 4x10, sky 95 %, centre 0 m (true 1 m), lower sky, bottom 2.99103 m (true 2 m)\n");
}

}  // namespace
}  // namespace tarvelo::viewer

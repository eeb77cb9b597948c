// The window loop in this process under Xvfb on lavapipe: each start-up failure ends with its code
// and draws nothing, and the PPM writer reads a real GPU buffer.

#include <gtest/gtest.h>

#include <webgpu/webgpu.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <glm/geometric.hpp>

#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/capture/screenshot.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"
#include "tarvelo/viewer/shell/window/window_viewer.h"
#include "tarvelo/viewer/shell/window/window_viewer_report.h"

namespace tarvelo::viewer {
namespace {

using test_support::TempDir;

// The settings of this program (the interface's layout file, the window geometry) stay in a
// folder of its own, set before anything reads the settings folder.
const TempDir& settings_home() {
  static const TempDir home;
  return home;
}
const bool settings_home_set = [] {
  return ::setenv("XDG_DATA_HOME", settings_home().path().c_str(), 1) == 0;
}();

// Counts what the loop asked of it; its attach fails with a text when one is given.
class CountingScene : public ViewerScene {
 public:
  explicit CountingScene(std::string failure) : failure_(std::move(failure)) {}
  std::string_view display_name() const override { return "counting"; }
  std::string attach(const SceneGpu& gpu, ViewerCamera&) override {
    ++attached;
    EXPECT_NE(gpu.device, nullptr);
    EXPECT_NE(gpu.renderer, nullptr);
    return failure_;
  }
  void detach() override { ++detached; }
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {
    ++updates;
  }
  void submit(renderer::ModelRenderer&, const FrameView&) override { ++submits; }
  int attached = 0, detached = 0, updates = 0, submits = 0;

 private:
  std::string failure_;
};

WindowOptions capture_options(const TempDir& dir) {
  WindowOptions options;
  options.capture_path = (dir / "frame.ppm").string();
  options.capture_at = 0.2f;
  return options;
}

TEST(WindowLoop, EachStartFailureEndsWithItsCodeBeforeAnyFrame) {
  const TempDir dir;
  const WindowOptions options = capture_options(dir);
  struct Case {
    WindowLoopFaults faults;
    int code;
    int attached;
  };
  for (const Case& c : {Case{{true, false, false}, 6, 0}, Case{{false, true, false}, 7, 0},
                        Case{{false, false, true}, 8, 0}}) {
    CountingScene scene("");
    EXPECT_EQ(run_window_viewer(scene, options, c.faults), c.code);
    EXPECT_EQ(scene.attached, c.attached);
    EXPECT_EQ(scene.updates, 0);
  }
  testing::internal::CaptureStderr();
  CountingScene failing("the scene cannot start");
  EXPECT_EQ(run_window_viewer(failing, options), 8);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.ends_with("\nthe scene cannot start\n") || err == "the scene cannot start\n") << err;
  EXPECT_EQ(failing.attached, 1);
  EXPECT_EQ(failing.detached, 1);
  EXPECT_EQ(failing.updates + failing.submits, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "frame.ppm"));

  CountingScene working("");
  EXPECT_EQ(run_window_viewer(working, options), 0);
  EXPECT_EQ(working.detached, 1);
  EXPECT_GT(working.updates, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "frame.ppm"));
}

// Loading for its first updates, holding the clock meanwhile; records what each update got and
// what it was asked to draw while it loaded.
class LoadingScene : public CountingScene {
 public:
  LoadingScene() : CountingScene("") {}
  SceneStatus status() const override {
    SceneStatus s;
    s.ready = updates >= 3;
    s.hold_clock = !s.ready;
    return s;
  }
  void update(renderer::ModelRenderer& r, ViewerCamera& c, const SceneClock& clock,
              const SceneInput& in) override {
    if (updates == 2) drawn_while_loading = submits + backgrounds + offscreen;  // two loading frames
    CountingScene::update(r, c, clock, in);
    if (updates == 3) ready_at = std::chrono::steady_clock::now();  // ready from here on
    steps.push_back(clock.dt);
    times.push_back(clock.time_of_day);
    blank = blank && in.key_events.empty() && !in.has_focus_point;
  }
  void draw_background(WGPURenderPassEncoder, const FrameView&) override { ++backgrounds; }
  void record_offscreen(WGPUCommandEncoder, const FrameView&) override { ++offscreen; }
  std::chrono::steady_clock::time_point ready_at;
  int backgrounds = 0, offscreen = 0, drawn_while_loading = -1;
  std::vector<float> steps;
  std::vector<double> times;
  bool blank = true;
};

TEST(WindowLoop, TheClockWaitsForTheSceneAndTheCaptureCountsFromReadiness) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.capture_at = 0.5f;
  options.time_of_day = 86399;
  options.time_speed = 10;
  LoadingScene scene;
  ASSERT_EQ(run_window_viewer(scene, options), 0);
  const auto ended = std::chrono::steady_clock::now();
  ASSERT_GT(scene.steps.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(scene.steps[i], 0.0f) << i;
  EXPECT_DOUBLE_EQ(scene.times[2], 86399.0);
  for (size_t i = 3; i < scene.steps.size(); ++i) {
    EXPECT_GT(scene.steps[i], 0.0f) << i;
    EXPECT_LE(scene.steps[i], 0.1f) << i;
  }
  EXPECT_LT(scene.times.back(), 20.0);  // past midnight
  EXPECT_GE(ended - scene.ready_at, std::chrono::milliseconds(500));
  EXPECT_TRUE(scene.blank);
  // Nothing of it is drawn before it is ready: the loading screen covers the window.
  EXPECT_EQ(scene.drawn_while_loading, 0);
  EXPECT_GT(scene.submits, 0);
  EXPECT_EQ(scene.backgrounds, scene.submits);
  EXPECT_EQ(scene.offscreen, scene.submits);
}

// Loaded after two updates: asks for one frame drawn unseen, and is ready once that frame is
// submitted. Counts the drawing calls it got before it was ready.
class UnseenFrameScene : public CountingScene {
 public:
  UnseenFrameScene() : CountingScene("") {}
  SceneStatus status() const override {
    SceneStatus s;
    s.ready = submitted_unseen_;
    s.draw_unseen = updates >= 2 && !s.ready;
    s.hold_clock = !s.ready;
    return s;
  }
  void update(renderer::ModelRenderer& r, ViewerCamera& c, const SceneClock& clock,
              const SceneInput& in) override {
    if (submitted_unseen_ && ready_at == std::chrono::steady_clock::time_point{})
      ready_at = std::chrono::steady_clock::now();
    CountingScene::update(r, c, clock, in);
    steps.push_back(clock.dt);
  }
  void submit(renderer::ModelRenderer& r, const FrameView& v) override {
    note(0);
    CountingScene::submit(r, v);
  }
  void draw_background(WGPURenderPassEncoder, const FrameView&) override { note(1); }
  void before_shadow_passes() override { note(2); }
  void record_offscreen(WGPUCommandEncoder, const FrameView&) override { note(3); }
  void draw_after_opaque(WGPURenderPassEncoder, const FrameView&) override { note(4); }
  void draw_late(WGPURenderPassEncoder, const FrameView&) override { note(5); }
  void draw_after_models(WGPURenderPassEncoder, const FrameView&) override { note(6); }
  void after_main_pass(WGPUCommandEncoder) override { note(7); }
  void after_submit() override {
    note(8);
    submitted_unseen_ = true;
  }
  std::array<int, 9> unseen{};
  std::vector<float> steps;
  std::chrono::steady_clock::time_point ready_at;

 private:
  void note(int call) {
    if (!submitted_unseen_) ++unseen[size_t(call)];
  }
  bool submitted_unseen_ = false;
};

// The frame drawn unseen draws all of the scene once, with the clock still held, and the capture
// counts from the readiness after it.
TEST(WindowLoop, ALoadedSceneIsDrawnOnceUnseenBeforeItIsReady) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.sound = false;
  options.time_speed = 10;
  UnseenFrameScene scene;
  ASSERT_EQ(run_window_viewer(scene, options), 0);
  const auto ended = std::chrono::steady_clock::now();
  for (size_t call = 0; call < scene.unseen.size(); ++call) EXPECT_EQ(scene.unseen[call], 1) << call;
  ASSERT_GT(scene.steps.size(), 4u);
  // The second update is the unseen frame's; the clock runs from the first ready one.
  EXPECT_EQ(scene.steps[0], 0.0f);
  EXPECT_EQ(scene.steps[1], 0.0f);
  EXPECT_GT(scene.steps[2], 0.0f);
  EXPECT_GE(ended - scene.ready_at, std::chrono::milliseconds(200));
  EXPECT_TRUE(std::filesystem::exists(dir / "frame.ppm"));
}

// Never ready: records whether each update got a blank input, and when it came; closes the window
// after a number of updates.
class NeverReadyScene : public CountingScene {
 public:
  explicit NeverReadyScene(int frames) : CountingScene(""), frames_(frames) {}
  SceneStatus status() const override {
    SceneStatus s;
    s.ready = false;
    return s;
  }
  bool wants_close() const override { return updates >= frames_; }
  void update(renderer::ModelRenderer& r, ViewerCamera& c, const SceneClock& clock,
              const SceneInput& in) override {
    CountingScene::update(r, c, clock, in);
    blank = blank && in == SceneInput{};
    times.push_back(clock.time_of_day);
    at.push_back(std::chrono::steady_clock::now());
  }
  bool blank = true;
  std::vector<double> times;
  std::vector<std::chrono::steady_clock::time_point> at;

 private:
  int frames_;
};

// A loading scene gets a blank input, though the window's cursor is read as the window's corner
// otherwise, and is not paced even in a background window (30 frames a second otherwise): with the
// drawing skipped, a frame takes far less than a paced one. Its clock runs, and the capture waits.
TEST(WindowLoop, ANeverReadySceneGetsBlankInputAndNoFrameLimit) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.sound = false;
  WindowLoopFaults faults;
  faults.zero_framebuffer = true;
  NeverReadyScene scene(40);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_window_viewer(scene, options, faults), 3);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("capture failed: "), std::string::npos);
  ASSERT_EQ(scene.updates, 41);
  EXPECT_TRUE(scene.blank);
  EXPECT_GT(scene.times.back(), scene.times.front());
  std::vector<std::chrono::steady_clock::duration> gaps;
  for (size_t i = 1; i < scene.at.size(); ++i) gaps.push_back(scene.at[i] - scene.at[i - 1]);
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  // Paced frames are at least 33 ms apart; the margin leaves room for a loaded machine.
  EXPECT_LT(gaps[gaps.size() / 2], std::chrono::milliseconds(25));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame.ppm"));
}

// Closes the window after some updates and notes the clock each one got.
class ClockedScene : public CountingScene {
 public:
  ClockedScene() : CountingScene("") {}
  bool wants_close() const override { return updates >= 8; }
  void update(renderer::ModelRenderer& r, ViewerCamera& c, const SceneClock& clock,
              const SceneInput& in) override {
    CountingScene::update(r, c, clock, in);
    times.push_back(clock.time_of_day);
  }
  void draw_background(WGPURenderPassEncoder, const FrameView&) override { ++backgrounds; }
  std::vector<double> times;
  int backgrounds = 0;
};

// A zero-sized framebuffer (a minimised window) and a surface without a texture skip the drawing
// only: the scene is updated and its clock goes on, nothing is submitted or drawn, no capture is taken.
TEST(WindowLoop, AFrameThatCannotBeDrawnIsSkippedWhileTheClockAndTheSceneGoOn) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.sound = false;
  options.time_of_day = 1000;
  options.time_speed = 60;
  WindowLoopFaults zero_framebuffer, no_texture;
  zero_framebuffer.zero_framebuffer = true;
  no_texture.no_frame_texture = true;
  for (const WindowLoopFaults& faults : {zero_framebuffer, no_texture}) {
    SCOPED_TRACE(faults.zero_framebuffer ? "zero framebuffer" : "no texture");
    ClockedScene scene;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_window_viewer(scene, options, faults), 3);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("capture failed: "), std::string::npos);
    EXPECT_EQ(scene.updates, 9);
    EXPECT_EQ(scene.submits, 0);
    EXPECT_EQ(scene.backgrounds, 0);
    for (size_t i = 1; i < scene.times.size(); ++i) EXPECT_GT(scene.times[i], scene.times[i - 1]) << i;
    EXPECT_FALSE(std::filesystem::exists(dir / "frame.ppm"));
  }
}

// A scene with a cab switch and a line of its own; records the capture calls and the engine it got.
class CaptureScene : public CountingScene {
 public:
  CaptureScene() : CountingScene("") {}
  std::string attach(const SceneGpu& gpu, ViewerCamera& camera) override {
    had_audio = gpu.audio != nullptr;
    return CountingScene::attach(gpu, camera);
  }
  void update(renderer::ModelRenderer& r, ViewerCamera& c, const SceneClock& clock,
              const SceneInput& in) override {
    CountingScene::update(r, c, clock, in);
    steps.push_back(clock.dt);
  }
  void view_driven_cab() override { ++cab_views; }
  void set_cab_switch(std::int32_t s, std::uint32_t v) override { switched.emplace_back(s, v); }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t s) const override {
    if (s != 7) return std::nullopt;
    return std::pair<std::uint32_t, std::uint32_t>{1, 1};
  }
  std::string stats_line() const override { return "nothing moves"; }
  bool had_audio = true;
  int cab_views = 0;
  std::vector<std::pair<std::int32_t, std::uint32_t>> switched;
  std::vector<float> steps;
};

TEST(WindowLoop, ACaptureRunPlaysItsScriptRunsSilentAndReportsTheScene) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.capture_at = 0.4f;
  options.capture_cab = true;
  options.capture_switches = {{7, 1}, {9, 2}};  // the second is due after the capture
  options.paused = true;
  CaptureScene scene;
  testing::internal::CaptureStdout();
  ASSERT_EQ(run_window_viewer(scene, options), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // This machine has no sound card: the engine does not open and the game goes on without it.
  EXPECT_NE(out.find("sound: no audio playback device, running silent\n"), std::string::npos) << out;
  EXPECT_FALSE(scene.had_audio);
  EXPECT_EQ(scene.cab_views, 1);
  EXPECT_EQ(scene.switched, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{7, 1}}));
  for (float step : scene.steps) EXPECT_EQ(step, 0.0f);  // paused from the start
  const size_t switch_line = out.find("cab switch 7: asked 1, State 1, SetState 1\n");
  const size_t models = out.find("models: ");
  const size_t world = out.find("world: nothing moves\n");
  ASSERT_NE(switch_line, std::string::npos) << out;
  EXPECT_LT(out.find("frame times: "), switch_line);
  EXPECT_LT(switch_line, models);
  EXPECT_LT(models, world);
  EXPECT_LT(world, out.find("textures on the GPU: "));

  CaptureScene quiet;
  options.sound = false;  // "--no-sound": no engine and no line
  testing::internal::CaptureStdout();
  ASSERT_EQ(run_window_viewer(quiet, options), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("sound: "), std::string::npos);
}

// The HDR frame goes through the tone curve onto the surface, and the depth kept for ReShade is
// reported: with nothing drawn the picture is the clear colour and the depth all sky.
TEST(WindowLoop, AnHdrCaptureKeepsTheClearColourAndReportsTheDepthCopy) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.hdr = true;
  options.reshade_depth = true;
  CountingScene scene("");
  testing::internal::CaptureStdout();
  ASSERT_EQ(run_window_viewer(scene, options), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t announced = out.find("HDR frame: Rgba16Float, tone curve (AgX in the experimental path)\n");
  ASSERT_NE(announced, std::string::npos) << out;
  EXPECT_LT(announced, out.find("antialiasing: 4x MSAA"));
  EXPECT_NE(out.find("\nreshade depth: 1280x720, sky 100 %, centre sky, lower sky, bottom sky\n"),
            std::string::npos)
      << out;
  std::ifstream picture(dir / "frame.ppm", std::ios::binary);
  std::string header(16, '\0');
  picture.read(header.data(), 16);
  ASSERT_EQ(header, "P6\n1280 720\n255\n");
  char corner[3] = {};
  picture.read(corner, 3);
  for (char c : corner) EXPECT_NEAR(int(static_cast<unsigned char>(c)), 89, 1);
}

// Notes the thread of every depth pass it is asked to draw into.
class DepthScene : public CountingScene {
 public:
  DepthScene() : CountingScene("") {}
  void draw_depth(WGPURenderPassEncoder, std::uint32_t index, const glm::mat4&,
                  renderer::DepthPassKind) override {
    const std::lock_guard lock(mutex);
    ++passes;
    off_main = off_main || std::this_thread::get_id() != main;
    indices.insert(index);
  }
  std::mutex mutex;
  std::thread::id main = std::this_thread::get_id();
  int passes = 0;
  bool off_main = false;
  std::set<std::uint32_t> indices;
};

// The experimental path records the scene effects' depth passes, on the workers when parallel
// recording is on and on the main thread otherwise; the report shows the effects' line.
TEST(WindowLoop, DepthPassesAreRecordedOnTheWorkersOnlyWithParallelRecording) {
  const TempDir dir;
  WindowOptions options = capture_options(dir);
  options.experimental = 1;
  options.sound = false;
  for (const bool parallel : {true, false}) {
    options.parallel_recording = parallel;
    DepthScene scene;
    testing::internal::CaptureStdout();
    ASSERT_EQ(run_window_viewer(scene, options), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(scene.passes, 0) << parallel;
    EXPECT_TRUE(scene.indices.count(4)) << "the camera's depth pre-pass";
    EXPECT_EQ(scene.off_main, parallel);
    const size_t effects = out.find("\neffects: ");
    ASSERT_NE(effects, std::string::npos) << out;
    EXPECT_LT(out.find("\nmodels: "), effects);
    EXPECT_LT(effects, out.find("\ncpu stages (ms):"));
  }
}

// Asks for the window to close after a few frames, as a menu scene does.
class ClosingScene : public CountingScene {
 public:
  ClosingScene() : CountingScene("") {}
  bool wants_close() const override { return updates >= 5; }
};

TEST(WindowLoop, AnOrdinaryRunEndsWithZeroWhenTheWindowCloses) {
  ASSERT_TRUE(settings_home_set);
  ClosingScene scene;
  WindowOptions options;
  options.window_mode = WindowMode::windowed;
  EXPECT_EQ(run_window_viewer(scene, options), 0);
  EXPECT_EQ(scene.updates, 6);  // the frame that asked still runs to its end
  EXPECT_EQ(scene.detached, 1);
  EXPECT_GE(scene.submits, 1);
  EXPECT_TRUE(std::filesystem::exists(settings_home() / "Tarvelo" / "imgui.ini"));
}

// Says the player is in a cab whose keys take the keyboard until told otherwise, and keeps what
// the frames brought and what the window's camera did; closes when told.
class CabScene : public CountingScene {
 public:
  CabScene() : CountingScene("") {}
  std::string attach(const SceneGpu& gpu, ViewerCamera& camera) override {
    camera.flying = true;
    camera.fly_position = glm::vec3(0.0f);
    camera.distance = 10.0f;
    return CountingScene::attach(gpu, camera);
  }
  bool cab_keys_active() const override { return cab; }
  bool in_cab() const override { return cab; }
  bool wants_close() const override { return done; }
  void update(renderer::ModelRenderer& r, ViewerCamera& camera, const SceneClock& clock,
              const SceneInput& in) override {
    CountingScene::update(r, camera, clock, in);
    const std::lock_guard lock(mutex);
    ++frame;
    for (const KeyEvent& e : in.key_events)
      if (e.pressed) pressed_at[e.key] = frame;
    if (in.wheel != 0.0f) wheel_at = frame;
    // Home as the train view binds it: the throttle, kept out of a DLL's cab.
    const KeyBinding throttle{"throttle_up", GLFW_KEY_HOME, KeyRead::pressed, Modifier::any, Modifier::any,
                              Modifier::any, true};
    throttle_up = throttle_up || binding_fires(in.keys, throttle);
    cursor_in = cursor_in || in.cursor_in_window;
    seen = camera;
  }
  std::atomic<bool> cab{true}, done{false};
  std::mutex mutex;
  int frame = 0, wheel_at = -1;
  std::map<std::int32_t, int> pressed_at;
  bool throttle_up = false, cursor_in = false;
  ViewerCamera seen;
};

// What a camera key, a driving key and the wheel did while they were pressed.
struct KeysOutcome {
  bool arrived = false;  // every press and the wheel reached the scene's input
  glm::vec3 fly_position{0.0f};
  float distance = 0.0f;
  bool flying = false, throttle_up = false;
};

// The window loop of a real window under Xvfb, its keys and wheel sent by xdotool: while the
// scene's cab keys take the keyboard and the player is in the cab, the flycam, the F key, the
// driving keys and the wheel leave the camera and the train alone, though the presses still
// reach the scene; with the free camera the same keys move it.
TEST(WindowLoop, InTheCabTheCameraKeysAndTheWheelAreTheCabs) {
  ASSERT_TRUE(settings_home_set);
  CabScene scene;
  WindowOptions options;
  options.window_mode = WindowMode::windowed;
  KeysOutcome cab, free;
  std::string problem;
  std::thread keys([&] {
    const auto wait_for = [&](const auto& holds) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < end) {
        {
          const std::lock_guard lock(scene.mutex);
          if (holds()) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    };
    const auto finish = [&](const std::string& why) {
      problem = why;
      scene.done = true;
    };
    std::string window;
    for (int i = 0; i < 400 && window.empty(); ++i) {
      const test_support::Outcome found =
          test_support::output("xdotool search --onlyvisible --pid " + std::to_string(::getpid()));
      window = found.out.substr(0, found.out.find('\n'));
      if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window.empty()) return finish("no visible window");
    const std::string to = " --window " + window + " ";
    // The cursor in the window's lower right, away from the interface's windows.
    const test_support::Outcome size = test_support::output("xdotool getwindowgeometry " + window);
    int width = 0, height = 0;
    if (const std::size_t at = size.out.find("Geometry: "); at != std::string::npos)
      std::sscanf(size.out.c_str() + at, "Geometry: %dx%d", &width, &height);
    if (width <= 0 || height <= 0) return finish("no window geometry: " + size.out);
    test_support::run("xdotool mousemove" + to + std::to_string(width * 3 / 4) + " " +
                      std::to_string(height * 3 / 4));
    if (!wait_for([&] { return scene.cursor_in; })) return finish("the cursor never came into the window");

    for (KeysOutcome* outcome : {&cab, &free}) {
      const bool in_cab = outcome == &cab;
      int since = 0;
      {
        const std::lock_guard lock(scene.mutex);
        scene.cab = in_cab;
        since = scene.frame + 2;  // the loop asks the scene before it reads the keys
        scene.throttle_up = false;
      }
      if (!wait_for([&] { return scene.frame >= since; })) return finish("no frames");
      // Held over several frames, as the loop reads held keys once a frame.
      const auto press = [&](const std::string& key, std::int32_t code) {
        test_support::run("xdotool keydown" + to + key);
        const bool seen = wait_for([&] {
          const auto it = scene.pressed_at.find(code);
          return it != scene.pressed_at.end() && it->second >= since && scene.frame >= it->second + 5;
        });
        test_support::run("xdotool keyup" + to + key);
        return seen;
      };
      bool arrived = press("w", GLFW_KEY_W) && press("Home", GLFW_KEY_HOME);
      test_support::run("xdotool click" + to + "4");
      arrived =
          arrived && wait_for([&] { return scene.wheel_at >= since && scene.frame >= scene.wheel_at + 2; });
      arrived = arrived && press("f", GLFW_KEY_F);
      const std::lock_guard lock(scene.mutex);
      *outcome = {arrived, scene.seen.fly_position, scene.seen.distance, scene.seen.flying,
                  scene.throttle_up};
    }
    scene.done = true;
  });
  const int code = run_window_viewer(scene, options);
  keys.join();
  ASSERT_EQ(code, 0);
  ASSERT_EQ(problem, "");
  ASSERT_TRUE(cab.arrived);
  EXPECT_EQ(cab.fly_position, glm::vec3(0.0f));
  EXPECT_EQ(cab.distance, 10.0f);
  EXPECT_TRUE(cab.flying);
  EXPECT_FALSE(cab.throttle_up);
  ASSERT_TRUE(free.arrived);
  EXPECT_GT(glm::length(free.fly_position), 0.5f);
  EXPECT_LT(free.distance, 10.0f);  // the wheel up brings the camera closer
  EXPECT_FALSE(free.flying);
  EXPECT_TRUE(free.throttle_up);
}

// A real window under Xvfb: resized, its geometry is saved a second after the change; full screen
// and back restores the windowed rectangle.
TEST(WindowGeometry, ARealWindowIsTrackedSavedOnceAndRestoredAfterFullScreen) {
  ASSERT_TRUE(settings_home_set);
  ASSERT_TRUE(glfwInit());
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* window = glfwCreateWindow(640, 480, "geometry", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  WindowGeometry geometry;
  geometry.key = "window_game";
  geometry.track(window, 0.0);
  geometry.save();
  glfwSetWindowSize(window, 800, 600);
  for (int i = 0; i < 50; ++i) {
    glfwPollEvents();
    int w = 0, h = 0;
    glfwGetWindowSize(window, &w, &h);
    if (w == 800) break;
    glfwWaitEventsTimeout(0.01);
  }
  geometry.track(window, 10.0);
  EXPECT_TRUE(geometry.pending);
  geometry.track(window, 10.5);
  EXPECT_TRUE(geometry.pending);  // not yet a second
  geometry.track(window, 11.2);
  EXPECT_FALSE(geometry.pending);
  const std::optional<std::string> saved = read_setting("window_game");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->ends_with(" 800 600 0")) << *saved;

  WindowModeSwitcher switcher;
  switcher.apply(window, WindowMode::fullscreen);
  EXPECT_EQ(switcher.current(), WindowMode::fullscreen);
  switcher.apply(window, WindowMode::windowed);
  glfwPollEvents();
  int w = 0, h = 0;
  glfwGetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  glfwDestroyWindow(window);
  glfwTerminate();
}

// A buffer of padded rows, filled through the queue.
FrameReadback filled_readback(const renderer::GpuDevice& gpu, const std::vector<uint8_t>& rows,
                              uint32_t width, uint32_t height, uint32_t row_bytes) {
  WGPUBufferDescriptor staging = WGPU_BUFFER_DESCRIPTOR_INIT;
  staging.size = rows.size();
  staging.usage = WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst;
  WGPUBuffer source = wgpuDeviceCreateBuffer(gpu.device, &staging);
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  wgpuQueueWriteBuffer(queue, source, 0, rows.data(), rows.size());
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.size = rows.size();
  desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  FrameReadback out{wgpuDeviceCreateBuffer(gpu.device, &desc), width, height, row_bytes};
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  wgpuCommandEncoderCopyBufferToBuffer(encoder, source, 0, out.buffer, 0, rows.size());
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
  wgpuQueueRelease(queue);
  wgpuBufferRelease(source);
  return out;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WritePpm, DropsAlphaAndPaddingInTheFormatsChannelOrder) {
  renderer::GpuDevice gpu = renderer::create_gpu_device(renderer::backend_vulkan);
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const TempDir dir;
  std::vector<uint8_t> rows(256, 0xEE);  // one 2-pixel row padded to 256 bytes
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::copy(std::begin(pixels), std::end(pixels), rows.begin());

  ASSERT_TRUE(write_ppm(gpu.instance, gpu.device, filled_readback(gpu, rows, 2, 1, 256),
                        WGPUTextureFormat_BGRA8Unorm, (dir / "bgra.ppm").string()));
  EXPECT_EQ(file_text(dir / "bgra.ppm"), std::string("P6\n2 1\n255\n\x03\x02\x01\x07\x06\x05", 17));
  ASSERT_TRUE(write_ppm(gpu.instance, gpu.device, filled_readback(gpu, rows, 2, 1, 256),
                        WGPUTextureFormat_RGBA8Unorm, (dir / "rgba.ppm").string()));
  EXPECT_EQ(file_text(dir / "rgba.ppm"), std::string("P6\n2 1\n255\n\x01\x02\x03\x05\x06\x07", 17));

  EXPECT_FALSE(write_ppm(gpu.instance, gpu.device, filled_readback(gpu, rows, 2, 1, 256),
                         WGPUTextureFormat_BGRA8Unorm, (dir / "none/x.ppm").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "none"));
  EXPECT_FALSE(write_ppm(gpu.instance, gpu.device, FrameReadback{}, WGPUTextureFormat_BGRA8Unorm,
                         (dir / "empty.ppm").string()));
}

}  // namespace
// The GPU part of the performance report: the main pass's time and a "perf gpu:" line only with a timer.
TEST(PerformanceReport, ShowsTheGpuPassesOnlyWithATimer) {
  renderer::GpuDevice gpu = renderer::create_gpu_device(renderer::backend_vulkan);
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  {
    const renderer::ModelRenderer models(gpu.device, WGPUTextureFormat_BGRA8Unorm);
    FrameStats stats;
    stats.gpu_seen_published[renderer::pass_kind::main_pass] = true;
    stats.gpu_ms[renderer::pass_kind::main_pass] = 1.5;
    stats.gpu_seen_published[renderer::pass_kind::sky_table] = true;
    stats.gpu_ms[renderer::pass_kind::sky_table] = 0.25;
    stats.gpu_frame_ms = 2;
    const std::string timed = performance_report(stats, models, {}, true);
    EXPECT_NE(timed.find("; gpu main pass 1.5 ms; "), std::string::npos) << timed;
    EXPECT_NE(timed.find("\nperf gpu: frame 2 ms; sky table 0.250, main pass 1.500\n"), std::string::npos)
        << timed;
    const std::string untimed = performance_report(stats, models, {}, false);
    EXPECT_NE(untimed.find("; gpu main pass -1 ms; "), std::string::npos) << untimed;
    EXPECT_EQ(untimed.find("perf gpu:"), std::string::npos) << untimed;
  }
  gpu.release_webgpu();
}

// The capture's frames of the pass timer: a line each, then their median and worst against it and
// against each frame's main pass.
TEST(PerformanceReport, TheCaptureListsTheTimersLastFramesAndTheirWorst) {
  const auto frame = [](double span, double clouds, double shadows, double main) {
    renderer::GpuTimerResults f;
    f.frame_span_ms = span;
    f.frames_measured = 1;
    f.milliseconds[renderer::pass_kind::clouds] = clouds;
    f.seen[renderer::pass_kind::clouds] = 1;
    f.milliseconds[renderer::pass_kind::main_pass] = main;
    f.seen[renderer::pass_kind::main_pass] = 1;
    if (shadows > 0.0) {
      f.milliseconds[renderer::pass_kind::cloud_shadows] = shadows;
      f.seen[renderer::pass_kind::cloud_shadows] = 1;
    }
    return f;
  };
  const std::vector<renderer::GpuTimerResults> frames{frame(99, 1, 0, 1), frame(20, 4, 0, 10),
                                                      frame(30, 6, 14, 10), frame(25, 5, 0, 10)};
  EXPECT_EQ(gpu_frames_report(frames, 3),
            "gpu frame 1: 20.000 ms: clouds 4.000, main pass 10.000\n"
            "gpu frame 2: 30.000 ms: clouds 6.000, cloud shadows 14.000, main pass 10.000\n"
            "gpu frame 3: 25.000 ms: clouds 5.000, main pass 10.000\n"
            "gpu frames: 3, median 25.000 ms, worst 30.000 ms (1.200x the median); at most 3.000x the main "
            "pass; clouds and cloud shadows at most 2.000x the main pass\n");
  EXPECT_EQ(gpu_frames_report({}, 40), "gpu frames: none measured\n");
}

}  // namespace tarvelo::viewer

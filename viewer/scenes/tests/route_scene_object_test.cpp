// The route scene object with fake parts handed in where the higher libraries put theirs: the
// order of detach against a real connection on 127.0.0.1, the parts a rebase tells, the
// activity's start and step, the world toggles read once, and the cab slots.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <glm/geometric.hpp>

#include "fake_scene_trains.h"
#include "headless_ui.h"
#include "isolated_settings.h"
#include "network_builder.h"
#include "route_scene_peer.h"
#include "sound_fixture.h"
#include "tarvelo/net/rts_connection.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "traffic_fixtures.h"

namespace tarvelo::viewer {
namespace {

using simulation::testing::at_end;
using simulation::testing::at_start;
using testing::FakeSceneTrains;
using testing::SilentVoices;
using testing::TrainLog;

// An activity that writes each call, and drains the started traffic through the world it gets.
struct FakeActivity final : SceneActivity {
  std::vector<std::string>& calls;
  bool begun = false;
  explicit FakeActivity(std::vector<std::string>& c) : calls(c) {}
  bool started() const override { return begun; }
  void start(double time_of_day, ActivityWorld& world) override {
    begun = true;
    calls.push_back("start " + std::to_string(int(time_of_day)) + " traffic " +
                    std::to_string(world.take_started_traffic().size()));
  }
  void update(float dt, double time_of_day, ActivityWorld& world) override {
    calls.push_back("update " + std::to_string(int(dt * 1000)) + " " + std::to_string(int(time_of_day)) +
                    " traffic " + std::to_string(world.take_started_traffic().size()));
  }
  void draw_windows() override {}
  bool modal_message_open() const override { return false; }
  bool& menu_open() override { return flag; }
  bool& journal_open() override { return flag; }
  void close_message(std::string_view) override {}
  std::int32_t main_menu() const override { return -1; }
  void select_menu_item(std::int32_t, std::int32_t) override {}
  std::uint8_t outcome() const override { return 0; }
  bool flag = false;
};

// The net tests' stand-in game server in its "echo" mode; its first line is its port.
class StandInServer {
 public:
  StandInServer() {
    const std::string command =
        "exec python3 " +
        test_support::quote(test_support::source_dir() + "/net/tests/tools/stand_in_server.py") + " echo";
    if (!test_support::unlisted_program(command).empty()) return;
    pipe_ = ::popen(command.c_str(), "r");
    char line[32] = {};
    if (pipe_ && std::fgets(line, sizeof line, pipe_)) port_ = std::stoi(line);
  }
  ~StandInServer() {
    if (pipe_) ::pclose(pipe_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// A play client that only says whether it is the dispatcher's console.
struct ConsoleFlagClient final : PlayClient {
  explicit ConsoleFlagClient(bool is_console) : console(is_console) {}
  bool console_login() const override { return console; }
  const std::optional<net::ConsoleState>& console_state() const override { return state; }
  const std::vector<std::string>& console_log() const override { return log; }
  void send_console_command(const std::string&) override {}
  void queue_command(const std::string&) override {}
  void place_train(const net::ConsolePlace&) override {}
  std::uint32_t net_id(std::uint64_t) const override { return 0; }
  std::optional<std::uint64_t> local_train_id(std::uint32_t) const override { return std::nullopt; }
  void send_junction(std::uint32_t, std::uint32_t) override {}
  void send_route(std::uint32_t, float, bool) override {}
  std::optional<std::pair<float, bool>> route_left_of(std::uint32_t) const override { return std::nullopt; }
  bool console;
  std::optional<net::ConsoleState> state;
  std::vector<std::string> log;
};

// A track control window that notes the client its commands went to.
struct ClientNotingWindow final : SceneTrackControl {
  bool& open() override { return shown; }
  bool is_open() const override { return shown; }
  void set_camera(const glm::vec3&, const glm::vec3&, const formats::RoutePosition&) override {}
  void draw(SceneTrains&, simulation::SignalSystem*) override {}
  bool takes_escape() const override { return false; }
  std::optional<TrackControlTeleport> take_teleport() override { return std::nullopt; }
  void use_play_client(PlayClient& c, SceneTrains&) override { client = &c; }
  bool shown = false;
  PlayClient* client = nullptr;
};

// A junction 12 at the start: trunk node 3 behind it, branches to nodes 4 and 5.
std::unique_ptr<simulation::TrackNetwork> junction_network() {
  simulation::testing::NetworkBuilder b;
  b.straight(1, 12).straight(2, 20).junction_shape(9, 0);
  b.vector_node(3, {1}, {at_end(12)}, 0, -12);
  b.vector_node(4, {2}, {at_start(12)}, 0, 0);
  b.vector_node(5, {2}, {at_start(12)}, 0, 0, 0.2f);
  b.junction(12, 9, {at_end(3), {4, 1}, {5, 1}});
  b.uid(12, 0, 0, 77);
  return b.build();
}

struct Scene {
  SceneSetup setup;
  std::unique_ptr<RouteScene> scene;
  explicit Scene(std::shared_ptr<net::RtsConnection> connection = nullptr) {
    setup.vfs = std::make_shared<core::Vfs>();
    setup.connection = std::move(connection);
    scene = std::make_unique<RouteScene>(setup, *core::VirtualPath::parse("ROUTES/T"),
                                         formats::RoutePosition{}, EnvironmentEntries{}, junction_network());
  }
  RouteScenePeer peer() { return RouteScenePeer{*scene}; }
  // The signal view on the overlay's network, with or without two train callbacks.
  SignalView& add_signal_view() {
    auto& signals = peer().signals();
    signals = std::make_unique<SignalView>(setup.vfs, *core::VirtualPath::parse("ROUTES/T"),
                                           formats::RoutePosition{}, peer().overlay().network());
    return *signals;
  }
  SignalView& add_signals() {
    SignalView* signals = &add_signal_view();
    signals->set_train_distance_callback([](const simulation::Train&) { return std::optional<double>(1.0); });
    signals->set_driven_train_callback([](const simulation::Train&) { return true; });
    return *signals;
  }
};

TEST(RouteSceneObject, DetachClosesTheConnectionFirstAndEmptiesTheCallbacksBeforeTheTrainsGo) {
  const StandInServer server;
  auto connection = std::make_shared<net::RtsConnection>();
  const net::ConnectResult login = connection->connect(server.address(), u"Driver", 5000, false);
  ASSERT_TRUE(login.reply) << login.error;
  Scene s(connection);
  SilentVoices voices;
  TrainLog log;
  auto trains = std::make_unique<FakeSceneTrains>(log);
  trains->signals = &s.add_signals();
  trains->connected = [&connection] { return connection->connected(); };
  s.peer().trains() = std::move(trains);
  s.peer().audio() = &voices;

  s.scene->detach();
  EXPECT_EQ(log.events, (std::vector<std::string>{"car sounds stopped", "gone"}));
  EXPECT_FALSE(connection->connected());
  EXPECT_EQ(s.peer().audio(), nullptr);
  EXPECT_EQ(s.peer().signals(), nullptr);
  EXPECT_EQ(s.peer().trains(), nullptr);
}

TEST(RouteSceneObject, TheTrackControlIsOfflineOrTheConsolesAndThenSendsThroughTheClient) {
  struct Case {
    const char* game;
    bool connection;
    std::optional<bool> console;  // the client's flag; none: no client
    bool window, through_client, shown;
  };
  const Case cases[] = {
      {"offline", false, std::nullopt, true, false, false},
      {"a player's network game", true, false, false, false, false},
      {"the dispatcher's console", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    Scene s(c.connection ? std::make_shared<net::RtsConnection>() : nullptr);
    TrainLog log;
    s.peer().trains() = std::make_unique<FakeSceneTrains>(log);
    if (c.console) s.peer().play_client() = std::make_unique<ConsoleFlagClient>(*c.console);
    s.scene->set_track_control_maker([](const simulation::TrackNetwork&,
                                        const formats::RoutePosition&) -> std::unique_ptr<SceneTrackControl> {
      return std::make_unique<ClientNotingWindow>();
    });
    s.peer().attach_track_control();
    auto* window = static_cast<ClientNotingWindow*>(s.peer().track_control());
    ASSERT_EQ(window != nullptr, c.window);
    if (!window) continue;
    EXPECT_EQ(window->client, c.through_client ? s.peer().play_client().get() : nullptr);
    EXPECT_EQ(window->shown, c.shown);
  }
}

TEST(RouteSceneObject, ARebaseTellsTheTrainsTheOverlayAndTheSignals) {
  Scene s;
  TrainLog log;
  s.peer().trains() = std::make_unique<FakeSceneTrains>(log);
  SignalView& signals = s.add_signals();
  ViewerCamera camera;
  camera.flying = true;
  camera.fly_position = glm::vec3(999.9f, 5.0f, -999.9f);
  s.peer().rebase(camera);
  EXPECT_TRUE(log.origins.empty());

  camera.fly_position = glm::vec3(1000.4f, 5.0f, -0.3f);
  camera.target = glm::vec3(1200.0f, 0.0f, 0.0f);
  s.peer().rebase(camera);
  const formats::RoutePosition moved = *s.scene->world_origin();
  EXPECT_EQ(moved.tile_x, 0);
  EXPECT_DOUBLE_EQ(moved.x, 1000.0);
  EXPECT_DOUBLE_EQ(moved.z, 0.0);
  EXPECT_EQ(log.origins, std::vector<formats::RoutePosition>{moved});
  EXPECT_EQ(signals.origin, moved);
  EXPECT_NEAR(camera.fly_position.x, 0.4f, 1e-3f);
  EXPECT_FLOAT_EQ(camera.target.x, 200.0f);
  // The overlay's junction now lies 1000 m behind the new origin.
  std::vector<WorldLabel> labels;
  s.peer().overlay().junction_labels(labels, glm::vec3(-1000.0f, 0.0f, 0.0f), 100.0f);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_NEAR(labels[0].position.x, -1000.0f, 1e-3f);
}

TEST(RouteSceneObject, TheActivityStartsOnceTheSceneIsReadyAndStepsEveryFrame) {
  Scene s;
  std::vector<std::string> calls;
  s.peer().activity() = std::make_unique<FakeActivity>(calls);
  SceneClock clock;
  clock.time_of_day = 36000.0;
  clock.dt = 0.02f;
  s.peer().update_activity(clock);  // no train view: nothing runs
  EXPECT_TRUE(calls.empty());

  auto trains = std::make_unique<FakeSceneTrains>();
  trains->started = {4, 5};
  FakeSceneTrains& view = *trains;
  s.peer().trains() = std::move(trains);
  s.peer().status().ready = false;
  s.peer().update_activity(clock);
  s.peer().status().ready = true;
  view.started = {6};
  s.peer().update_activity(clock);
  s.peer().update_activity(clock);
  EXPECT_EQ(calls, (std::vector<std::string>{"update 20 36000 traffic 2", "start 36000 traffic 1",
                                             "update 20 36000 traffic 0", "update 20 36000 traffic 0"}));
}

TEST(RouteSceneObject, TheWorldTogglesAreReadOnceAtConstruction) {
  testing::write_settings("world_traffic=0\n");
  Scene s;
  save_setting("world_traffic", "1");
  EXPECT_FALSE(s.peer().toggles().traffic);
  EXPECT_TRUE(s.peer().toggles().precipitation);
  // The panel shows the value the scene started with.
  set_language(1);
  testing::HeadlessUi ui;
  ViewerCamera camera;
  const std::string panel = ui.frame([&] { s.scene->draw_panel(camera); });
  set_language(0);
  EXPECT_NE(panel.find("[ ] Cars on the roads"), std::string::npos) << panel;
  EXPECT_TRUE(Scene().peer().toggles().traffic);
}

// Each frame asks the train view for the cab's captions, all of them while Alt is held, and for
// the cars' numbers within 60 m only while the labels are on (L toggles them).
TEST(RouteSceneObject, CabCaptionsAreAskedEachFrameAndCarLabelsWhileTheLabelsAreOn) {
  Scene s;
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  renderer::ModelRenderer renderer;  // without a device; the update does not use it
  ViewerCamera camera;
  SceneClock clock;
  clock.dt = 0.02f;
  testing::HeadlessUi ui;
  const struct {
    bool alt, toggle_labels;
    std::vector<std::string> calls;
  } frames[] = {
      {false, false, {"captions hovered"}},
      {true, false, {"captions all"}},
      {false, true, {"captions hovered", "labels 60.000000"}},
      {true, false, {"captions all", "labels 60.000000"}},
      {false, true, {"captions hovered"}},
  };
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SceneInput input;
    input.keys.alt = frames[i].alt;
    if (frames[i].toggle_labels) input.keys.press(GLFW_KEY_L);
    s.scene->update(renderer, camera, clock, input);
    trains.label_calls.clear();
    ui.frame([&] { s.scene->draw_panel(camera); });
    EXPECT_EQ(trains.label_calls, frames[i].calls) << "frame " << i;
  }
  s.peer().trains().reset();
}

// The car-menu key picks at the cursor, or the middle of the view without one; an open menu
// takes Escape and the capture's choice, and the report comes from the train view.
TEST(RouteSceneObject, TheCarMenuKeyPicksAtTheCursorAndAnOpenMenuTakesEscape) {
  Scene s;
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  renderer::ModelRenderer renderer;
  ViewerCamera camera;
  SceneClock clock;
  SceneInput input;
  input.keys.press(GLFW_KEY_KP_3);
  s.scene->update(renderer, camera, clock, input);
  input.cursor_in_window = true;
  input.cursor_ndc_x = 0.5f;
  input.cursor_ndc_y = -0.25f;
  s.scene->update(renderer, camera, clock, input);
  EXPECT_FALSE(s.scene->handles_escape());
  s.scene->open_car_menu(8);
  EXPECT_EQ(s.scene->car_menu_report(), "closed");
  trains.menu_open = true;
  EXPECT_TRUE(s.scene->handles_escape());
  s.scene->open_car_menu(8);
  EXPECT_EQ(s.scene->car_menu_report(), "open");
  EXPECT_EQ(trains.calls.str(), "pick 0 0\npick 0.5 -0.25\nchoose 8\n");
  s.peer().trains().reset();
  EXPECT_FALSE(s.scene->handles_escape());
  EXPECT_EQ(s.scene->car_menu_report(), "");
}

// F3 cycles the car views on the window's own camera, once per press.
TEST(RouteSceneObject, F3CyclesTheCarViewsOnTheWindowsCamera) {
  Scene s;
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  renderer::ModelRenderer renderer;
  ViewerCamera camera;
  const float yaw = camera.yaw;
  SceneClock clock;
  SceneInput input;
  s.scene->update(renderer, camera, clock, input);
  input.keys.press(GLFW_KEY_F3);
  s.scene->update(renderer, camera, clock, input);
  EXPECT_EQ(trains.calls.str(), "car view\n");
  EXPECT_FLOAT_EQ(camera.yaw, yaw + 1.0f);
  s.peer().trains().reset();
}

namespace {

// An inspector that asks once to look from one point at another.
struct LookingInspector final : SceneInspector {
  bool is_open = true;
  std::optional<InspectorCameraMove> move;
  bool& open() override { return is_open; }
  bool chooses_with_click() const override { return false; }
  void draw(const InspectorWorld&) override {}
  void outline(const InspectorWorld&, std::vector<renderer::WorldLine>&) const override {}
  void choose_at(const glm::vec3&, const glm::vec3&, const InspectorWorld&) override {}
  std::string report(const InspectorWorld&) const override { return {}; }
  std::optional<InspectorCameraMove> take_camera_request() override {
    return std::exchange(move, std::nullopt);
  }
};

}  // namespace

// The inspector's look-at sends an active engineer back to the driven cab, where he no longer
// moves the camera, stops the camera following the train, and flies the camera to look at the
// point, the orbit round it.
TEST(RouteSceneObject, TheInspectorsLookAtTakesTheCameraFromTheEngineerAndTheTrain) {
  for (const std::uint8_t engineer : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}}) {
    SCOPED_TRACE(int(engineer));
    Scene s;
    auto owned = std::make_unique<FakeSceneTrains>();
    FakeSceneTrains& trains = *owned;
    trains.engineer = engineer;
    s.peer().trains() = std::move(owned);
    auto inspector = std::make_unique<LookingInspector>();
    inspector->move = InspectorCameraMove{glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(10.0f, 0.0f, 0.0f)};
    s.peer().inspector() = std::move(inspector);
    s.peer().last_eye() = glm::vec3(1.0f, 2.0f, 3.0f);
    ViewerCamera camera;
    SceneInput input;
    s.peer().update_inspector(camera, input);
    EXPECT_EQ(trains.calls.str(), std::string(engineer != 0 ? "driven cab 0 1 2 3\n" : "") + "follows 0\n");
    EXPECT_TRUE(camera.flying);
    EXPECT_EQ(camera.fly_position, glm::vec3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(camera.target, glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_LT(glm::distance(camera.forward(), glm::normalize(glm::vec3(0.0f, -20.0f, -30.0f))), 1e-4f);
    // Asked once: the next frame leaves all as it is.
    trains.calls.str("");
    camera.fly_position = glm::vec3(0.0f);
    s.peer().update_inspector(camera, input);
    EXPECT_EQ(trains.calls.str(), "");
    EXPECT_EQ(camera.fly_position, glm::vec3(0.0f));
    s.peer().trains().reset();
  }
}

// The window keys reach the train view, its overlay and information windows come with the panel,
// and the trains tab is its trains window.
TEST(RouteSceneObject, TheTrainsWindowsAndTheirKeysGoToTheTrainView) {
  Scene s;
  testing::HeadlessUi ui;
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  renderer::ModelRenderer renderer;
  ViewerCamera camera;
  SceneClock clock;
  SceneInput input;
  // F5 and Ctrl+F5 cannot go down in one frame: their actions are asked for by name.
  input.keys.ask("car_info_pages");
  input.keys.shift = true;
  input.keys.ask("limits_window");
  input.keys.press(GLFW_KEY_F6);
  s.scene->update(renderer, camera, clock, input);
  ui.frame([&] { s.scene->draw_panel(camera); });
  ui.frame([&] { s.scene->draw_train_panel(); });
  EXPECT_EQ(trains.calls.str(), "f5 1\nlimits\nstations\noverlay\ninfo\ntrains\n");
  s.peer().trains().reset();
  EXPECT_EQ(ui.frame([&] { s.scene->draw_train_panel(); }), tr("No train yet."));
}

// The window loop's questions about the cab and the capture's uncoupling and driving go to the
// train view; without one the scene says no and does nothing.
TEST(RouteSceneObject, TheCabSlotsAskTheTrainViewAndSayNoWithoutOne) {
  Scene s;
  EXPECT_FALSE(s.scene->cab_keys_active() || s.scene->in_cab() || s.scene->seated_in_cab());
  s.scene->uncouple_at(2);
  s.scene->drive_train(1);
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  struct Case {
    bool cab_keys, in_cab, seated;
  };
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, true, true}}) {
    trains.cab_keys = c.cab_keys;
    trains.in_cab = c.in_cab;
    trains.seated = c.seated;
    EXPECT_EQ(s.scene->cab_keys_active(), c.cab_keys);
    EXPECT_EQ(s.scene->in_cab(), c.in_cab);
    EXPECT_EQ(s.scene->seated_in_cab(), c.seated);
  }
  s.scene->uncouple_at(2);
  s.scene->drive_train(1);
  EXPECT_EQ(trains.calls.str(), "uncouple 2\ndrive 1\n");
}

// The flashlight key says which way it went in the trains' message line.
TEST(RouteSceneObject, TheFlashlightKeySaysItIsOnOrOff) {
  set_language(1);
  Scene s;
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  renderer::ModelRenderer renderer;
  ViewerCamera camera;
  SceneClock clock;
  SceneInput input;
  input.keys.press(GLFW_KEY_KP_2);
  s.scene->update(renderer, camera, clock, input);
  s.scene->update(renderer, camera, clock, SceneInput{});
  s.scene->update(renderer, camera, clock, input);
  EXPECT_EQ(trains.calls.str(), "message flashlight on\nmessage flashlight off\n");
  s.peer().trains().reset();
  set_language(0);
}

// The cascades gather on the ground ahead of the eye that the trains find: where the view meets
// it, or 40 m on for a view that does not look down; none without trains or while a cab's focus
// holds.
TEST(RouteSceneObject, TheShadowFocusLiesOnTheGroundAheadOfTheEye) {
  Scene s;
  ViewerCamera camera;
  camera.flying = true;
  camera.fly_position = {0.0f, 10.0f, 0.0f};
  camera.yaw = 0.0f;
  camera.pitch = 0.4636476f;  // down 1 in 2: the ground 10 m below is met 22.4 m on
  EXPECT_FALSE(s.scene->shadow_focus(camera)) << "no trains";
  auto owned = std::make_unique<FakeSceneTrains>();
  FakeSceneTrains& trains = *owned;
  s.peer().trains() = std::move(owned);
  trains.ground = 0.0f;
  const std::optional<FocusSphere> down = s.scene->shadow_focus(camera);
  ASSERT_TRUE(down);
  const glm::vec3 ahead = down->centre - camera.eye();
  EXPECT_GT(glm::dot(ahead, camera.forward()), 0.0f);
  EXPECT_NEAR(glm::length(ahead), 0.6f * 22.4f, 1.5f);
  EXPECT_NEAR(down->radius, std::max(0.5f * 22.4f + 15.0f, 25.0f), 1.5f);
  trains.ground.reset();
  const std::optional<FocusSphere> none_below = s.scene->shadow_focus(camera);
  ASSERT_TRUE(none_below);
  EXPECT_NEAR(glm::length(none_below->centre - camera.eye()), 0.6f * 200.0f, 1e-3f) << "looked for 200 m";
  camera.pitch = 0.0f;
  const std::optional<FocusSphere> level = s.scene->shadow_focus(camera);
  ASSERT_TRUE(level);
  EXPECT_NEAR(glm::length(level->centre - camera.eye()), 24.0f, 1e-3f);
  trains.cab_focus = FocusSphere{{0.0f, 2.0f, 0.0f}, 4.0f, {0.0f, 0.0f, -1.0f}};
  EXPECT_FALSE(s.scene->shadow_focus(camera)) << "the cab's focus holds";
  const std::optional<FocusSphere> cab = s.scene->cab_shadow_focus();
  ASSERT_TRUE(cab);
  EXPECT_EQ(cab->axis, glm::vec3(0.0f, 0.0f, -1.0f)) << "the cab's axis goes on with it";
  s.peer().trains().reset();
}

TEST(RouteSceneObject, TheSignalCallbacksAskTheTrainViewAndSayNoWithoutOne) {
  Scene s;
  SignalView& signals = s.add_signal_view();
  const simulation::TrackNetwork& network = s.peer().overlay().network();
  simulation::TrafficControl control(network);
  // One train on a traffic run on the 20 m branch, one standing loose.
  const auto running = simulation::testing::traffic_train(network, control, 4, 16.0, true,
                                                          simulation::testing::place(4, 19.0));
  const simulation::Train loose({}, simulation::TrainSettings{});
  simulation::Train* const stepped[] = {running.get()};
  control.step(stepped);
  ASSERT_TRUE(control.distance_left(running->id()));

  s.peer().install_signal_callbacks();  // no train view
  ASSERT_TRUE(signals.train_distance && signals.driven_train);
  EXPECT_EQ(signals.train_distance(*running), std::nullopt);
  EXPECT_FALSE(signals.driven_train(*running));

  auto trains = std::make_unique<FakeSceneTrains>();
  trains->control = &control;
  trains->driven = loose.id();
  s.peer().trains() = std::move(trains);
  s.peer().install_signal_callbacks();
  EXPECT_EQ(signals.train_distance(*running), control.distance_left(running->id()));
  EXPECT_EQ(signals.train_distance(loose), std::nullopt);
  EXPECT_TRUE(signals.driven_train(loose));
  EXPECT_FALSE(signals.driven_train(*running));
  s.peer().trains().reset();
}

// A sun from 06:00 to 18:30 and nothing else.
constexpr const char* sun_only_environment =
    "SIMISA@@@@@@@@@@JINX0E0t______\r\n\r\nWorld (\r\n\tWorld_Sky (\r\n\t\tWorld_Sky_Satellites ( 1\r\n"
    "\t\t\tWorld_Sky_Satellite (\r\n\t\t\t\tWorld_Sky_Satellite_Rise_Time ( 06:00:00 )\r\n"
    "\t\t\t\tWorld_Sky_Satellite_Set_Time ( 18:30:00 )\r\n\t\t\t\tWorld_Sky_Satellite_Light ( 1 )\r\n"
    "\t\t\t\tWorld_Sky_Satellite_Dir_High_Colour ( fff0ece0 )\r\n\t\t\t)\r\n\t\t)\r\n\t)\r\n)\r\n";

TEST(RouteSceneObject, NightTexturesAndTheSkyLinesFollowTheEnvironment) {
  const test_support::TempDir dir("tarvelo-scene-sky");
  std::filesystem::create_directories(dir / "ROUTES/T/ENVFILES");
  std::ofstream(dir / "ROUTES/T/ENVFILES/day.env", std::ios::binary) << sun_only_environment;
  SceneSetup setup;
  setup.vfs = std::make_shared<core::Vfs>();
  setup.vfs->mount_folder(dir.path(), {});
  setup.vfs->rebuild_index();
  RouteScene scene(setup, *core::VirtualPath::parse("ROUTES/T"), formats::RoutePosition{},
                   EnvironmentEntries{{"SpringClear", "day.env"}}, nullptr);
  RouteScenePeer peer{scene};
  renderer::ModelRenderer renderer;  // without a device; the update does not use it
  ViewerCamera camera;
  set_language(1);
  testing::HeadlessUi ui;
  SceneClock clock;
  clock.dt = 0.02f;
  EXPECT_EQ(peer.texture_variant(clock).night, 0);
  EXPECT_NE(ui.frame([&] { scene.draw_panel(camera); }).find("Sky: no environment"), std::string::npos);

  struct Case {
    double hour;
    std::uint8_t night;
    const char* sky;
    bool sun;
  };
  for (const Case c : {Case{2, 1, "Sky: day.env (night)", false}, Case{12, 0, "Sky: day.env", true},
                       Case{23, 1, "Sky: day.env (night)", false}}) {
    SCOPED_TRACE(c.hour);
    clock.time_of_day = c.hour * 3600.0;
    scene.update(renderer, camera, clock, SceneInput{});
    EXPECT_EQ(peer.texture_variant(clock).night, c.night);
    const std::string panel = ui.frame([&] { scene.draw_panel(camera); });
    EXPECT_NE(panel.find(c.sky), std::string::npos) << panel;
    EXPECT_EQ(panel.find("(night)") != std::string::npos, bool(c.night)) << panel;
    EXPECT_EQ(panel.find("Sun: azimuth ") != std::string::npos, c.sun) << panel;
  }
  set_language(0);
}

TEST(RouteSceneObject, ThePanelCountsTheLampsInTheRingsOnceAndThoseOfTheNearest) {
  Scene s;
  renderer::LightRings& rings = s.peer().light_rings();
  rings.reset(glm::vec3(0.0f), 100.0f, 1000.0f);  // rings 10 m wide
  const renderer::LightRecord lamp;
  rings.add(lamp, glm::vec3(10.0f, 0.0f, 0.0f), 1.0f);   // the two nearest rings
  rings.add(lamp, glm::vec3(0.0f, 0.0f, 45.0f), 1.0f);   // two farther ones
  rings.add(lamp, glm::vec3(500.0f, 0.0f, 0.0f), 1.0f);  // beyond every ring
  set_language(1);
  testing::HeadlessUi ui;
  ViewerCamera camera;
  const std::string panel = ui.frame([&] { s.scene->draw_panel(camera); });
  set_language(0);
  EXPECT_NE(panel.find("Lights: 0 scenery lamps lit nearby, 2 in the rings, 1 in the nearest one (of 9)"),
            std::string::npos)
      << panel;
}

TEST(RouteSceneObject, FullBrightKeepsDayImagesOnlyOnTheExperimentalPathWithTheSetting) {
  SceneSetup setup;
  setup.vfs = std::make_shared<core::Vfs>();
  RouteScene scene(setup, *core::VirtualPath::parse("ROUTES/T"), formats::RoutePosition{}, {}, nullptr);
  RouteScenePeer peer{scene};
  struct Case {
    bool experimental, setting;
    std::uint8_t day;
  };
  for (const Case c :
       {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
    FrameSettings settings;
    settings.light_fullbright = c.setting;
    publish_frame_switches(settings);
    peer.experimental_shading() = c.experimental;
    EXPECT_EQ(peer.texture_variant(SceneClock{}).fullbright_day, c.day) << c.experimental << c.setting;
  }
  publish_frame_switches(FrameSettings{});
}

}  // namespace
}  // namespace tarvelo::viewer

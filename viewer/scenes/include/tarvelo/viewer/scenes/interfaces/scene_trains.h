#pragma once
// The trains of the route as the viewer shows them. The route scene holds one only with a track
// network, made by the maker the program hands it; the trains' own subsystem implements it. What
// the scene asks beyond the activity has a quiet answer here, for scenes without trains.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/path_file.h"

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"
#include "tarvelo/viewer/scenes/interfaces/activity_world.h"
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"
#include "tarvelo/viewer/scenes/interfaces/train_draw_view.h"
#include "tarvelo/viewer/scenes/interfaces/train_lights.h"
#include "tarvelo/viewer/scenes/scene/cab_screen_feed.h"
#include "tarvelo/viewer/scenes/signals/snapshot_application.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::audio {
class AudioEngine;
class VoiceSink;
}  // namespace tarvelo::audio

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {
class ModelLibrary;
class ModelRenderer;
}  // namespace tarvelo::renderer

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
class TrafficControl;
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

struct SmokeSource;
struct WorldLabel;

// One unit of the train view as the activity world sees it.
struct SceneTrainUnit {
  std::uint8_t role = 0;  // 0 the player's driven train (TrainRole)
  std::optional<ActivityTrainId> activity_train;
  bool traffic_driver = false;
  double time_limit = std::numeric_limits<double>::infinity();  // the traffic driver's, seconds
};

// How far the trains have loaded, for the scene's loading report.
struct SceneTrainsLoading {
  bool settled = true;  // the player's train stands where it starts
  std::size_t count = 0;
  bool cab_wanted = false;
};

class SceneTrains {
 public:
  virtual ~SceneTrains() = default;

  // The signal system, once it has loaded (null before).
  virtual void set_signal_system(const simulation::SignalSystem*) {}
  // The route's loaded world objects (null without them); the list lives until the next call.
  virtual void set_world_objects(const std::vector<RouteWorldObject>*) {}
  // The mouse over a 3D cab: the last drawn eye, the ray under the cursor (none outside the
  // window), the button's click, release and hold, Shift, the wheel and the cursor in pixels.
  virtual void handle_cab_input(const glm::vec3&, const std::optional<glm::vec3>&, bool, bool, float, bool,
                                const glm::vec2&, bool) {}
  // The frame: the trains' own steps, then their models handed to the renderer.
  virtual void update(const SceneInput&, ViewerCamera&, float, renderer::ModelLibrary&, audio::AudioEngine*) {
  }
  virtual void submit(renderer::ModelRenderer&, const renderer::ModelLibrary&, const TrainDrawView&) {}
  // The trains' share of the statistics line, and their loading.
  virtual std::string status_line() const { return {}; }
  virtual SceneTrainsLoading loading_state() const { return {}; }
  // A car of the player's train, its body in the scene's frame; none while it is not placed.
  virtual std::optional<glm::mat4> player_car_pose(std::uint64_t) const { return std::nullopt; }
  // F3: the view from the first car, then the last, then back to the camera as it was.
  virtual void cycle_car_view(ViewerCamera&) {}
  virtual bool first_train_placed() const { return false; }
  // The front of the first car of the first train, in the scene's frame; the origin without one.
  virtual glm::vec3 first_car_position() const { return glm::vec3(0.0f); }
  virtual simulation::Train* first_train() const { return nullptr; }
  // The trains on the track, for the signals and the level crossings.
  virtual std::vector<simulation::Train*> placed_trains() const { return {}; }
  // The frame's light before the update: the sky's night flag and its daylight (1 when unknown).
  virtual void set_light_environment(bool, float) {}
  // The lights the last update left: the cars' glows, their nearest beams, and the lamps of the
  // cab the player is in and of the neighbours he sees; null when there are none.
  virtual const std::vector<TrainLightSprite>* light_sprites() const { return nullptr; }
  virtual const std::vector<LightParams>* light_cones() const { return nullptr; }
  virtual const std::vector<LightParams>* cab_lamps() const { return nullptr; }
  // The frame's smoke outlets of the trains, appended to the list.
  virtual void exhaust_smoke(std::vector<SmokeSource>&) {}
  // The frame's labels of the trains, appended to the list, from the eye: the captions of the cab
  // the player is in (all of them while the flag holds, else the control under the cursor), and
  // the cars' numbers within a range of metres.
  virtual void collect_cab_captions(std::vector<WorldLabel>&, const glm::vec3&, bool) {}
  virtual void collect_car_labels(std::vector<WorldLabel>&, const glm::vec3&, float) {}

  // The start: the player's consist (empty, else why), the path it starts on, how it starts, a
  // situation to put back and the name to save one under.
  virtual std::string load_startup_consist(std::string_view) { return "no trains in this scene"; }
  virtual const formats::TrackPath* route_path(std::string_view) const { return nullptr; }
  virtual void set_start_path(const formats::TrackPath&) {}
  // mode: the state the player's locomotives start and their DLLs are entered in (0 cold, 1 on, -1
  // not given); spawn: 0 .. 3.
  virtual void set_start(std::int32_t, std::uint8_t, bool) {}
  virtual void set_situation_path(const std::string&) {}
  virtual void set_save_name(const std::string&) {}
  // The activity to put on the route with the next update, and the folder of its file (its paths).
  virtual void set_activity(std::shared_ptr<const formats::Activity>, const core::VirtualPath&) {}
  // The scene's clock, seconds since midnight, before each update: the activity's traffic runs by it.
  virtual void set_time_of_day(double) {}
  // The scene's season (0 spring .. 3 winter) and weather (0 clear, 1 snow, 2 rain), likewise.
  virtual void set_season_weather(std::uint8_t, std::uint8_t) {}
  // The frame's train keys: the car information pages (true: the whole train), the tape on the
  // driven locomotive, and which locomotive the tape records.
  virtual void cycle_car_info_pages(bool) {}
  virtual void toggle_tape() {}
  virtual void tape_status() {}
  // The tape being recorded; empty when none rolls.
  virtual std::filesystem::path rolling_tape() const { return {}; }
  // Trains of a snapshot to build and put on the track, and whose they are.
  virtual void put_back_trains(std::vector<SnapshotTrain>, const std::string&) {}

  // The scene's frame moved (the engineer with it).
  virtual void set_world_origin(const formats::RoutePosition& origin) = 0;
  virtual void stop_car_sounds(audio::VoiceSink& sink) = 0;

  // For the signal system: the traffic control that runs the view's trains (it lives as long as
  // the view), and whether the player's first unit is driven and its train has this number.
  virtual const simulation::TrafficControl* traffic_control() const = 0;
  virtual bool is_driven_train(std::uint64_t train) const = 0;

  // The driven cab's screens and their content areas this frame.
  virtual const std::vector<CabScreen>& cab_screens() const = 0;
  virtual const std::vector<CabScreenArea>& cab_screen_areas() const = 0;
  // Where the scene's shadows gather round the cab the player is in; none unless it was drawn.
  virtual std::optional<FocusSphere> cab_shadow_focus() const { return std::nullopt; }
  // The ground under a point of the scene's frame, as the trains know it; none where unknown.
  virtual std::optional<float> terrain_height(const glm::vec3&) const { return std::nullopt; }
  // How loud the world outside is heard where the listener is (0 .. 1; 1 outside any cab), as the
  // last update left it.
  virtual float outside_heard() const { return 1.0f; }
  // The one-line message shown to the player.
  virtual void set_status_text(std::string) {}
  // Every message the trains have shown the player, in order.
  virtual std::vector<std::string> shown_messages() const { return {}; }
  // Seats the engineer in the driven train's cab (the capture's own start).
  virtual void view_driven_cab() {}
  // Makes the driven car's cab the viewed one; `outside` puts the engineer on foot at the place,
  // else his walk ends.
  virtual void return_to_driven_cab(bool /*outside*/, const glm::vec3& /*place*/) {}
  // Whether the camera follows the train.
  virtual void set_camera_follows(bool) {}
  // The installed RTS's config.ini text, for what the trains read of it (the engineer's size).
  virtual void set_rts_config(std::string) {}
  // The engineer's self-tests at a car of the player's train: its cab door, its passage door.
  virtual void test_boarding(std::uint64_t) {}
  virtual void test_passage(std::uint64_t) {}
  // The cab switch `id` of whatever drives the player's train asked to a position, and that
  // switch's state and asked state; none without such a switch.
  virtual void set_cab_switch(std::uint32_t, std::uint32_t) {}
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t) const {
    return std::nullopt;
  }
  // Where the player is: whether the driven locomotive's cab keys take the keyboard, whether he
  // is in a cab (seated or standing, no car view on) and whether he is seated there.
  virtual bool cab_keys_take_keyboard() const { return false; }
  virtual bool is_in_cab() const { return false; }
  virtual bool seated_in_cab() const { return false; }
  // The next update uncouples the player's train before this car (0-based), when it stands.
  virtual void uncouple_at(std::uint64_t) {}
  // The train at this place of the list becomes the driven one.
  virtual void drive_train(std::uint64_t) {}
  // A capture run's driving steps for the player's train; true while some remain.
  virtual bool capture_driving(const std::string&, SceneInput&) { return false; }
  // Why the driving steps stopped short; empty when they did not.
  virtual std::string capture_failure() const { return {}; }
  // The trains' windows of the interface pass: the overlay (the locomotive-DLL cab window and the
  // prompt line), the information windows with the car menu, and the trains tab's content.
  virtual void draw_overlay() {}
  // The train's own message, if one is shown now, into the interface frame's message area.
  virtual void post_screen_message() {}
  virtual void draw_info_windows() {}
  virtual void draw_trains_window() {}
  // The keys of the limits and the stations windows.
  virtual void toggle_limits_window() {}
  virtual void toggle_stations_window() {}
  // The car menu: the car-menu key (the eye, the frame's view-projection and the cursor in
  // normalized device coordinates), whether a menu is open, an item chosen as if clicked (carried
  // out by the next update), and the report of the menu's state.
  virtual void pick_car_part(const glm::vec3&, const glm::mat4&, const glm::vec2&) {}
  virtual bool car_menu_engaged() const { return false; }
  virtual void choose_car_menu_item(std::int32_t) {}
  virtual std::string car_menu_report() const { return {}; }

  // For the activity: its trains placed, the units, the engineer (0 free camera, 1 seated, 2
  // standing in a cab, 3 on foot) and the lists the activity world drains.
  virtual bool activity_trains_placed() const = 0;
  virtual std::vector<SceneTrainUnit> units() const = 0;
  // The time limit of the unit at this place of the list: how long its traffic driver waits.
  virtual void set_unit_time_limit(std::size_t unit, double seconds) = 0;
  virtual std::uint8_t engineer_mode() const = 0;
  // The activity trains coupled since the last take.
  virtual std::vector<TrainCoupling> take_activity_couplings() = 0;
  // The traffic trains started since the last take.
  virtual std::vector<ActivityTrainId> take_started_traffic() = 0;
  virtual bool train_at_location(ActivityTrainId train, const formats::RoutePosition& location, double radius,
                                 std::string_view reach) = 0;
  virtual std::optional<double> car_value(const ActivityCarRef& car, std::string_view kind,
                                          std::string_view name, std::int32_t c, std::int32_t d) = 0;
  virtual void train_on_path(ActivityTrainId train, ActivityTrainId new_id) = 0;
  virtual void send_sound_trigger(std::int32_t sound, std::int32_t trigger, const ActivityCarRef& car) = 0;
  virtual void apply_car_parameters(ActivityTrainId train, const formats::ActivityWagonGroup& group) = 0;
  virtual void set_block_point(std::uint32_t block_point, std::int32_t sub_id, bool enable, double value) = 0;
  virtual void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                                    float deceleration) = 0;
};

// What the program hands the route scene to make its trains with: the content, the route folder,
// the scene's origin and the track network (which outlives them; the trains set its rail joints).
using SceneTrainsMaker =
    std::function<std::unique_ptr<SceneTrains>(std::shared_ptr<core::Vfs>, const core::VirtualPath&,
                                               const formats::RoutePosition&, simulation::TrackNetwork*)>;

}  // namespace tarvelo::viewer

#pragma once
// The train view's own model behind its facade (tarvelo/viewer/train/train_view.h): the trains as
// the simulation runs them (each a Unit that owns its simulation train), and what the viewer keeps
// beside them: the driven car and its cab, the engineer, the route's paths, the traffic control,
// the speed limits and the electrification. Only the library's own files, its tests and the test
// tools (through tarvelo::train_view_internals) include it. Everything runs on the main thread,
// which only starts background tasks and polls them.
//
// The work lives in files by responsibility: consists and cars (src/consists), roles, placing,
// splitting and removing (src/roles), cabs (src/cabs), queries (src/queries), paths
// (src/paths), situations (src/situations), the car pose (src/pose), the per-frame update
// (src/frame), model requests (src/models), drawing (src/drawing) and smoke (src/smoke).

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "activity/train_activity.h"
#include "cabs/train_cab_pointer.h"
#include "cabs/train_cabs.h"
#include "consists/train_consists.h"
#include "dlls/train_dlls.h"
#include "dlls/train_plugin.h"
#include "doors/train_door_views.h"
#include "drawing/train_drawing.h"
#include "engineer/train_cab_sway.h"
#include "engineer/train_engineer_frame.h"
#include "frame/train_capture_drive.h"
#include "frame/train_following.h"
#include "frame/train_frame.h"
#include "frame/train_requests.h"
#include "frame/train_step_counts.h"
#include "ground/train_ground.h"
#include "lights/train_lights.h"
#include "menu/train_car_menu.h"
#include "models/train_model_requests.h"
#include "network/train_network_game.h"
#include "paths/train_paths.h"
#include "power/train_line_supply.h"
#include "roles/train_keyboard.h"
#include "roles/train_records.h"
#include "roles/train_toggles.h"
#include "route/train_route.h"
#include "scene/train_day.h"
#include "settings/train_settings.h"
#include "sounds/train_sounds.h"
#include "start/train_start.h"
#include "tape/train_tape.h"
#include "tarvelo/audio/clip_cache.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/log/train_log.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/simulation/track/track_run.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"
#include "tarvelo/viewer/scenes/interfaces/train_draw_view.h"
#include "tarvelo/viewer/scenes/interfaces/train_lights.h"
#include "tarvelo/viewer/train/activity/activity_records.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/consists/train_to_place.h"
#include "tarvelo/viewer/train/dlls/cab_key.h"
#include "tarvelo/viewer/train/drawing/drawn_cab.h"
#include "tarvelo/viewer/train/drawing/train_draw_sink.h"
#include "tarvelo/viewer/train/engineer/body_sway.h"
#include "tarvelo/viewer/train/engineer/car_outside.h"
#include "tarvelo/viewer/train/engineer/walk_car_box.h"
#include "tarvelo/viewer/train/engineer/walk_probes.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"
#include "tarvelo/viewer/train/frame/capture_driving.h"
#include "tarvelo/viewer/train/frame/frame_state.h"
#include "tarvelo/viewer/train/ground/walk_world.h"
#include "tarvelo/viewer/train/lights/car_light_output.h"
#include "tarvelo/viewer/train/menu/car_menu.h"
#include "tarvelo/viewer/train/models/model_requests.h"
#include "tarvelo/viewer/train/pose/car_pose.h"
#include "tarvelo/viewer/train/pose/car_position.h"
#include "tarvelo/viewer/train/pose/derailed_car_pose.h"
#include "tarvelo/viewer/train/queries/train_reports.h"
#include "tarvelo/viewer/train/roles/train_records.h"
#include "tarvelo/viewer/train/signals/signal_units.h"
#include "tarvelo/viewer/train/train_view.h"
#include "tarvelo/viewer/train/units/view_unit.h"
#include "tarvelo/viewer/train/views/car_view_records.h"
#include "tarvelo/viewer/train/windows/saved_window.h"
#include "views/train_car_views.h"
#include "windows/train_windows.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::audio {
class AudioEngine;
class VoiceSink;
}  // namespace tarvelo::audio

namespace tarvelo::dllhost {
struct UnitOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::formats {
struct TerrainTile;
struct Activity;
struct ActivityService;
struct ActivityWagonGroup;
struct TrackItem;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {
class AsyncTasks;
class ModelLibrary;
class ModelRenderer;
}  // namespace tarvelo::renderer

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class SceneTrains;
struct SmokeSource;
struct WorldLabel;

// The consist list's order: by the path after its first "/", lower-cased, byte by byte.
bool consist_path_less(const std::string& a, const std::string& b);

class TrainModel {
 public:
  using Unit = ViewUnit;
  using Car = ViewCar;
  using BodyState = viewer::BodyState;
  using CarEnds = viewer::CarEnds;
  using CarPose = viewer::CarPose;
  using SignalUnits = viewer::SignalUnits;
  using CabDoor = viewer::CabDoor;
  using TrainSummary = viewer::TrainSummary;
  using LoadingState = viewer::LoadingState;
  using PlaceAhead = viewer::PlaceAhead;
  using DerailReport = viewer::DerailReport;
  using DerailedCar = viewer::DerailedCar;
  using ConsistOutline = viewer::ConsistOutline;
  using CarPowerState = viewer::CarPowerState;
  using CarFile = viewer::CarFile;
  using WagonStore = TrainConsists::WagonStore;
  using PathBlockPoint = viewer::PathBlockPoint;
  using CarViewCamera = viewer::CarViewCamera;
  using CarSoundChange = viewer::CarSoundChange;
  using CarSoundState = viewer::CarSoundState;

  static constexpr std::uint64_t kAnyCar = TrainView::kAnyCar;

  // The network must outlive the view. Reads the route's and the player's paths, and makes the
  // traffic control, the speed limits and the electrification over the network.
  TrainModel(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route_folder,
             const formats::RoutePosition& origin, simulation::TrackNetwork* network);
  ~TrainModel();
  TrainModel(const TrainModel&) = delete;
  TrainModel& operator=(const TrainModel&) = delete;
  TrainModel(TrainModel&&) = delete;
  TrainModel& operator=(TrainModel&&) = delete;

  // Consists and cars.
  // A plain name (no folder part; a final ".con" in any case cut) read from the view's own
  // consist folder; nothing when there is none or the file is not there.
  std::optional<formats::ConsistDefinition> load_consist(std::string_view name) const;
  // The consist named by `text` (a full path of a file, else a consist name) as the Unit's cars
  // and train; empty on success, else why (the Unit is then unchanged).
  std::string make_unit_from_consist(std::string_view text, Unit& unit, WagonStore& store);
  std::string build_unit_cars(const std::string& name,
                              const std::vector<formats::ConsistDefinition::Entry>& entries, Unit& unit,
                              WagonStore& store);
  std::string build_cars(const std::string& name,
                         const std::vector<formats::ConsistDefinition::Entry>& entries, Unit& unit,
                         WagonStore& store, const std::vector<std::uint32_t>& saved_ids);
  // After the simulation has joined train b into train a (b in front of a when `in_front`, its
  // cars turned round when `turned`): the index of the joined Unit, or the Unit count when
  // nothing was joined.
  std::size_t couple_units(const simulation::Train* a, const simulation::Train* b, bool in_front,
                           bool turned);
  // Our train a would couple with another player's train b (the flags as for couple_units): the
  // server joins them, so the ask waits in `coupling_asks` for the network client.
  void ask_coupling(const simulation::Train& a, const simulation::Train& b, bool in_front, bool turned);
  // A standing, sleeping train on the track; its id, or 0 with `error` set.
  std::uint64_t add_consist(const TrainToPlace& place, bool is_remote, std::string* error);
  std::uint64_t take_in_network_train(const TrainToPlace& place, std::string* error);
  std::uint64_t add_remote_train(const TrainToPlace& place, std::string* error);

  // Roles, placing, splitting and removing; each gives an empty text when done, else why.
  std::string set_train_role(std::uint64_t train, std::uint8_t role);
  std::string place_consist(std::string_view name, const simulation::TrackLocation& place, std::uint8_t role,
                            std::optional<std::uint8_t> service_kind = std::nullopt,
                            std::optional<std::int32_t> start_state = std::nullopt);
  std::string take_train(std::uint64_t train, std::uint64_t car, bool keep_view);
  void select_driven_cab(std::uint64_t car);
  // The car select_driven_cab chooses in a Unit: the first engine with a native plug-in, else
  // the first engine.
  static std::optional<std::uint64_t> choose_driven_car(const Unit& unit);
  void split_unit(std::size_t unit, std::uint64_t car, bool close_valves, bool open_locks);
  std::string uncouple(std::uint64_t train, std::uint64_t car);
  std::string remove_train(std::uint64_t train);
  void forget_train(const Unit& unit);
  void drop_second_cab(bool face);
  // The engineer seated in the driven cab, his eye at its seat (src/cabs/driven_cab.cpp).
  void view_driven_cab();
  void return_to_driven_cab(bool outside, const glm::vec3& position);

  // Controllers by role: an ai train a traffic driver (or standing, told why, when it cannot be
  // driven), the driven first Unit its DLLs, else its native plug-in, else keyboards; none else.
  void attach_controllers(Unit& unit);
  // `ids`: the car to drive and the second viewed car, by id. The keyboards of every locomotive
  // share one set of handles, which keeps its positions across changes of the train.
  void attach_driver_controls(const std::pair<std::uint32_t, std::uint32_t>* ids);
  void start_player_dlls();
  // The driven car's native plug-in as its controller, when its engine names one.
  void attach_native();
  // The engineer's share of the cab's body sway: 1 unless the train swings as one body.
  float engineer_mass_factor(const Unit& unit) const;
  // The DLL cab record of a car of the first Unit: the DLL set's, with the simulation's
  // equalising reservoir on the indicator the engine names when the simulator works the valve;
  // null when the car has none.
  const dllhost::UnitOutput* dll_cab_record(std::uint64_t car);
  // The cab readings of dll_cab_record's record, until the next call; null when the car has none.
  const CabReadings* dll_cab_readings(std::uint64_t car);

  // Paths for a train to follow.
  std::string set_train_path(std::uint64_t train, formats::TrackPath path,
                             const simulation::RoutePath& resolved);
  std::string send_train_on_path(std::uint64_t train, const formats::TrackPath& path);
  // The path the traffic control drives the train along, as one of the player's own paths named
  // `name` (made safe for a file name); empty once written and offered, else why.
  std::string save_path(std::uint64_t train, const std::string& name);
  // A path built on the track (the track control panel's): traced and given to the train, its
  // way reserved from where it stands; empty when given, else why.
  std::string set_train_path(std::uint64_t train, const simulation::RoutePath& path);
  // Takes the train's path away; the train stays where it is.
  void cancel_path(std::uint64_t train);
  // The camera follows that train.
  void jump_to_train(std::uint64_t train);
  // The player's own paths of this route (native path).
  std::filesystem::path user_paths_folder() const;

  // Cabs and doors.
  CabView* cab_view(std::uint64_t unit, std::uint64_t car, bool create);
  // The cab view a car already has; null when none was made.
  const CabView* existing_cab_view(std::uint64_t unit, std::uint64_t car) const;
  std::optional<CabDoor> nearest_cab_door(const glm::vec3& point);
  // The mouse in the 3D cab, once a frame: `eye` and `ray` in the local world, `cursor` in pixels
  // at the RTS view's scale; `shift` goes with the DLL switches' presses and drags.
  void handle_cab_input(const glm::vec3& eye, const std::optional<glm::vec3>& ray, bool clicked, bool shift,
                        float wheel, bool released, const glm::vec2& cursor, bool held);
  // Moves the native plug-in's parameter by `step` notches; 0 walks it up to its top and back.
  void step_plugin_parameter(std::uint32_t index, std::int32_t step);

  // Queries.
  simulation::Train* first_train() const;
  simulation::Train* train_by_id(std::uint64_t id) const;
  std::vector<simulation::Train*> placed_trains() const;
  bool train_overlaps(const simulation::Train& train) const;
  // Null when no Unit holds the train.
  Unit* unit_of(std::uint64_t train);

  // Where cars are drawn.
  float step_fraction() const;
  BodyState body_state(const Unit& unit, std::uint64_t car) const;
  std::optional<CarEnds> car_position(const Unit& unit, std::uint64_t car) const;
  CarPose car_pose(const Unit& unit, std::uint64_t car, bool with_sway) const;
  // Brings `key` up to what car_pose without sway reads now, compared in place: whether it already
  // held that. `keyed` is false where the pose reads more (the ground under a derailed car) or the
  // car has no track position.
  bool refresh_pose_key(const Unit& unit, std::uint64_t car, CarPoseKey& key, bool& keyed) const;
  // car_pose's model and validity, kept in `memo` and made again only when the Unit moved or
  // anything else it is made from changed.
  const StandingPose& standing_car_pose(const Unit& unit, std::size_t car, bool with_sway,
                                        StandingPose& memo) const;
  glm::vec3 to_local(const formats::RoutePosition& point) const;
  // Only for a car off the rails that has its free-body record.
  std::optional<DerailedCarPose> derailed_car_pose(const Unit& unit, std::uint64_t car) const;

  // Starts the build of the route's signal units once the first train stands on the track;
  // the table once it has finished, else null.
  const SignalUnits* signal_units();

  // The start-up train and the paths it starts on (src/paths).
  // Replaces every train by the consist as the player's driven train; empty, else why (the
  // trains then stay as they were).
  std::string load_startup_consist(std::string_view name);
  // Where a path begins on the track, facing along it; none off the track or without nodes.
  std::optional<simulation::TrackLocation> path_start(const formats::TrackPath& path) const;
  // Puts the first train with its rear at the path's start; empty, else why.
  std::string put_on_path_start(const formats::TrackPath& path);
  std::optional<simulation::TrackLocation> place_towards(const formats::RoutePosition& a,
                                                         const formats::RoutePosition& b) const;
  // Forwards when a step along the track goes the way of `direction` (or it is zero).
  simulation::TrackLocation track_place_at(std::uint32_t node, double offset,
                                           const glm::dvec3& direction) const;
  bool first_train_placed() const;
  // The player's driven train stands on the track and where he is put is still to be applied.
  bool start_view_due() const;
  std::string path_progress_text(std::uint64_t train) const;
  // The start report on standard output, after the start view placed the camera or engineer.
  void start_text(const ViewerCamera& camera, std::uint8_t mode) const;
  // Once the start-up train's cars are ready: the train goes to the chosen start path, or the
  // message says how to place it on a route without paths.
  void finish_path_start_wait();
  // By file, path or display name, without regard to ASCII case; the first path for an empty
  // name; null when nothing answers.
  const formats::TrackPath* route_path(std::string_view name) const;
  // The activity's paths first; null for an empty name.
  const formats::TrackPath* find_path(std::string_view name) const;
  std::string resolve_activity_path(Unit& unit, const formats::ActivityService& service);

  // Situations (src/situations): snapshots of the trains as they stand, one file each in the
  // route's folder of the player's settings folder.
  // The folder need not exist.
  std::filesystem::path situations_folder() const;
  // The stems of its ".situation" files, in byte order.
  std::vector<std::string> list_situations() const;
  // Each gives an empty text when done, else why.
  std::string save_situation(const std::string& name);
  // Reads the file and puts its trains back at once.
  std::string read_situation(const std::string& path);
  // Replaces every train of the view by the pending ones, which are taken in every case. With
  // `skip_missing` a train whose stock is missing is left out; without it the trains stay.
  std::string restore_situation(TrainsToPut& pending, bool skip_missing);
  // The server's train, driven, in place of every train.
  std::string restore_server_trains(TrainToPlace train);

  // Small queries (src/queries).
  std::int64_t driven_car_index() const;
  std::optional<float> car_equalising_pressure(const Unit& unit, std::uint64_t car) const;
  std::optional<std::pair<std::size_t, std::size_t>> find_car_by_id(std::uint32_t id) const;
  glm::vec3 first_car_position() const;
  std::vector<CarFile> car_files(std::uint64_t train) const;
  // The driven locomotive's DLL set (with its cab keys on or the engineer about) or its native
  // plug-in has the keyboard, while the player is off or in the driven car's cab.
  bool cab_keys_take_keyboard() const;
  // The engineer seated or standing in a cab, or seated only, and no car view on (src/cabs).
  bool is_in_cab() const;
  // Whether a camera at `eye` is the cab's own: where the engineer's update left it this frame.
  bool camera_in_cab(const glm::vec3& eye) const;
  bool seated_in_cab() const;
  void replace_cab_view(std::uint64_t car, std::unique_ptr<CabView> view);
  // A sound event for the driven car, and with `all_engines` for every engine of the first Unit.
  void queue_sound_event(std::uint32_t code, bool all_engines);
  bool keep_cab_through_change(std::pair<std::uint32_t, std::uint32_t> ids);
  Unit* followed_unit();
  std::int32_t train_signal_state(const Unit& unit) const;
  std::uint8_t rail_condition_code() const;
  void set_world_origin(const formats::RoutePosition& origin);
  // The head's sway in the cab of the Unit's car: the camera's tilts follow it and its eye moves
  // up and along with it; the sideways part adds to the accumulated sway, which it gives (m).
  float cab_body_sway(const Unit& unit, std::uint64_t car, float dt, ViewerCamera& camera);
  // The sway at rest, to start again from the car's motion; the camera without tilt.
  void still_cab_sway(ViewerCamera& camera);
  std::uint8_t raised_pantographs(std::size_t unit, std::uint64_t car) const;
  std::vector<CarPowerState> collect_pantograph_states(std::uint64_t train) const;
  LoadingState loading_state() const;
  // The stations and sidings ahead of the Unit's train, nearest first, each name once: along
  // its path's current and next run when the traffic control drives it, else along the track.
  std::vector<PlaceAhead> stations_ahead(const Unit& unit) const;
  // Platforms and sidings: the items the stations ahead list.
  static bool station_or_siding(const formats::TrackItem& item);
  // The item when it is a platform or siding whose name is new to `places`.
  void add_place_ahead(PlacesAhead& places, std::uint32_t item, double distance) const;
  DerailReport derail_report(std::uint64_t train) const;
  // Empty with `out` filled, else why (then `out` is untouched).
  std::string measure_consist(std::string_view name, ConsistOutline& out);
  // The folder of the first consist file that can be had as a real file; empty when none can.
  std::filesystem::path consist_dialog_folder();
  // Gathered once: the content's consist files, case-blind by their path after "TRAINS/"
  // (consist_path_less).
  const std::vector<std::string>& consist_list();
  void remove_traffic_train(std::uint64_t train);
  // Horizontal metres from a local point to every fourth car's front and the last car's rear.
  float distance_to_unit(const Unit& unit, const glm::vec3& point) const;
  // Horizontal metres from the front of the player's train to the ends of another train.
  float distance_from_player(const Unit& unit) const;
  // Whether the running DLL set drives the car, and its output; no and null without a set.
  bool dll_car_flag(std::size_t unit, std::uint64_t car) const;
  const dllhost::UnitOutput* dll_car_output(std::size_t unit, std::uint64_t car) const;

  // The frame's smoke sources of every train, appended to `out` (src/smoke).
  void update_exhaust_smoke(std::vector<SmokeSource>& out);

  // Reports (src/queries).
  std::vector<TrainSummary> train_summaries() const;
  std::string status_line() const;
  // The status line's segments of the parts that keep their own state; empty while absent.
  std::string cab_screen_status() const;
  std::string next_rooms_status() const;

  // The frame. `update` takes the frame's steps in their fixed order, with the 0.05 s simulation
  // steps; `submit` hands the cars to the renderer after it. `audio` may be null.
  void update(const SceneInput& input, ViewerCamera& camera, float dt, renderer::ModelLibrary& models,
              audio::AudioEngine* audio);
  void submit(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& models,
              const TrainDrawView& view);
  void submit_to(TrainDrawSink& sink, const TrainDrawView& view);
  // The cab the player looks at (src/cabs/viewed_cab.cpp): its car in the first Unit (-1 none),
  // its cab view (or null), and a point of its frame in the local world while he is in it.
  std::int64_t viewed_cab_car() const;
  CabView* viewed_cab_view() const;
  std::optional<glm::vec3> cab_point_to_world(const glm::vec3& point) const;
  // The viewed cab's frame in the local world while the engineer is in it: the drawing's matrix
  // of the frame when it drew the cab, else the car's pose times the cab's orientation.
  std::optional<glm::mat4> viewed_cab_transform() const;
  // The frame's texts in the scene (src/cabs): the captions of the cab the player is in (every
  // near one he faces with `show_all`, and the control under the cursor), and the cars' numbers
  // within `range` metres of the eye.
  void collect_cab_captions(std::vector<WorldLabel>& out, const glm::vec3& eye, bool show_all) const;
  void collect_car_labels(std::vector<WorldLabel>& out, const glm::vec3& eye, float range) const;
  // The 3D cab section of the window being built: the 3D cab, its help, the walking options.
  void draw_cab_section();
  void step_trains();
  void handle_toggle_keys(const SceneInput& input);
  void apply_start_view(ViewerCamera& camera);
  // Shape loads, nearest trains first and six at most in flight; far trains' models let go.
  void request_models(renderer::ModelLibrary& models) { model_requests.request(*this, models); }
  void release_far_models(renderer::ModelLibrary& models) { model_requests.release_far(*this, models); }
  std::size_t model_loads_in_flight() const { return model_requests.loads_in_flight(*this); }
  // The player's Unit waits at its path start until this holds.
  bool player_models_settled(const renderer::ModelLibrary& models) const {
    return model_requests.player_settled(*this, models);
  }

  // Parts of the frame, in their order.
  void apply_rail_joint_setting();
  void apply_train_settings();
  // The start-up consist, a situation file, an activity and trains to put back, in this order.
  void take_pending_work(audio::AudioEngine* audio);
  void simulation_step(renderer::ModelLibrary& models);
  void follow_camera(ViewerCamera& camera);
  bool keys_live() const;
  // The RTS config.ini "keydelay" in seconds, 0.6 without one.
  double key_repeat_delay() const;

  // The engineer's share of the frame; engineer_frame tells whether the cab's sway ran in it.
  void update_engineer(const SceneInput& input, ViewerCamera& camera, float dt,
                       renderer::ModelLibrary& models);
  bool engineer_frame(const SceneInput& input, ViewerCamera& camera, float dt,
                      renderer::ModelLibrary& models);
  // Boarding a car's exterior (src/engineer/car_exterior*.cpp): a car's exterior with its probes,
  // and the nearest ladder in reach.
  std::optional<CarOutside> car_outside(std::size_t unit, std::size_t car, bool with_cab);
  // With `near`, the car boxes of a walk world gathered this frame below the eye, only their cars
  // are tried, at the poses the boxes hold: the boxes reach farther than the ladders.
  std::optional<BoardingPlace> nearest_boarding_place(glm::vec3 eye, glm::vec3 look,
                                                      const std::vector<WalkCarBox>* near = nullptr);
  // The engineer's settings from the RTS config.ini text, and his moves between cars after his
  // update (src/engineer/engineer_settings.cpp, engineer_moves.cpp, passage_doors.cpp).
  void read_engineer_settings(std::string_view config_text);
  std::string engineer_config_text() const;
  void walk_to_next_car(const PendingMove& move);
  // Whether the player may take this train as his own: any train alone, his own in a network game.
  bool may_take_train(std::uint64_t train) const;
  void walk_through_door(std::size_t door);
  // Makes an engine of the driven first Unit the driven cab; its cab view, DLLs or keyboards and
  // plug-in move with it. Refuses silently (src/views/drive_car.cpp).
  void drive_car(std::size_t car);
  // The self-tests of boarding and of passages, for the car of the first Unit.
  void test_engineer(std::size_t car);
  void test_passages(std::size_t car);
  // Makes a car of the first Unit the viewed car, its cab view taken from the cache or made;
  // false when it has none.
  bool view_car(std::size_t car);

  // The car views (src/views): the pose of a car of the first Unit for the capture, and F3's
  // cycle normal, from the first car, from the last car (one-car trains skip the last).
  std::optional<glm::mat4> player_car_pose(std::uint64_t car) const;
  void cycle_car_view(ViewerCamera& camera);
  // Cab views and DLL state handed from one holder to the next (src/handover). A cab view is
  // owned by the driven slot, the second slot or the per-car cache, one at a time.
  // The car's cab view moved out of the cache, else made; null without one.
  std::unique_ptr<CabView> take_cab_view(std::size_t car);
  // Makes the car the second viewed car; the cab viewed now, or null (nothing changed) when the
  // car has none. A cab with controls becomes the driven one.
  CabView* view_cab(std::size_t car);
  // A train the server gave back stands here again, with its DLLs as they were; false when no
  // remote Unit has the train.
  bool resume_returned_train(std::uint64_t train);
  // The player takes back his Unit whose DLLs kept running; false on the first step that fails.
  bool resume_left_train_dlls();
  // Per car of a local train, in order: its sound events (taken, so each goes once), values and
  // distance; empty for a remote train or an unknown id.
  std::vector<CarSoundChange> take_car_sound_changes(std::uint64_t train);

  // Other players' trains (src/network): what the server says of a remote Unit's cars. Each
  // touches every remote Unit of that train that has the car, and nothing else.
  void queue_remote_car_event(std::uint64_t train, std::uint64_t car, std::uint32_t code);
  void set_remote_car_sound_values(std::uint64_t train, std::uint64_t car, std::vector<std::uint32_t> values);
  void set_remote_car_power(std::uint64_t train, std::uint64_t car, std::uint8_t pantographs, bool running);
  void set_remote_car_variables(std::uint64_t train, std::uint64_t car, const std::array<float, 8>& values);
  void set_remote_car_light(std::uint64_t train, std::uint64_t car, std::uint32_t light, std::uint8_t on);
  // The first Unit of the train, remote or not; the end of the Units when none has it.
  std::vector<Unit>::iterator set_service_kind(std::uint64_t train, std::uint8_t kind);
  // Per car of a local train, in order; empty for a remote train or an unknown id.
  std::vector<CarSoundState> collect_car_sound_states(std::uint64_t train) const;
  // Off the route on the server's word; false when no Unit has it or it is the driven train.
  bool remove_network_train(std::uint64_t train);
  // Trains the network takes and removes (src/network).
  simulation::Train* find_train(std::uint64_t train) const;
  Unit* find_unit(std::uint64_t train);
  bool is_driven_train(std::uint64_t train) const;
  void follow_train(std::uint64_t train);
  // The Unit at that place of the list becomes the driven train; a refusal goes to stderr.
  void drive_train(std::size_t index);
  // The train leaves the route; the driven one leaves the player where he stands.
  bool driven_train_gone(std::uint64_t train);
  // The train is another player's now: it stands, remote, without controllers.
  bool driven_train_taken(std::uint64_t train);
  // The player gets out of the driven train without being moved.
  void leave_driven_train();
  void load_exterior_details(renderer::ModelLibrary& models);
  // The car menu's items of a part (src/menu), in menu order; empty when the part's train or car
  // is not there.
  std::vector<CarMenuItem> car_menu_actions(const CarPart& part) const;
  // An id the part's kind does not know, or whose conditions do not hold, does nothing.
  void apply_car_menu_action(const CarPart& part, std::int32_t action);
  void update_contact_wire();
  void feed_world();
  // Sliding derailed cars against the route's objects ahead of them, once a step; only loaded
  // models count, none is requested.
  void derailed_cars_hit_objects(renderer::ModelLibrary& models);
  // The interface pass's overlay after the information windows: the locomotive-DLL cab window and
  // the prompt line.
  void draw_overlay();
  // A capture run's driving steps (";" between them) worked through the frame's keys, before
  // the frame's update; true while some remain.
  bool capture_driving(const std::string& plan, SceneInput& input) {
    return capture_drive.drive(*this, plan, input);
  }
  TrainCaptureDrive capture_drive;
  // The trains tab, drawn inside a window the route scene opened.
  void draw_trains_window();
  void draw_network_trains();
  void draw_train_settings();
  void draw_train_now();
  // The speed limits' category of the Unit's train: its service kind, else freight or passenger.
  std::uint8_t limit_category(const Unit& unit) const;
  void advance_cab_blink(float dt);
  void update_pantographs(float dt);
  void update_car_doors(float dt);
  // The neighbours seen through the viewed car's passage doors, and their openings.
  void update_door_views(float dt, const glm::vec3& viewpoint);
  // Hands the cab views' events to their cars' sound queues.
  void deliver_cab_events();
  // Whether the local point (x, z) lies within `radius` metres of the car between its two ends.
  bool car_in_scope(const formats::RoutePosition& a, const formats::RoutePosition& b, float x, float z,
                    float radius) const;
  // The frame's key events for the DLLs and the plug-in, with the held keys repeated every
  // `delay` seconds of the running time `now` (none for a delay of 0 or less).
  using DllKeyHold = HeldKey;
  std::vector<KeyEvent> dll_key_events(std::span<const KeyEvent> events, double now, double delay);
  // Where the engineer's eye is in the viewed cab's frame, where the cab keys' reach is measured;
  // not valid unless he is in a cab that is drawn.
  EngineerPosition engineer_in_cab_frame() const;
  void set_dll_air(std::uint8_t mode);
  // The locomotive-DLL set's share of a step: its consistency, world inputs and exchange.
  void step_legacy_dlls();
  bool dll_groups_match() const;
  // Re-lays the set out over every Unit in it; false when the set refused the new trains.
  bool restart_legacy_dlls();
  void refresh_plugin_cab_record();
  void aim_car_view(ViewerCamera& camera);
  // One train of the activity (`service`'s `train_id`) as a train to place; a missing consist or
  // place is told and counted instead.
  void place_activity_train(ActivityPlacement& placement, const formats::ActivityService& service,
                            std::uint32_t train_id, const std::string& consist, std::uint8_t role,
                            const std::optional<simulation::TrackLocation>& place);
  // Every train that runs as `old` runs as `now`, along `now`'s service's path when that differs.
  void train_on_path(std::uint64_t old, std::uint64_t now);

  // The activity world's questions about trains (src/activity). Trains are named by their
  // activity ids, cars by index (negative from the end) or by uid.
  std::vector<PathBlockPoint> block_points_on_path(const formats::ActivityService& service, std::uint64_t id,
                                                   const simulation::TracedPath& path) const;
  std::optional<double> car_value(std::uint64_t id, std::int32_t car, bool by_uid, std::string_view kind,
                                  std::string_view name, std::int32_t mode, std::int32_t sub) const;
  // Arguments of 0 and below keep the value.
  void set_train_parameters(std::uint64_t id, float max_speed, float acceleration, float third);
  void apply_car_parameters(std::uint64_t id, const formats::ActivityWagonGroup& group);
  bool train_reaches_place(std::uint64_t id, const formats::RoutePosition& place, double radius,
                           std::string_view reach) const;
  // `sound` 0 or more: that activity sound; else the car's own sounds and its cab's.
  void send_sound_trigger(std::int32_t sound, std::uint32_t trigger, std::uint64_t id, std::int32_t car);
  // The Unit that runs as the activity train `id`; null when none does.
  Unit* activity_unit(std::uint64_t id);
  const Unit* activity_unit(std::uint64_t id) const;

  // Members in the order they are made; the destructor releases them in reverse.

  // Activity hand-over.

  // Network game.
  TrainNetworkGame network_game;
  // The couplings and splits others are told of, and the couplings asked of the server (src/roles).
  TrainRecords records;

  // Route and content.
  // The content, the route's folder and track, and the route scene's origin, signals and world
  // objects (src/route).
  TrainRoute route;
  // The cars' sounds (src/sounds); they outlive the Units, whose sources come to them as cars go.
  TrainSounds sounds;
  // The consist files, the view's own consist folder, every car's definition (outliving the
  // Units) and the trains' numbers (src/consists).
  TrainConsists consists;
  std::vector<Unit> units;  // the first is the player's train when its role is driven
  // The first Unit, the player's train whenever there is one; not while there are no Units.
  Unit& player_unit() { return units.front(); }
  const Unit& player_unit() const { return units.front(); }
  std::unique_ptr<simulation::TrafficControl> traffic_control;
  std::unique_ptr<simulation::SpeedLimits> speed_limits;
  std::unique_ptr<simulation::Electrification> electrification;
  // What the first Unit's raised pantographs find on the wire (src/power).
  TrainLineSupply line_supply;
  // The terrain and the walk world the engineer walks on (src/ground).
  TrainGround ground;

  // What the trains' steps counted; cleared whenever the trains are replaced (src/frame).
  TrainStepCounts step_counts;

  // Driving.
  // The keyboard's handles, absent without a locomotive (src/roles).
  TrainKeyboard keyboard;
  // The toggle keys' state of the driven train (src/roles).
  TrainToggles toggles;
  // The driven car's native plug-in (src/dlls).
  TrainPlugin plugin;
  // The running locomotive-DLL set of the player's trains and what goes with it (src/dlls).
  TrainDlls dlls;
  // The driven cab, the second one viewed and the kept ones (src/cabs).
  TrainCabs cabs;
  Engineer engineer;
  // The engineer's share of each frame around his update, and the cab camera's spring (src/engineer).
  TrainEngineerFrame engineer_walk;
  TrainCabSway cab_sway;
  // The mouse in the 3D cab (src/cabs).
  TrainCabPointer cab_pointer;
  SignalUnitsTask signal_units_task;
  // The route scene's clock, season and weather (src/scene).
  TrainDay day;
  // The follow camera's choice (src/frame).
  TrainFollowing following;
  // The speed-recorder tape and the brake log beside it (src/tape).
  TrainTape tape;
  // The overlay windows and the trains window's choices (src/windows).
  TrainWindows windows;

  // The player's choices for the trains (src/settings).
  TrainSettings settings;

  // The route's and the activity's paths, and the start-up train's (src/paths).
  TrainPaths paths;

  // How the player's train starts and where he is put (src/start).
  TrainStart player_start;
  // The cars' lights and the cab lamps of the frame (src/lights).
  TrainLights lights;

  // The frame and its pending work (src/frame).
  TrainFrame frame;
  // What the start and the windows ask, for the next frame to take (src/frame).
  TrainRequests requests;
  // The running activity: its traffic, block points and held trains (src/activity).
  TrainActivity activity_run;
  ViewerCamera cab_camera;  // the engineer's own while a car view shows the train from outside
  // The car menu and the cargo text it shows (src/menu).
  TrainCarMenu car_menu;
  // The views from the first and the last car (src/views).
  TrainCarViews car_views;

  // Model requests (src/models).
  TrainModelRequests model_requests;

  // The frame's drawing of the trains, and what it leaves of the viewed cab (src/drawing).
  TrainDrawing drawing;
  // The neighbouring cars seen through passage doors this frame, and their openings.
  TrainDoorViews door_views;  // (src/doors)
};

// Whether a car has a cab or saloon to walk in: an engine whose record names its cabin.
bool car_has_interior(const formats::WagonDefinition* definition);

// The facade's model, and the model behind a scene's trains made by make_scene_trains (null for
// any other): the seam of the library's tests and test tools.
TrainModel& train_model(TrainView& view);
const TrainModel& train_model(const TrainView& view);
TrainModel* train_model_of(SceneTrains& trains);

}  // namespace tarvelo::viewer

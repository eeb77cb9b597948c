// The train view behind the route scene's trains interface. The scene knows nothing of the view's
// records: what it asks is answered here.
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"

#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

// Forwards the scene's calls to the view it owns or to one of the view's parts, converting values
// where the two sides use different types. Uncoupling, an activity, a situation, a save and trains
// to put back are lodged in view.requests instead of being carried out within the call. It keeps
// no state besides the facade.
class SceneTrainsAdapter final : public SceneTrains {
 public:
  // Builds the facade, which takes over the file system pointer, then reaches through it to the
  // model that the other methods work on.
  SceneTrainsAdapter(std::shared_ptr<core::Vfs> vfs, const core::VirtualPath& route,
                     const formats::RoutePosition& origin, simulation::TrackNetwork* network)
      : facade(std::move(vfs), route, origin, network), view(train_model(facade)) {}

  void set_world_origin(const formats::RoutePosition& origin) override { view.set_world_origin(origin); }
  // Only the pointer is kept by the route, so the vector must stay alive and in place until
  // another pointer, or null, is set.
  void set_world_objects(const std::vector<RouteWorldObject>* objects) override {
    view.route.set_world_objects(objects);
  }
  void handle_cab_input(const glm::vec3& eye, const std::optional<glm::vec3>& ray, bool clicked, bool shift,
                        float wheel, bool released, const glm::vec2& cursor, bool held) override {
    view.handle_cab_input(eye, ray, clicked, shift, wheel, released, cursor, held);
  }
  void stop_car_sounds(audio::VoiceSink& sink) override { view.sounds.stop_all(view, sink); }
  // The view's smart pointer keeps the object and the scene gets a bare pointer, null while there
  // is none. Ask again instead of storing it.
  const simulation::TrafficControl* traffic_control() const override { return view.traffic_control.get(); }
  // The empty list is tested first, so player_unit() is called only when there is a unit to give.
  // A player's unit in another role, or one without a train, answers false for every id.
  bool is_driven_train(std::uint64_t train) const override {
    return !view.units.empty() && view.player_unit().role == kRoleDriven && view.player_unit().train &&
           view.player_unit().train->id() == train;
  }
  // The drawn cab's screens are the scene's records: handed over as they are, no copy a frame.
  const std::vector<CabScreen>& cab_screens() const override { return view.drawing.screens(); }
  const std::vector<CabScreenArea>& cab_screen_areas() const override { return view.drawing.screen_areas(); }
  // Copies the cab's focus into the scene's own type, and gives nothing while the drawing has
  // none; the test has to come before the dereference below it.
  std::optional<FocusSphere> cab_shadow_focus() const override {
    if (!view.drawing.shadow_focus()) return std::nullopt;
    const CabShadowFocus& cab = *view.drawing.shadow_focus();
    return FocusSphere{cab.centre, cab.radius, cab.axis};
  }
  std::optional<float> terrain_height(const glm::vec3& point) const override {
    return view.ground.terrain_height(view, point);
  }
  float outside_heard() const override { return view.sounds.outside_heard(); }
  void set_status_text(std::string text) override { view.windows.show_message(std::move(text)); }
  std::vector<std::string> shown_messages() const override { return view.windows.shown_messages(); }

  // The running DLL set's driven unit and the native plug-in, each that runs; the state is the
  // plug-in's while it drives, else the DLL set's.
  void set_cab_switch(std::uint32_t id, std::uint32_t value) override {
    view.dlls.set_switch(id, value);
    // The plug-in takes its parameters as floats. A float holds whole numbers exactly up to
    // 16777216, so a larger switch value could arrive rounded.
    view.plugin.set_parameter(id, static_cast<float>(value));
  }
  // The plug-in's switch when one drives, else the DLL set's.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cab_switch_state(std::uint32_t id) const override {
    // A plug-in that is present but has a negative car index does not count as driving, and the
    // DLL set is then asked in its place.
    const bool plugin_drives = view.plugin.present() && view.plugin.car() >= 0;
    // The DLL set is dereferenced only while it runs. With neither source the pointer stays null,
    // which the test below turns into an empty answer.
    const dllhost::UnitOutput* output = plugin_drives         ? view.plugin.cab_record()
                                        : view.dlls.running() ? view.dlls.set()->output_of(-1)
                                                              : nullptr;
    // Catches a missing record as well as an id past the end: with 40 controls, ids 0 to 39 are
    // answered and 40 gives nothing.
    if (!output || id >= output->controls.size()) return std::nullopt;
    const dllhost::ControlRecord& control = output->controls[id];
    // The settled position comes first and the commanded one second. Both have the same type, so
    // the compiler would not notice them being swapped.
    return std::pair{static_cast<std::uint32_t>(control.settled),
                     static_cast<std::uint32_t>(control.commanded)};
  }
  bool cab_keys_take_keyboard() const override { return view.cab_keys_take_keyboard(); }
  bool is_in_cab() const override { return view.is_in_cab(); }
  bool seated_in_cab() const override { return view.seated_in_cab(); }
  // Carried out by the next update, which refuses it while the train moves.
  void uncouple_at(std::uint64_t car) override { view.requests.ask_uncouple(car); }
  void drive_train(std::uint64_t index) override { view.drive_train(static_cast<std::size_t>(index)); }
  bool capture_driving(const std::string& plan, SceneInput& input) override {
    return view.capture_driving(plan, input);
  }
  std::string capture_failure() const override { return view.capture_drive.failure(); }
  void draw_overlay() override { view.draw_overlay(); }
  void post_screen_message() override { view.windows.post_screen_message(); }
  void draw_info_windows() override { view.windows.draw_info_windows(view); }
  void draw_trains_window() override { view.draw_trains_window(); }
  void toggle_limits_window() override { view.windows.toggle(InfoWindow::limits); }
  void toggle_stations_window() override { view.windows.toggle(InfoWindow::stations); }
  void pick_car_part(const glm::vec3& eye, const glm::mat4& view_projection,
                     const glm::vec2& cursor) override {
    view.car_menu.pick(view, eye, view_projection, cursor);
  }
  bool car_menu_engaged() const override { return view.car_menu.is_open(); }
  void choose_car_menu_item(std::int32_t action) override { view.car_menu.choose(action); }
  std::string car_menu_report() const override { return view.car_menu.report(view); }
  // Once the handed-over activity's trains are on the track (at once without an activity).
  bool activity_trains_placed() const override { return !view.requests.activity_waits(); }
  // Builds a new list on each call, one entry a unit in the view's order, so an index into it
  // matches view.units only until units are added, removed or reordered.
  std::vector<SceneTrainUnit> units() const override {
    std::vector<SceneTrainUnit> out;
    out.reserve(view.units.size());
    // The braces fill the entry by position and must follow its field order. The traffic driver is
    // reduced to a yes or no, so the scene gets no pointer to it.
    for (const TrainModel::Unit& unit : view.units)
      out.push_back({unit.role, unit.activity_id, unit.traffic_driver != nullptr, unit.time_limit});
    return out;
  }
  void set_unit_time_limit(std::size_t unit, double seconds) override {
    view.activity_run.set_time_limit(view, unit, seconds);
  }
  std::uint8_t engineer_mode() const override { return view.engineer.state().mode; }
  void view_driven_cab() override { view.view_driven_cab(); }
  void return_to_driven_cab(bool outside, const glm::vec3& place) override {
    view.return_to_driven_cab(outside, place);
  }
  void set_camera_follows(bool follows) override { view.following.set_camera_follows(follows); }
  void set_rts_config(std::string text) override { view.settings.set_rts_config(std::move(text)); }
  void test_boarding(std::uint64_t car) override { view.test_engineer(static_cast<std::size_t>(car)); }
  void test_passage(std::uint64_t car) override { view.test_passages(static_cast<std::size_t>(car)); }
  // The records swap in an empty list, so a second call before the next coupling returns nothing.
  // The vector is returned unconverted, which needs TrainCoupling and the records'
  // ActivityCoupling to be the same type.
  std::vector<TrainCoupling> take_activity_couplings() override {
    return view.records.take_activity_couplings();
  }
  std::vector<ActivityTrainId> take_started_traffic() override {
    return view.activity_run.take_started_traffic();
  }
  bool train_at_location(ActivityTrainId train, const formats::RoutePosition& location, double radius,
                         std::string_view reach) override {
    return view.train_reaches_place(train, location, radius, reach);
  }
  std::optional<double> car_value(const ActivityCarRef& car, std::string_view kind, std::string_view name,
                                  std::int32_t mode, std::int32_t sub) override {
    return view.car_value(car.train, car.car, car.by_car_id, kind, name, mode, sub);
  }
  void train_on_path(ActivityTrainId train, ActivityTrainId new_id) override {
    view.train_on_path(train, new_id);
  }
  // The trigger becomes unsigned on its way to the view, so -1 would arrive there as 4294967295.
  void send_sound_trigger(std::int32_t sound, std::int32_t trigger, const ActivityCarRef& car) override {
    view.send_sound_trigger(sound, static_cast<std::uint32_t>(trigger), car.train, car.car);
  }
  void apply_car_parameters(ActivityTrainId train, const formats::ActivityWagonGroup& group) override {
    view.apply_car_parameters(train, group);
  }
  void set_block_point(std::uint32_t block_point, std::int32_t sub, bool enable, double distance) override {
    view.activity_run.set_block_point(view, block_point, sub, enable, distance);
  }
  void set_train_parameters(ActivityTrainId train, float max_speed, float acceleration,
                            float third) override {
    view.set_train_parameters(train, max_speed, acceleration, third);
  }
  void set_time_of_day(double seconds) override { view.day.set_time_of_day(seconds); }
  void set_season_weather(std::uint8_t season, std::uint8_t weather) override {
    view.day.set_season_weather(season, weather);
  }
  void cycle_car_info_pages(bool summary) override {
    view.windows.cycle_car_info_pages(summary, view.followed_unit());
  }
  void toggle_tape() override { view.tape.toggle(view); }
  void tape_status() override { view.tape.tell_status(view); }
  // An empty path stands for no open tape, so the caller needs no second question.
  std::filesystem::path rolling_tape() const override {
    return view.tape.is_open() ? view.tape.path() : std::filesystem::path();
  }
  void set_activity(std::shared_ptr<const formats::Activity> activity,
                    const core::VirtualPath& folder) override {
    view.requests.ask_activity({std::move(activity), folder});
  }

  // Held by pointer like the world objects: the system must outlive its use by the view, and null
  // withdraws it.
  void set_signal_system(const simulation::SignalSystem* system) override { view.route.set_signals(system); }
  void update(const SceneInput& input, ViewerCamera& camera, float dt, renderer::ModelLibrary& models,
              audio::AudioEngine* audio) override {
    view.update(input, camera, dt, models, audio);
  }
  void submit(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& models,
              const TrainDrawView& draw) override {
    view.submit(renderer, models, draw);
  }
  std::string status_line() const override { return view.status_line(); }
  // The braces fill SceneTrainsLoading by position, so its fields and these three values must stay
  // in the same order.
  SceneTrainsLoading loading_state() const override {
    const LoadingState state = view.loading_state();
    return {state.settled, state.count, state.cab_wanted};
  }
  // The view is asked for a pose only once the first train is placed; until then every car id
  // gives nothing.
  std::optional<glm::mat4> player_car_pose(std::uint64_t car) const override {
    return view.first_train_placed() ? view.player_car_pose(car) : std::nullopt;
  }
  void cycle_car_view(ViewerCamera& camera) override { view.cycle_car_view(camera); }
  bool first_train_placed() const override { return view.first_train_placed(); }
  glm::vec3 first_car_position() const override { return view.first_car_position(); }
  simulation::Train* first_train() const override { return view.first_train(); }
  std::vector<simulation::Train*> placed_trains() const override { return view.placed_trains(); }
  void set_light_environment(bool night, float daylight) override {
    view.lights.set_environment(night, daylight);
  }
  // This list and the two below belong to the view's lights and are returned by address. They are
  // therefore never null here, though the pointer type would allow it, and the pointers must not
  // be kept longer than the adapter lives.
  const std::vector<TrainLightSprite>* light_sprites() const override { return &view.lights.glows(); }
  const std::vector<LightParams>* light_cones() const override { return &view.lights.beams(); }
  const std::vector<LightParams>* cab_lamps() const override { return &view.lights.cab_lamps(); }
  void exhaust_smoke(std::vector<SmokeSource>& out) override { view.update_exhaust_smoke(out); }
  void collect_cab_captions(std::vector<WorldLabel>& out, const glm::vec3& eye, bool show_all) override {
    view.collect_cab_captions(out, eye, show_all);
  }
  void collect_car_labels(std::vector<WorldLabel>& out, const glm::vec3& eye, float range) override {
    view.collect_car_labels(out, eye, range);
  }

  // The returned text doubles as the outcome: empty means the consist was loaded. After an error
  // this method does not set the wait for the path's start, and the text goes back to the caller
  // unchanged.
  std::string load_startup_consist(std::string_view name) override {
    std::string error = view.load_startup_consist(name);
    // As a consist chosen later: it waits for its cars before it goes to its path.
    if (error.empty()) view.player_start.wait_for_path_start();
    return error;
  }
  const formats::TrackPath* route_path(std::string_view name) const override { return view.route_path(name); }
  void set_start_path(const formats::TrackPath& path) override { view.paths.choose_start(path); }
  void set_start(std::int32_t mode, std::uint8_t spawn, bool in_cab) override {
    view.player_start.choose(mode, spawn, in_cab);
  }
  void set_situation_path(const std::string& path) override { view.requests.ask_situation(path); }
  void set_save_name(const std::string& name) override { view.requests.ask_save(name); }
  // Turns each saved train into one to place, keeping their order. The list comes by value so that
  // names and cars can be moved out of it. An empty list still makes a request, one with the
  // source and no trains.
  void put_back_trains(std::vector<SnapshotTrain> trains, const std::string& source) override {
    TrainsToPut put{{}, source};
    for (SnapshotTrain& train : trains) {
      TrainToPlace place;
      place.name = std::move(train.name);
      place.role = train.role;
      place.place = train.front;
      place.cars = std::move(train.cars);
      put.trains.push_back(std::move(place));
    }
    // Asked once after the loop, so all the trains travel in a single request together with their
    // source.
    view.requests.ask_trains(std::move(put));
  }

  // Must stay declared before view: members are built in declaration order, whatever the
  // initialiser list says, and view is bound to the model taken from this one. The other way
  // round, train_model would be handed a facade not yet built.
  TrainView facade;
  // A copied adapter would still refer to the first one's model, so adapters are passed on by
  // pointer or reference.
  TrainModel& view;  // the facade's own
};

}  // namespace

// The caller becomes the sole owner, through the interface type. The network is a bare pointer
// that the adapter does not own, so it must live as long as the view uses it.
std::unique_ptr<SceneTrains> make_scene_trains(std::shared_ptr<core::Vfs> vfs, const core::VirtualPath& route,
                                               const formats::RoutePosition& origin,
                                               simulation::TrackNetwork* network) {
  return std::make_unique<SceneTrainsAdapter>(std::move(vfs), route, origin, network);
}

// The cast tests at run time whether these trains are the adapter above; another implementation of
// SceneTrains gives null. The result points into the adapter and is valid only as long as that
// lives.
TrainView* train_view_of(SceneTrains& trains) {
  auto* adapter = dynamic_cast<SceneTrainsAdapter*>(&trains);
  return adapter ? &adapter->facade : nullptr;
}

// Goes through train_view_of, so the type test stays in one place and its null is passed on
// without being dereferenced.
TrainModel* train_model_of(SceneTrains& trains) {
  TrainView* view = train_view_of(trains);
  return view ? &train_model(*view) : nullptr;
}

}  // namespace tarvelo::viewer

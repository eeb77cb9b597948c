/*
 * Stands in for the trains of a scene with no simulation behind it. A test fills the public
 * fields, lets the scene call the interface, and then compares the recorded text. Most commands
 * add a line to one stream, which keeps their order across different methods, while requests for
 * captions and labels go to a list of their own. What must still be readable after the object is
 * destroyed goes to a TrainLog that the test owns.
 */
#pragma once
// A train view for the route scene's tests: it answers from its fields, writes every call handed
// on to it as one line, and tells a log when it goes.

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/viewer/scenes/interfaces/scene_trains.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"

namespace tarvelo::viewer::testing {

// What a fake train view saw, kept past its end.
struct TrainLog {
  // Sound stops and the end of the view share this list, so a test can check which came first.
  std::vector<std::string> events;
  std::vector<formats::RoutePosition> origins;
};

struct FakeSceneTrains final : SceneTrains {
  // Borrowed, and written to by the destructor, so it must outlive this object. When null,
  // origins, sound stops and the end go unrecorded.
  TrainLog* log = nullptr;
  // Looked at when it goes: whether the signal view still holds callbacks into it, and whether
  // the connection is still open.
  const SignalView* signals = nullptr;
  // May be left empty. It is called from the destructor, so whatever it captures must still be
  // alive then.
  std::function<bool()> connected;
  std::vector<CabScreen> screens;
  std::vector<CabScreenArea> areas;
  std::vector<SceneTrainUnit> unit_list;
  std::uint8_t engineer = 1;
  // Waiting to be taken: handed out once by take_activity_couplings, as started is by
  // take_started_traffic.
  std::vector<TrainCoupling> couplings;
  std::vector<ActivityTrainId> started;
  const simulation::TrafficControl* control = nullptr;
  std::optional<std::uint64_t> driven;  // the number of the player's driven train
  std::ostringstream calls;
  std::vector<std::string> label_calls;  // the captions and car labels asked for, one line each

  FakeSceneTrains() = default;
  explicit FakeSceneTrains(TrainLog& l) : log(&l) {}
  ~FakeSceneTrains() override {
    // Without a log neither signals nor connected is looked at.
    if (!log) return;
    // One callback still set is enough to count.
    const bool callbacks = signals && (signals->train_distance || signals->driven_train);
    // The parts add up to one line: with a callback left and the connection open it reads "gone
    // with callbacks while connected", after an orderly end just "gone".
    log->events.push_back(std::string("gone") + (callbacks ? " with callbacks" : "") +
                          (connected && connected() ? " while connected" : ""));
  }

  void set_world_origin(const formats::RoutePosition& origin) override {
    if (log) log->origins.push_back(origin);
  }
  void stop_car_sounds(audio::VoiceSink&) override {
    if (log) log->events.push_back("car sounds stopped");
  }
  const simulation::TrafficControl* traffic_control() const override { return control; }
  // An empty optional equals no number, so with nothing driven this is false even for train 0.
  bool is_driven_train(std::uint64_t train) const override { return driven == train; }
  const std::vector<CabScreen>& cab_screens() const override { return screens; }
  const std::vector<CabScreenArea>& cab_screen_areas() const override { return areas; }
  // Adds no labels to the list; only the request is noted.
  void collect_cab_captions(std::vector<WorldLabel>&, const glm::vec3&, bool show_all) override {
    label_calls.push_back(show_all ? "captions all" : "captions hovered");
  }
  void collect_car_labels(std::vector<WorldLabel>&, const glm::vec3&, float range) override {
    // std::to_string writes six decimals, so a range of 50 gives "labels 50.000000".
    label_calls.push_back("labels " + std::to_string(range));
  }
  bool activity_trains_placed() const override { return true; }
  // Hands out a copy, so changes made to it do not reach unit_list; a time limit has to go through
  // set_unit_time_limit.
  std::vector<SceneTrainUnit> units() const override { return unit_list; }
  void set_unit_time_limit(std::size_t unit, double seconds) override {
    // at() throws for a unit that is not in the list instead of writing past its end.
    unit_list.at(unit).time_limit = seconds;
  }
  std::uint8_t engineer_mode() const override { return engineer; }
  void return_to_driven_cab(bool outside, const glm::vec3& place) override {
    // Flags are written as 0 or 1 and numbers with the stream's default six significant digits;
    // expected texts must match that.
    calls << "driven cab " << outside << " " << place.x << " " << place.y << " " << place.z << "\n";
  }
  void set_camera_follows(bool follows) override { calls << "follows " << follows << "\n"; }
  // The exchange leaves an empty list behind, so a second call returns nothing unless the test
  // adds more.
  std::vector<TrainCoupling> take_activity_couplings() override { return std::exchange(couplings, {}); }
  std::vector<ActivityTrainId> take_started_traffic() override { return std::exchange(started, {}); }
  bool train_at_location(ActivityTrainId train, const formats::RoutePosition& at, double radius,
                         std::string_view scope) override {
    // The tile comes before the position in it, and the radius before the scope text. The answer
    // is true whatever the place.
    calls << "scope " << train << " " << at.tile_x << " " << at.tile_z << " " << at.x << " " << at.y << " "
          << at.z << " " << radius << " " << scope << "\n";
    return true;
  }
  std::optional<double> car_value(const ActivityCarRef& car, std::string_view kind, std::string_view name,
                                  std::int32_t c, std::int32_t d) override {
    calls << "value " << car.train << " " << car.car << " " << car.by_car_id << " " << kind << " " << name
          << " " << c << " " << d << "\n";
    // A fixed value, never empty, whichever car or name is asked for.
    return 2.5;
  }
  void train_on_path(ActivityTrainId train, ActivityTrainId new_id) override {
    calls << "path " << train << " " << new_id << "\n";
  }
  void send_sound_trigger(std::int32_t sound, std::int32_t trigger, const ActivityCarRef& car) override {
    // Not in the order of the parameters: sound 4, trigger 2, car 1 of train 7 gives "trigger 4 1
    // 7 2".
    calls << "trigger " << sound << " " << car.car << " " << car.train << " " << trigger << "\n";
  }
  void apply_car_parameters(ActivityTrainId train, const formats::ActivityWagonGroup& group) override {
    calls << "wagons " << train << " " << group.first << " " << group.last << "\n";
  }
  void set_block_point(std::uint32_t block, std::int32_t sub, bool enable, double value) override {
    calls << "block " << block << " " << sub << " " << enable << " " << value << "\n";
  }
  void set_train_parameters(ActivityTrainId train, float speed, float accel, float decel) override {
    calls << "parameters " << train << " " << speed << " " << accel << " " << decel << "\n";
  }
  // Set by the test alone; picking a part or choosing an item leaves it as it is.
  bool menu_open = false;
  void pick_car_part(const glm::vec3&, const glm::mat4&, const glm::vec2& cursor) override {
    calls << "pick " << cursor.x << " " << cursor.y << "\n";
  }
  bool car_menu_engaged() const override { return menu_open; }
  void cycle_car_view(ViewerCamera& camera) override {
    calls << "car view\n";
    // Turns the caller's camera by a known step, so a test can see that its own camera was passed
    // on.
    camera.yaw += 1.0f;
  }
  void choose_car_menu_item(std::int32_t action) override { calls << "choose " << action << "\n"; }
  std::string car_menu_report() const override { return menu_open ? "open" : "closed"; }
  void draw_overlay() override { calls << "overlay\n"; }
  void draw_info_windows() override { calls << "info\n"; }
  void draw_trains_window() override { calls << "trains\n"; }
  void cycle_car_info_pages(bool whole) override { calls << "f5 " << whole << "\n"; }
  void toggle_limits_window() override { calls << "limits\n"; }
  void toggle_stations_window() override { calls << "stations\n"; }
  // Three independent answers: setting seated does not set in_cab, so a test must set each one it
  // needs.
  bool cab_keys = false, in_cab = false, seated = false;
  bool cab_keys_take_keyboard() const override { return cab_keys; }
  bool is_in_cab() const override { return in_cab; }
  bool seated_in_cab() const override { return seated; }
  void uncouple_at(std::uint64_t car) override { calls << "uncouple " << car << "\n"; }
  void drive_train(std::uint64_t index) override { calls << "drive " << index << "\n"; }
  std::optional<float> ground;  // the height of all ground, when there is any
  std::optional<FocusSphere> cab_focus;
  // The point is ignored, so the ground is flat; an empty value means there is no terrain to stand
  // on.
  std::optional<float> terrain_height(const glm::vec3&) const override { return ground; }
  std::optional<FocusSphere> cab_shadow_focus() const override { return cab_focus; }
  void set_status_text(std::string text) override { calls << "message " << text << "\n"; }
};

}  // namespace tarvelo::viewer::testing

#pragma once
// The running set of RTS locomotive DLLs of the player's trains, and what goes with it: why the
// last start gave none, the Wine prefix a first start makes, the car ids of each train in the
// set, the DLLs' view of the route and the cab record the gauges read. Its start, its re-layout
// over the trains and its share of each step and frame are its own; the cab's mouse, the windows,
// the tape and the sounds work the set through its members and read it through set().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::simulation {
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class TrainModel;

class TrainDlls {
 public:
  TrainDlls();
  ~TrainDlls();
  TrainDlls(const TrainDlls&) = delete;
  TrainDlls& operator=(const TrainDlls&) = delete;

  // The player's driven train on its DLLs, in place of any set before: the Wine prefix made
  // first, in the background, where a machine has none; else the set started, its failure said
  // on the screen with the keyboard driving a braked train. The driven cab is chosen and the
  // native plug-in attached either way.
  void start(TrainModel& trains);
  // Lays the set out anew over every Unit in it; false when none runs or it refused the trains.
  bool restart(TrainModel& trains);
  // Whether the set still holds the Units that take part in it, in their order and with their cars.
  bool groups_match(const TrainModel& trains) const;
  // The set's share of a simulation step: the prefix job's end, its consistency with the Units,
  // the world inputs, the exchange, and the triggers and notices it brings.
  void step(TrainModel& trains);
  // What the DLLs see of the route, written into the set's world record.
  void feed_world(TrainModel& trains);
  // The set goes, its DLLs shut down, with what its last start said and its groups.
  void stop();

  // Whether a set runs, and the set itself; null while none runs.
  bool running() const { return set_ != nullptr; }
  const LegacyDlls* set() const { return set_.get(); }
  // Why the last start gave no set; empty when it gave one or no car names a DLL.
  const std::string& problem() const { return problem_; }
  // The car ids of each train in the set, group 0 first.
  const std::vector<std::vector<std::uint32_t>>& groups() const { return groups_; }
  // How far the last item scan reached ahead of the front and behind the rear (m).
  double searched_ahead() const { return searched_ahead_; }
  double searched_behind() const { return searched_behind_; }
  // The player's train was just built from a start-up consist or a situation: the next start
  // enters its DLLs with their brake outputs applied to the cars.
  void enter_next_with_brakes() { enter_with_brakes_ = true; }

  // Whether the DLLs drive car `car` of the `unit`th Unit, and that car's output; no and null
  // without a set.
  bool car_flag(const TrainModel& trains, std::size_t unit, std::uint64_t car) const;
  const dllhost::UnitOutput* car_output(const TrainModel& trains, std::size_t unit, std::uint64_t car) const;
  // The cab record of a car of the first Unit: the plug-in's on the car it drives, else the
  // set's, with the simulation's equalising reservoir on the indicator the engine names when the
  // simulator works the valve; null when the car has none. The readings stay until the next call.
  const dllhost::UnitOutput* cab_record(TrainModel& trains, std::uint64_t car);
  const CabReadings* cab_readings(TrainModel& trains, std::uint64_t car);
  // Whether the cab's keys go to the set: its keys switched on, or the engineer about in the cab.
  bool takes_cab_keys() const;
  // The status line's segment; empty without a set.
  std::string status(const TrainModel& trains) const;

  // The frame's keys and the engineer, handed to the set.
  void forward_keys(const TrainModel& trains, std::span<const KeyEvent> events);
  void set_keys_enabled(bool on);
  void tell_engineer_present(bool present);
  void sync_switches();
  void set_air(std::uint8_t mode);
  // The driven unit's switch `id` at `position`, as a panel sets it.
  void set_switch(std::uint32_t id, std::uint32_t position);
  // The mouse on the cab's switches (unit -1: the driven one).
  bool dragging() const { return set_ && set_->drag; }
  bool begin_switch_drag(std::uint32_t id, float scale, std::int64_t unit);
  void drag_switch(float dx, float dy, bool take_key_out);
  void end_switch_drag();
  void release_held_switch();
  void click_switch(std::uint32_t id, std::int32_t step, bool take_key_out, std::int64_t unit);
  // The player drives another car of the set's first train; false when the set cannot.
  bool switch_driven_car(std::uint64_t car, const simulation::Train& train, std::int32_t dll_mode);
  // What the host hands over once: the trains it resumed with their DLLs, the tape's request.
  std::uint64_t take_resumed_with_dll();
  trainplugin::ControlChange take_control_change();
  // The window "Cab (locomotive DLL)" while a set runs; `extra` is drawn in it.
  void draw_cab_window(const std::function<void()>& extra);

  // The seams by which tests set up a set of their own and reach into it, name the host a start
  // runs and set the scan's reach; the view never calls them.
  void install_for_tests(std::unique_ptr<LegacyDlls> running) { set_ = std::move(running); }
  LegacyDlls* set_for_tests() { return set_.get(); }
  void use_host_for_tests(std::filesystem::path host) { host_ = std::move(host); }
  void set_searched_for_tests(double ahead, double behind) {
    searched_ahead_ = ahead;
    searched_behind_ = behind;
  }

 private:
  // The set's group of the `unit`th Unit; none without a set or when the Unit is not in it.
  std::optional<std::uint64_t> group_of(const TrainModel& trains, std::size_t unit) const;

  std::unique_ptr<LegacyDlls> set_;
  std::string problem_;
  // The Wine prefix that a first start makes, while the player reads why the DLLs wait; its
  // result is the failure text, empty when made.
  std::future<std::string> prefix_job_;
  std::filesystem::path host_;  // the DLL host a set starts; empty: the one beside the program
  bool enter_with_brakes_ = false;
  std::vector<std::vector<std::uint32_t>> groups_;
  double searched_ahead_ = 0, searched_behind_ = 0;
  std::unique_ptr<dllhost::UnitOutput> cab_state_;  // the copy cab_record changed
  CabReadings cab_readings_;
};

}  // namespace tarvelo::viewer

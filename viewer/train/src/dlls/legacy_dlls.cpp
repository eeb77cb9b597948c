// The locomotive-DLL set's share of the frame: its start for the player's train, its keys, and
// its exchange once per simulation step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "tarvelo/platform/wine_runtime.h"
#include "tarvelo/simulation/brakes/driver_brake_valve.h"
#include "tarvelo/trainplugin/dll_air_setting.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// One entry for each car of the unit, in the same order and with cars that have no DLL included.
// An index into this list is therefore also the car's index in the unit, which start() relies on
// when it takes driven_unit() for a car of the player's train.
std::vector<DllCar> dll_cars(const ViewUnit& unit) {
  std::vector<DllCar> cars;
  for (const ViewCar& car : unit.cars)
    cars.push_back({car.definition, car.folder, car.file, car.uid, car.id});
  return cars;
}

// A snapshot of the car ids in their order. It is kept in groups_ when a layout is made, and
// groups_match() compares it with the unit's cars later to notice that cars were coupled,
// uncoupled or reordered.
std::vector<std::uint32_t> car_ids(const ViewUnit& unit) {
  std::vector<std::uint32_t> ids;
  for (const ViewCar& car : unit.cars) ids.push_back(car.id);
  return ids;
}

// A driven unit that the host has bound but not initialised after some seconds never will: the
// player hears why, with what the host said last.
void watch_dll_start(LegacyDlls& set) {
  constexpr double kStartSeconds = 5.0;
  // A negative count means the watch is over: it is set to -1 below once the driven DLL is ready.
  // A notice already given, here or about the host's end, stops it too, so the player hears one
  // reason.
  if (set.uninitialised_seconds < 0 || set.uninitialised_told || set.host_stop_told) return;
  const dllhost::UnitOutput* driven = set.output_of(-1);
  if (driven && driven->dll_ready) {
    set.uninitialised_seconds = -1;
    return;
  }
  if (driven && driven->dll_off) return;  // said as a switched-off DLL
  // The same 0.05 s that poll_legacy_host() passes to the exchange, as step() calls both once. The
  // limit of 5 s is thus reached after about 100 steps without a ready DLL. A missing output
  // counts as not ready and lets the time run on.
  set.uninitialised_seconds += 0.05;
  if (set.uninitialised_seconds < kStartSeconds) return;
  set.uninitialised_told = true;
  // The newest host text is the best reason at hand; the status text stands in when no message was
  // kept.
  std::string why = set.messages.empty() ? set.consist->host_status_text() : set.messages.back();
  if (why.empty()) why = "the host said nothing";
  set.stop_notices.push_back({"The locomotive DLLs did not start: " + why + ".",
                              trf("The locomotive DLLs did not start: %s.", why.c_str())});
}

}  // namespace

TrainDlls::TrainDlls() = default;
TrainDlls::~TrainDlls() = default;

void TrainModel::start_player_dlls() { dlls.start(*this); }
bool TrainModel::restart_legacy_dlls() { return dlls.restart(*this); }
bool TrainModel::dll_groups_match() const { return dlls.groups_match(*this); }
void TrainModel::step_legacy_dlls() { dlls.step(*this); }
void TrainModel::feed_world() { dlls.feed_world(*this); }

// Begins from nothing: the old set and its problem text go before the first check, so an early
// return leaves no set running. step() calls this again when the Wine prefix job has ended.
void TrainDlls::start(TrainModel& trains) {
  set_.reset();
  problem_.clear();
  if (trains.units.empty() || !trains.player_unit().train || trains.player_unit().role != kRoleDriven) {
    trains.plugin.attach(trains);  // lets a plug-in of a train no longer driven go
    return;
  }
  ViewUnit& first = trains.player_unit();
  // The first DLL start of a machine makes the Wine prefix, which takes seconds: made aside, and
  // said on the screen, the DLLs start once it is there.
  if (prefix_job_.valid()) return;
  const std::filesystem::path prefix = platform::wine_prefix_folder();
  // The job is made only when a car names a DLL, Wine was found, the prefix has a path and it is
  // not made yet. In the other cases the start goes on below, and start_legacy_dlls() reports what
  // fails.
  if (any_dll_car(dll_cars(first)) && !platform::wine_program().empty() && !prefix.empty() &&
      !platform::wine_prefix_made(prefix)) {
    // The path is captured by copy because the job outlives this call. Its error text travels back
    // through the future, which step() reads.
    prefix_job_ = std::async(std::launch::async, [prefix] {
      std::string error;
      platform::prepare_wine_prefix(prefix, nullptr, &error);
      return error;
    });
    trains.windows.show_message(tr("Preparing Windows DLL support (once, a few seconds)"));
    std::fprintf(stderr, "locomotive DLLs: Preparing Windows DLL support (once, a few seconds): %s\n",
                 prefix.c_str());
    std::fflush(stderr);
    trains.plugin.attach(trains);
    return;
  }
  std::int32_t mode = trains.player_start.mode();
  // A mode held by the unit itself goes before the one of the player's start, and the pantograph
  // toggle is then set to agree with it: lowered for 0, not lowered for another value.
  if (first.dll_mode) {
    mode = *first.dll_mode;
    trains.toggles.set_pantographs_lowered(mode == 0);
  }
  // The exchange uses the brake request up: this start gets it, and a later one passes false
  // unless it is asked for again. problem_ is cleared and filled by the call, and may hold text
  // even when a set comes back.
  set_ = start_legacy_dlls(*trains.route.vfs(), dll_cars(first), *first.train, problem_, mode,
                           trains.route.folder(), std::exchange(enter_with_brakes_, false), host_);
  // Group numbers of the former set mean nothing in the new one. All units are cleared, also when
  // the start failed, because step() picks its trains by dll_group.
  for (ViewUnit& unit : trains.units) {
    unit.in_dll_set = false;
    unit.dll_group = -1;
  }
  groups_.clear();
  TrainKeyboard& keyboard = trains.keyboard;
  // The "enter: " head is how start_legacy_dlls() marks a failure that came after the controllers
  // were installed and taken off again. Other failures come before that point and leave the cars'
  // controllers alone, so they need no take-over here.
  if (!set_ && problem_.starts_with("enter: ") && keyboard.handles()) {
    // The failed start took its controllers off the cars: the keyboard drives again, its handles
    // where the player left them. The DLL's safety never ran: the train stays braked until the
    // player releases it.
    keyboard.take_keeping_handles(*first.train, TrainModel::kAnyCar);
    keyboard.brake_in_emergency();
  }
  if (set_) {
    first.in_dll_set = true;
    first.dll_group = 0;
    groups_.push_back(car_ids(first));
    // The player's other trains of a network game run their DLLs in the same set.
    bool others = false;
    // Index 0 is the player's own train, already group 0. The others are only marked here;
    // restart() gives them their group numbers and lays out all the trains together.
    for (std::size_t u = 1; u < trains.units.size(); ++u) {
      ViewUnit& unit = trains.units[u];
      if (!unit.remote && unit.train && trains.network_game.owns(unit.train->id())) {
        unit.in_dll_set = true;
        others = true;
      }
    }
    if (others && !restart(trains))
      std::fprintf(stderr, "locomotive DLLs: the player's other trains not taken in\n");
  }
  // -1 stands both for no set and for a set with no car entered. The cab is then chosen by
  // choose_driven_car(), so the player gets a seat whether or not the DLLs run.
  const std::int64_t dll_car = set_ ? set_->driven_unit() : -1;
  if (dll_car >= 0 && static_cast<std::uint64_t>(dll_car) < first.cars.size())
    trains.select_driven_cab(static_cast<std::uint64_t>(dll_car));
  else if (const std::optional<std::uint64_t> car = TrainModel::choose_driven_car(first))
    trains.select_driven_cab(*car);
  if (problem_.starts_with("enter: ") && keyboard.handles()) {
    // Cuts the short reason out between the seven characters of the head and the first line end.
    // For "enter: no reply\nlog" the line end is at 15, so 15 - 7 = 8 characters remain: "no
    // reply". The log that follows goes to stderr alone.
    const std::string why = problem_.substr(7, problem_.find('\n') - 7);
    trains.windows.show_message(trf(
        "The locomotive DLLs did not start: %s. The train is braked; the keyboard drives it.", why.c_str()));
    std::fprintf(stderr, "locomotive DLLs: %s\n", problem_.c_str());
  } else if (!problem_.empty()) {
    trains.windows.show_message(std::string(tr("locomotive DLLs: ")) + problem_);
    std::fprintf(stderr, "locomotive DLLs: %s\n", problem_.c_str());
  }
  if (set_)
    std::fprintf(stderr, "locomotive DLLs: running, the player is in car %zu\n",
                 static_cast<std::size_t>(dll_car >= 0 ? dll_car + 1 : 0));
  std::fflush(stderr);
  trains.plugin.attach(trains);
}

// Lays the running set out anew from the units marked in_dll_set. When the layout is refused,
// groups_ stays empty and the marked units stay at -1, so groups_match() fails at the next step
// and the layout is tried again.
bool TrainDlls::restart(TrainModel& trains) {
  if (!set_ || !trains.route.vfs() || trains.units.empty()) return false;
  trains.player_unit().in_dll_set = true;
  std::vector<std::vector<DllCar>> lists;
  std::vector<simulation::Train*> sent;
  std::vector<std::uint32_t> kinds;
  std::vector<ViewUnit*> members;
  // The four lists grow together, so one index names the same train in all of them. That index
  // becomes the group number, which can differ from the unit's index: with units 0 and 2 in the
  // set, unit 2 is group 1.
  for (std::size_t u = 0; u < trains.units.size(); ++u) {
    ViewUnit& unit = trains.units[u];
    unit.dll_group = -1;
    if (!unit.in_dll_set || !unit.train) continue;
    // 1 the player's own train, 3 another of his, 2 another player's.
    kinds.push_back(unit.remote ? 2u : u == 0 ? 1u : 3u);
    lists.push_back(dll_cars(unit));
    sent.push_back(unit.train.get());
    members.push_back(&unit);
  }
  groups_.clear();
  if (set_->consist) set_->consist->set_train_kinds(kinds);
  if (!set_->relayout_trains(*trains.route.vfs(), lists, sent)) return false;
  // Numbers and car ids are recorded only after the host took the layout, so groups_ does not
  // describe trains that the host was not given.
  for (std::size_t g = 0; g < members.size(); ++g) {
    ViewUnit& member = *members[g];
    member.dll_group = static_cast<std::int64_t>(g);
    groups_.push_back(car_ids(member));
    // Only this player's standing trains run on their DLLs here; the driven one has its own
    // controllers and another player's train is driven where he plays.
    if (g == 0 || member.role != kRoleStanding || member.remote) continue;
    // Cars whose group flag is not set keep the controller they have.
    for (std::size_t i = 0; i < member.train->cars().size(); ++i)
      if (set_->consist->group_flag(g, i))
        member.train->set_controller(i, set_->consist->make_controller(g, i));
  }
  return true;
}

// The engineer's position is worked out once for the whole batch. Presses and releases are passed
// on in the order they came.
void TrainDlls::forward_keys(const TrainModel& trains, std::span<const KeyEvent> events) {
  if (!set_) return;
  const EngineerPosition position = trains.engineer_in_cab_frame();
  for (const KeyEvent& event : events)
    set_->forward_key({static_cast<std::uint32_t>(event.key), event.pressed, event.shift, event.ctrl},
                      position);
}

EngineerPosition TrainModel::engineer_in_cab_frame() const {
  // The reach points lie in the cab's frame: the engineer's eye is taken back into it.
  if (!engineer.in_cab() || !drawing.cab_matrix()) return {};
  // The w of 1 makes the cab's translation count as well as its rotation. With a cab moved by (10,
  // 0, 0) and not turned, an eye at (11, 2, 0) becomes (1, 2, 0).
  const glm::vec4 local = glm::inverse(*drawing.cab_matrix()) * glm::vec4(frame.eye(), 1.0f);
  return {glm::vec3(local), true};
}

void TrainModel::set_dll_air(std::uint8_t mode) { dlls.set_air(mode); }

// True when the marked units with a train are numbered 0, 1, 2 and so on in unit order, have the
// same cars in the same order as at the last layout, and the host counts as many trains. step()
// lays the set out anew when this fails.
bool TrainDlls::groups_match(const TrainModel& trains) const {
  std::size_t n = 0;
  for (const ViewUnit& unit : trains.units) {
    if (!unit.in_dll_set || !unit.train) continue;
    // The bound is checked here because groups_[n] is read on the next line.
    if (unit.dll_group != static_cast<std::int64_t>(n) || n >= groups_.size()) return false;
    const std::vector<std::uint32_t>& ids = groups_[n];
    if (unit.cars.size() != ids.size()) return false;
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (unit.cars[k].id != ids[k]) return false;
    ++n;
  }
  // Catches a train that left the set: with two groups recorded and one marked unit left, n is 1
  // and the sizes differ.
  return n == groups_.size() && set_ && n == set_->dll_host_train_count();
}

// Its consistency with the Units, the world inputs, the exchange, in this order, and only for the
// player's driven train.
void TrainDlls::step(TrainModel& trains) {
  // A wait of zero seconds only asks whether the job is done, so the frame does not stall. get()
  // also makes the future invalid, which start() needs: it returns at once while prefix_job_ is
  // valid.
  if (prefix_job_.valid() && prefix_job_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    if (const std::string error = prefix_job_.get(); !error.empty())
      std::fprintf(stderr, "locomotive DLLs: %s\n", error.c_str());
    start(trains);
  }
  if (trains.units.empty() || trains.player_unit().role != kRoleDriven) return;
  // Must come before the exchange, which pairs trains and cars with the host's by index.
  if (set_ && !groups_match(trains) && !restart(trains))
    std::fprintf(stderr, "locomotive DLLs: the trains could not be laid out anew\n");
  feed_world(trains);
  if (!set_) return;
  // Both lists are indexed by group number. A group that no unit claims keeps a null in its place,
  // which the poll and the loop below skip, so the other groups do not shift.
  std::vector<const simulation::Train*> sent(groups_.size(), nullptr);
  std::vector<ViewUnit*> members(groups_.size(), nullptr);
  for (ViewUnit& unit : trains.units)
    if (unit.dll_group >= 0 && static_cast<std::size_t>(unit.dll_group) < sent.size()) {
      sent[static_cast<std::size_t>(unit.dll_group)] = unit.train.get();
      members[static_cast<std::size_t>(unit.dll_group)] = &unit;
    }
  std::vector<LegacyDlls::TrainTriggers>& triggers = set_->step_triggers;
  poll_legacy_host(*set_, sent, triggers);
  // After the poll, so that the watch judges by this step's reply and its notice is shown in the
  // same step.
  watch_dll_start(*set_);
  // The list is emptied as it is taken, so a notice is shown once. The screen gets the translated
  // text and the log the untranslated one.
  for (const LegacyDlls::StopNotice& notice : std::exchange(set_->stop_notices, {})) {
    trains.windows.show_message(notice.screen);
    std::fprintf(stderr, "locomotive DLLs: %s\n", notice.log.c_str());
    std::fflush(stderr);
  }
  trains.tape.take_dll_request(trains);
  // The triggers the DLLs raised join the cars' queues, which the train sounds take.
  const auto append = [](std::vector<std::uint32_t>& to, const std::vector<std::int32_t>& codes) {
    for (const std::int32_t code : codes) to.push_back(static_cast<std::uint32_t>(code));
  };
  for (std::size_t g = 0; g < members.size() && g < triggers.size(); ++g) {
    if (!members[g]) continue;
    const LegacyDlls::TrainTriggers& record = triggers[g];
    std::vector<ViewCar>& cars = members[g]->cars;
    // The record is sized by the simulated train and the cars by the view, so the shortest list
    // sets the bound. After a failed exchange the record is empty and the count is 0.
    const std::size_t count =
        std::min({cars.size(), record.exterior.size(), record.cab.size(), record.aux.size()});
    for (std::size_t k = 0; k < count; ++k) {
      ViewCar& car = cars[k];
      const std::vector<std::vector<std::int32_t>>& streams = record.aux[k];
      // The queues only grow here: events that the sounds have not taken yet stay, and the new
      // codes are added behind them.
      if (car.aux_events.size() < streams.size()) car.aux_events.resize(streams.size());
      for (std::size_t a = 0; a < streams.size(); ++a) append(car.aux_events[a], streams[a]);
      append(car.pending_events, record.exterior[k]);
      append(car.cab_events, record.cab[k]);
    }
  }
}

bool TrainModel::dll_car_flag(std::size_t unit, std::uint64_t car) const {
  return dlls.car_flag(*this, unit, car);
}

const dllhost::UnitOutput* TrainModel::dll_car_output(std::size_t unit, std::uint64_t car) const {
  return dlls.car_output(*this, unit, car);
}

// Turns a unit's index into its group in the host. A value comes back only if set_ and its consist
// exist, so car_flag() and car_output() use both without asking again.
std::optional<std::uint64_t> TrainDlls::group_of(const TrainModel& trains, std::size_t unit) const {
  if (!set_ || !set_->consist || unit >= trains.units.size() || trains.units[unit].dll_group < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(trains.units[unit].dll_group);
}

bool TrainDlls::car_flag(const TrainModel& trains, std::size_t unit, std::uint64_t car) const {
  const std::optional<std::uint64_t> group = group_of(trains, unit);
  return group && set_->consist->group_flag(*group, car);
}

const dllhost::UnitOutput* TrainDlls::car_output(const TrainModel& trains, std::size_t unit,
                                                 std::uint64_t car) const {
  const std::optional<std::uint64_t> group = group_of(trains, unit);
  return group ? set_->consist->group_output(*group, car) : nullptr;
}

const dllhost::UnitOutput* TrainModel::dll_cab_record(std::uint64_t car) {
  return dlls.cab_record(*this, car);
}
const CabReadings* TrainModel::dll_cab_readings(std::uint64_t car) { return dlls.cab_readings(*this, car); }

// What the cab of a car in the player's train shows. A plug-in that drives the car goes first,
// then the DLL's own output. In air mode 2 one display gets the simulated equalising pressure in
// place of the DLL's value.
const dllhost::UnitOutput* TrainDlls::cab_record(TrainModel& trains, std::uint64_t car) {
  if (trains.plugin.drives(static_cast<std::int64_t>(car))) return trains.plugin.cab_record();
  const dllhost::UnitOutput* output = car_output(trains, 0, car);
  if (!output) return nullptr;
  const std::shared_ptr<trainplugin::DllAirSetting> air =
      set_->consist ? set_->consist->air_setting() : nullptr;
  const ViewUnit& player = trains.player_unit();
  const formats::WagonDefinition* definition =
      car < player.cars.size() ? player.cars[car].definition : nullptr;
  if (!air || air->mode != 2 || !definition || !definition->engine) return output;
  const std::int32_t indicator = definition->engine->br_manu1;
  const std::optional<float> equalising = trains.car_equalising_pressure(player, car);
  // Written as a negated comparison so that a NaN pressure is turned away as well as a negative
  // one; the DLL's own value is then shown.
  if (indicator < 0 || static_cast<std::size_t>(indicator) >= output->displays.size() || !equalising ||
      !(*equalising >= 0.0f))
    return output;
  // The consist's output is const, so the change is made on a copy. The copy lives in cab_state_,
  // and the returned pointer holds only until a later call replaces it.
  cab_state_ = std::make_unique<dllhost::UnitOutput>(*output);
  cab_state_->displays[static_cast<std::size_t>(indicator)].value = *equalising;
  return cab_state_.get();
}

// The result points to the one cab_readings_ buffer, which the next call overwrites, for another
// car too.
const CabReadings* TrainDlls::cab_readings(TrainModel& trains, std::uint64_t car) {
  const dllhost::UnitOutput* record = cab_record(trains, car);
  if (!record) return nullptr;
  read_dll_cab(*record, cab_readings_);
  return &cab_readings_;
}

bool TrainDlls::takes_cab_keys() const { return set_ && (set_->keys_enabled || set_->engineer_active); }

bool TrainModel::cab_keys_take_keyboard() const {
  if (units.empty() || player_unit().remote) return false;
  if (!dlls.takes_cab_keys() && !plugin.present()) return false;
  // With the engineer switched off, nobody is there to walk with the keys, so the cab takes them
  // whichever view is open.
  if (engineer.state().mode == kEngineerOff) return true;
  // On foot, or in another car's cab, the keys are the engineer's own.
  return engineer.in_cab() && cabs.viewed_car() == cabs.driven_car();
}

}  // namespace tarvelo::viewer

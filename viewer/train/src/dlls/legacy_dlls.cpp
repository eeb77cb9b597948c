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

std::vector<DllCar> dll_cars(const ViewUnit& unit) {
  std::vector<DllCar> cars;
  for (const ViewCar& car : unit.cars)
    cars.push_back({car.definition, car.folder, car.file, car.uid, car.id});
  return cars;
}

std::vector<std::uint32_t> car_ids(const ViewUnit& unit) {
  std::vector<std::uint32_t> ids;
  for (const ViewCar& car : unit.cars) ids.push_back(car.id);
  return ids;
}

// A driven unit that the host has bound but not initialised after some seconds never will: the
// player hears why, with what the host said last.
void watch_dll_start(LegacyDlls& set) {
  constexpr double kStartSeconds = 5.0;
  if (set.uninitialised_seconds < 0 || set.uninitialised_told || set.host_stop_told) return;
  const dllhost::UnitOutput* driven = set.output_of(-1);
  if (driven && driven->dll_ready) {
    set.uninitialised_seconds = -1;
    return;
  }
  if (driven && driven->dll_off) return;  // said as a switched-off DLL
  set.uninitialised_seconds += 0.05;
  if (set.uninitialised_seconds < kStartSeconds) return;
  set.uninitialised_told = true;
  std::string why = set.messages.empty() ? set.consist->host_status_text() : set.messages.back();
  if (why.empty()) why = "the host said nothing";
  set.stop_notices.push_back({"The locomotive DLLs did not start: " + why + ".",
                              trf("The locomotive DLLs did not start: %s.", why.c_str())});
}

}  // namespace

void TrainModel::start_player_dlls() {
  legacy_dlls.reset();
  dll_problem.clear();
  if (units.empty() || !player_unit().train || player_unit().role != kRoleDriven) {
    attach_native();  // lets a plug-in of a train no longer driven go
    return;
  }
  Unit& first = player_unit();
  // The first DLL start of a machine makes the Wine prefix, which takes seconds: made aside, and
  // said on the screen, the DLLs start once it is there.
  if (dll_prefix_job.valid()) return;
  const std::filesystem::path prefix = platform::wine_prefix_folder();
  if (any_dll_car(dll_cars(first)) && !platform::wine_program().empty() && !prefix.empty() &&
      !platform::wine_prefix_made(prefix)) {
    dll_prefix_job = std::async(std::launch::async, [prefix] {
      std::string error;
      platform::prepare_wine_prefix(prefix, nullptr, &error);
      return error;
    });
    status_text = tr("Preparing Windows DLL support (once, a few seconds)");
    std::fprintf(stderr, "locomotive DLLs: Preparing Windows DLL support (once, a few seconds): %s\n",
                 prefix.c_str());
    std::fflush(stderr);
    attach_native();
    return;
  }
  std::int32_t mode = server_dll_mode;
  if (first.dll_mode) {
    mode = *first.dll_mode;
    pantographs_lowered = mode == 0;
  }
  legacy_dlls = start_legacy_dlls(*vfs, dll_cars(first), *first.train, dll_problem, mode, route_folder,
                                  std::exchange(dll_enter_with_brakes, false), dll_host);
  for (Unit& unit : units) {
    unit.in_dll_set = false;
    unit.dll_group = -1;
  }
  dll_groups.clear();
  if (!legacy_dlls && dll_problem.starts_with("enter: ") && keyboard_handles) {
    // The failed start took its controllers off the cars: the keyboard drives again, its handles
    // where the player left them.
    const simulation::DriverHandles handles = *keyboard_handles;
    keyboard_handles = simulation::make_keyboard_controller(*first.train, kAnyCar);
    if (keyboard_handles) {
      const std::uint32_t notches = keyboard_handles->notch_count;
      *keyboard_handles = handles;
      keyboard_handles->notch_count = notches;
      keyboard_handles->notch = std::min(handles.notch, notches);
      // The DLL's safety never ran: the train stays braked until the player releases it.
      keyboard_handles->valve_position =
          static_cast<std::uint8_t>(simulation::DriverValvePosition::emergency);
    }
  }
  if (legacy_dlls) {
    first.in_dll_set = true;
    first.dll_group = 0;
    dll_groups.push_back(car_ids(first));
    // The player's other trains of a network game run their DLLs in the same set.
    bool others = false;
    for (std::size_t u = 1; u < units.size(); ++u)
      if (!units[u].remote && units[u].train && own_network_trains.contains(units[u].train->id())) {
        units[u].in_dll_set = true;
        others = true;
      }
    if (others && !restart_legacy_dlls())
      std::fprintf(stderr, "locomotive DLLs: the player's other trains not taken in\n");
  }
  const std::int64_t dll_car = legacy_dlls ? legacy_dlls->driven_unit() : -1;
  if (dll_car >= 0 && static_cast<std::uint64_t>(dll_car) < first.cars.size())
    select_driven_cab(static_cast<std::uint64_t>(dll_car));
  else if (const std::optional<std::uint64_t> car = choose_driven_car(first))
    select_driven_cab(*car);
  if (dll_problem.starts_with("enter: ") && keyboard_handles) {
    const std::string why = dll_problem.substr(7, dll_problem.find('\n') - 7);
    status_text = trf("The locomotive DLLs did not start: %s. The train is braked; the keyboard drives it.",
                      why.c_str());
    std::fprintf(stderr, "locomotive DLLs: %s\n", dll_problem.c_str());
  } else if (!dll_problem.empty()) {
    status_text = std::string(tr("locomotive DLLs: ")) + dll_problem;
    std::fprintf(stderr, "locomotive DLLs: %s\n", dll_problem.c_str());
  }
  if (legacy_dlls)
    std::fprintf(stderr, "locomotive DLLs: running, the player is in car %zu\n",
                 static_cast<std::size_t>(dll_car >= 0 ? dll_car + 1 : 0));
  std::fflush(stderr);
  attach_native();
}

bool TrainModel::restart_legacy_dlls() {
  if (!legacy_dlls || !vfs || units.empty()) return false;
  player_unit().in_dll_set = true;
  std::vector<std::vector<DllCar>> lists;
  std::vector<simulation::Train*> trains;
  std::vector<std::uint32_t> kinds;
  std::vector<Unit*> members;
  for (std::size_t u = 0; u < units.size(); ++u) {
    Unit& unit = units[u];
    unit.dll_group = -1;
    if (!unit.in_dll_set || !unit.train) continue;
    // 1 the player's own train, 3 another of his, 2 another player's.
    kinds.push_back(unit.remote ? 2u : u == 0 ? 1u : 3u);
    lists.push_back(dll_cars(unit));
    trains.push_back(unit.train.get());
    members.push_back(&unit);
  }
  dll_groups.clear();
  if (legacy_dlls->consist) legacy_dlls->consist->set_train_kinds(kinds);
  if (!legacy_dlls->relayout_trains(*vfs, lists, trains)) return false;
  for (std::size_t g = 0; g < members.size(); ++g) {
    Unit& member = *members[g];
    member.dll_group = static_cast<std::int64_t>(g);
    dll_groups.push_back(car_ids(member));
    // Only this player's standing trains run on their DLLs here; the driven one has its own
    // controllers and another player's train is driven where he plays.
    if (g == 0 || member.role != kRoleStanding || member.remote) continue;
    for (std::size_t i = 0; i < member.train->cars().size(); ++i)
      if (legacy_dlls->consist->group_flag(g, i))
        member.train->set_controller(i, legacy_dlls->consist->make_controller(g, i));
  }
  return true;
}

void TrainModel::forward_dll_keys(std::span<const KeyEvent> events, const std::optional<glm::vec3>&) {
  if (!legacy_dlls) return;
  // The reach points lie in the cab's frame: the engineer's eye is taken back into it.
  EngineerPosition position;
  if (engineer.in_cab() && drawing.cab_matrix()) {
    const glm::vec4 local = glm::inverse(*drawing.cab_matrix()) * glm::vec4(frame.eye, 1.0f);
    position = {glm::vec3(local), true};
  }
  for (const KeyEvent& event : events)
    legacy_dlls->forward_key({static_cast<std::uint32_t>(event.key), event.pressed, event.shift, event.ctrl},
                             position);
}

void TrainModel::set_dll_air(std::uint8_t mode) {
  if (legacy_dlls) legacy_dlls->set_dll_air(mode);
}

void TrainModel::tell_dlls_engineer_present(bool present) {
  if (legacy_dlls) legacy_dlls->engineer_active = present;
}

void TrainModel::sync_dll_switches() {
  if (legacy_dlls) legacy_dlls->sync_switches();
}

// Whether the set still holds the Units that take part in it, in their order and with their cars.
bool TrainModel::dll_groups_match() const {
  std::size_t n = 0;
  for (const Unit& unit : units) {
    if (!unit.in_dll_set || !unit.train) continue;
    if (unit.dll_group != static_cast<std::int64_t>(n) || n >= dll_groups.size()) return false;
    const std::vector<std::uint32_t>& ids = dll_groups[n];
    if (unit.cars.size() != ids.size()) return false;
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (unit.cars[k].id != ids[k]) return false;
    ++n;
  }
  return n == dll_groups.size() && n == legacy_dlls->dll_host_train_count();
}

// Its consistency with the Units, the world inputs, the exchange, in this order, and only for the
// player's driven train.
void TrainModel::step_legacy_dlls() {
  if (dll_prefix_job.valid() &&
      dll_prefix_job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    if (const std::string error = dll_prefix_job.get(); !error.empty())
      std::fprintf(stderr, "locomotive DLLs: %s\n", error.c_str());
    start_player_dlls();
  }
  if (units.empty() || player_unit().role != kRoleDriven) return;
  if (legacy_dlls && !dll_groups_match() && !restart_legacy_dlls())
    std::fprintf(stderr, "locomotive DLLs: the trains could not be laid out anew\n");
  feed_world();
  if (!legacy_dlls) return;
  std::vector<const simulation::Train*> trains(dll_groups.size(), nullptr);
  std::vector<Unit*> members(dll_groups.size(), nullptr);
  for (Unit& unit : units)
    if (unit.dll_group >= 0 && static_cast<std::size_t>(unit.dll_group) < trains.size()) {
      trains[static_cast<std::size_t>(unit.dll_group)] = unit.train.get();
      members[static_cast<std::size_t>(unit.dll_group)] = &unit;
    }
  std::vector<LegacyDlls::TrainTriggers>& triggers = legacy_dlls->step_triggers;
  poll_legacy_host(*legacy_dlls, trains, triggers);
  watch_dll_start(*legacy_dlls);
  for (const LegacyDlls::StopNotice& notice : std::exchange(legacy_dlls->stop_notices, {})) {
    status_text = notice.screen;
    std::fprintf(stderr, "locomotive DLLs: %s\n", notice.log.c_str());
    std::fflush(stderr);
  }
  tape.take_dll_request(*this);
  // The triggers the DLLs raised join the cars' queues, which the train sounds take.
  const auto append = [](std::vector<std::uint32_t>& to, const std::vector<std::int32_t>& codes) {
    for (const std::int32_t code : codes) to.push_back(static_cast<std::uint32_t>(code));
  };
  for (std::size_t g = 0; g < members.size() && g < triggers.size(); ++g) {
    if (!members[g]) continue;
    const LegacyDlls::TrainTriggers& record = triggers[g];
    std::vector<Car>& cars = members[g]->cars;
    const std::size_t count =
        std::min({cars.size(), record.exterior.size(), record.cab.size(), record.aux.size()});
    for (std::size_t k = 0; k < count; ++k) {
      Car& car = cars[k];
      const std::vector<std::vector<std::int32_t>>& streams = record.aux[k];
      if (car.aux_events.size() < streams.size()) car.aux_events.resize(streams.size());
      for (std::size_t a = 0; a < streams.size(); ++a) append(car.aux_events[a], streams[a]);
      append(car.pending_events, record.exterior[k]);
      append(car.cab_events, record.cab[k]);
    }
  }
}

bool TrainModel::dll_car_flag(std::size_t unit, std::uint64_t car) const {
  if (!legacy_dlls || !legacy_dlls->consist || unit >= units.size() || units[unit].dll_group < 0)
    return false;
  return legacy_dlls->consist->group_flag(static_cast<std::uint64_t>(units[unit].dll_group), car);
}

const dllhost::UnitOutput* TrainModel::dll_car_output(std::size_t unit, std::uint64_t car) const {
  if (!legacy_dlls || !legacy_dlls->consist || unit >= units.size() || units[unit].dll_group < 0)
    return nullptr;
  return legacy_dlls->consist->group_output(static_cast<std::uint64_t>(units[unit].dll_group), car);
}

const dllhost::UnitOutput* TrainModel::dll_cab_record(std::uint64_t car) {
  if (native_plugin && static_cast<std::int64_t>(car) == plugin_car) return plugin_cab_state.get();
  const dllhost::UnitOutput* output = dll_car_output(0, car);
  if (!output) return nullptr;
  const std::shared_ptr<trainplugin::DllAirSetting> air =
      legacy_dlls->consist ? legacy_dlls->consist->air_setting() : nullptr;
  const formats::WagonDefinition* definition =
      car < player_unit().cars.size() ? player_unit().cars[car].definition : nullptr;
  if (!air || air->mode != 2 || !definition || !definition->engine) return output;
  const std::int32_t indicator = definition->engine->br_manu1;
  const std::optional<float> equalising = car_equalising_pressure(player_unit(), car);
  if (indicator < 0 || static_cast<std::size_t>(indicator) >= output->displays.size() || !equalising ||
      !(*equalising >= 0.0f))
    return output;
  dll_cab_state = std::make_unique<dllhost::UnitOutput>(*output);
  dll_cab_state->displays[static_cast<std::size_t>(indicator)].value = *equalising;
  return dll_cab_state.get();
}

const CabReadings* TrainModel::dll_cab_readings(std::uint64_t car) {
  const dllhost::UnitOutput* record = dll_cab_record(car);
  if (!record) return nullptr;
  read_dll_cab(*record, dll_cab_readings_state);
  return &dll_cab_readings_state;
}

bool TrainModel::dll_set_takes_cab_keys() const {
  return legacy_dlls && (legacy_dlls->keys_enabled || legacy_dlls->engineer_active);
}

bool TrainModel::cab_keys_take_keyboard() const {
  if (units.empty() || player_unit().remote) return false;
  if (!dll_set_takes_cab_keys() && !native_plugin) return false;
  if (engineer.state().mode == kEngineerOff) return true;
  // On foot, or in another car's cab, the keys are the engineer's own.
  return engineer.in_cab() && viewed_car == driven_car;
}

}  // namespace tarvelo::viewer

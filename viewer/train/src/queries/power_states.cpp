// The pantographs of a car, the power states of a train for the network, and how far loading
// has come.
#include "core/train_model.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

constexpr std::uint8_t kEngineElectric = 0;
constexpr std::uint8_t kEngineDiesel = 1;
constexpr float kNearLoading = 2000.0f;  // metres from the player's train

bool electric(const formats::WagonDefinition* definition) {
  return definition && definition->engine && definition->engine->type == kEngineElectric;
}

}  // namespace

std::uint8_t TrainModel::raised_pantographs(std::size_t unit, std::uint64_t car) const {
  if (unit >= units.size() || car >= units[unit].cars.size()) return 0;
  const Unit& u = units[unit];
  const Car& c = u.cars[car];
  if (!electric(c.definition)) return 0;
  const CarShapeDetails& d = c.details;
  if (!d.pantographs.empty() && d.pantograph_frames > 1) {
    // Only a pantograph that stands fully up touches the wire.
    const float up = static_cast<float>(d.pantograph_frames - 1) - 0.01f;
    std::uint8_t bits = 0;
    for (const CarShapeDetails::Pantograph& p : d.pantographs) {
      const std::size_t i = p.number - 1;
      if (i < d.pantograph_animation.size() && i < 8 && d.pantograph_animation[i] >= up)
        bits = static_cast<std::uint8_t>(bits | (1u << i));
    }
    return bits;
  }
  if (dll_car_flag(unit, car))
    if (const dllhost::UnitOutput* dll = dll_car_output(unit, car)) return dll->loco_13;
  if (unit == 0 && plugin.drives(static_cast<std::int64_t>(car)))
    return static_cast<std::uint8_t>(plugin.plugin()->last_output().pantographs & 0xFF);
  // Without animated pantographs, a locomotive DLL or a plug-in: pantograph 1 is up on a train
  // that runs, unless the player lowered his.
  const bool runs = u.role != kRoleStanding && u.train && !u.train->asleep() && !c.cold;
  return runs && (unit != 0 || !toggles.pantographs_lowered()) ? 1 : 0;
}

std::vector<CarPowerState> TrainModel::collect_pantograph_states(std::uint64_t train) const {
  std::vector<CarPowerState> out;
  for (std::size_t u = 0; u < units.size(); ++u) {
    if (!units[u].train || units[u].train->id() != train) continue;
    if (units[u].remote) return out;
    for (std::size_t c = 0; c < units[u].cars.size(); ++c) {
      const Car& car = units[u].cars[c];
      CarPowerState state;
      if (car.definition && car.definition->engine)
        state.kind = electric(car.definition) ? 1 : car.definition->engine->type == kEngineDiesel ? 2 : 0;
      state.pantographs = raised_pantographs(u, c);
      state.running = !car.cold;
      const std::vector<formats::WagonLights>* defined = car.definition ? &car.definition->lights : nullptr;
      for (std::size_t k = 0; k < car.lights_on.size(); ++k) {
        CarLightState light;
        light.on = car.lights_on[k] != 0;
        if (defined && k < defined->size()) {
          const formats::WagonLights& d = (*defined)[k];
          light.type = d.type;
          if (!d.states.empty()) {
            light.value = d.states[0].radius;
            light.position = d.states[0].position;
          }
        }
        state.lights.push_back(light);
      }
      out.push_back(std::move(state));
    }
    return out;
  }
  return out;
}

LoadingState TrainModel::loading_state() const {
  LoadingState state;
  state.cab_wanted = player_start.in_cab();
  if (requests.replacing_waits()) {
    state.settled = false;
    return state;
  }
  if (units.empty() || !player_unit().train) return state;
  if (player_start.awaits_path_start() || start_view_due()) state.settled = false;
  // Loads in flight near the player; a load that failed has finished and is not counted.
  for (const Unit& unit : units)
    if (distance_from_player(unit) <= kNearLoading)
      for (const Car& car : unit.cars)
        if (car.shape_load.valid()) ++state.count;
  state.count += model_requests.freight_in_flight();
  if (state.cab_wanted && cabs.driven_car() >= 0 && !cabs.driven()) ++state.count;
  return state;
}

}  // namespace tarvelo::viewer
